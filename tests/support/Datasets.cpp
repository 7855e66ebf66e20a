/*
 * Helps tests catch a call's error text, read one column of a result, and open or extend the
 * program's datasets.
 */
#include "support/Datasets.h"

#include "data/AppError.h"

namespace quillory::testing {

std::string ErrorOf(const std::function<void()>& f) {
  try {
    // Exceptions other than AppError pass through to the caller.
    f();
  } catch (const AppError& e) {
    return e.what();
  }
  return "";
}

std::vector<std::string> Name1s(Dataset& dataset) {
  const int name1 = [&] {
    for (int i = 0; i < dataset.FieldCount(); ++i) {
      // Compares addresses, so both calls must return the same field object; RowValue needs its
      // index.
      if (&dataset.Fields(i) == &dataset.FieldByName("NAME1")) return i;
    }
    return -1;
  }();
  std::vector<std::string> names;
  for (int row = 0; row < dataset.RecordCount(); ++row) {
    names.push_back(dataset.RowValue(row, name1));
  }
  return names;
}

ProgramDatasets::ProgramDatasets(const std::string& folder, const std::string& sql) {
  OpenQuery1(query, folder, sql);
  OpenTable1(table, folder);
}

void ProgramDatasets::Add(const std::string& name1) {
  // Sets NAME1 alone; other fields stay as Append leaves them.
  query.Append();
  query.FieldByName("NAME1").SetAsString(name1);
  query.Post();
}

}  // namespace quillory::testing
