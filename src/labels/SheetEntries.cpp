#include "labels/SheetEntries.h"

#include <strings.h>

#include <array>
#include <string>

#include "data/Dataset.h"

namespace quillory {

std::vector<EntryAddress> ReadSheetEntries(Dataset& dataset) {
  std::vector<EntryAddress> entries;
  if (!dataset.Active()) return entries;
  // Where each of the six fields sits in this dataset's result; Query1 and Table1 differ.
  constexpr std::array<const char*, 6> kNames = {"NAME1", "NAME2", "STREET",
                                                 "AREA",  "TOWN",  "POSTCODE"};
  std::array<int, 6> index;
  index.fill(-1);
  for (int f = 0; f < dataset.FieldCount(); ++f) {
    const std::string& name = dataset.Fields(f).FieldName();
    for (size_t n = 0; n < kNames.size(); ++n) {
      if (strcasecmp(name.c_str(), kNames[n]) == 0) index[n] = f;
    }
  }
  const int rows = dataset.RecordCount();
  entries.reserve(rows > 0 ? rows : 0);
  for (int row = 0; row < rows; ++row) {
    auto value = [&](size_t n) { return dataset.RowValue(row, index[n]); };
    entries.push_back({value(0), value(1), value(2), value(3), value(4), value(5)});
  }
  return entries;
}

}  // namespace quillory
