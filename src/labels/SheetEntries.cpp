#include "labels/SheetEntries.h"

#include <strings.h>

#include <array>
#include <string>
#include <unordered_map>

#include "data/Dataset.h"

namespace quillory {

namespace {

// Reads `count` rows, the i-th at row_of(i); a row of -1 is left out.
template <typename RowOf>
std::vector<EntryAddress> ReadRows(Dataset& dataset, size_t count, RowOf row_of) {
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
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const int row = row_of(i);
    if (row < 0) continue;
    auto value = [&](size_t n) { return dataset.RowValue(row, index[n]); };
    entries.push_back({value(0), value(1), value(2), value(3), value(4), value(5)});
  }
  return entries;
}

}  // namespace

std::vector<EntryAddress> ReadSheetEntries(Dataset& dataset) {
  const int rows = dataset.Active() ? dataset.RecordCount() : 0;
  return ReadRows(dataset, rows > 0 ? rows : 0, [](size_t i) { return static_cast<int>(i); });
}

std::vector<EntryAddress> ReadSheetEntries(Dataset& table,
                                           const std::vector<std::uint32_t>& records) {
  std::unordered_map<long long, int> row_of_record;
  const int rows = table.Active() ? table.RecordCount() : 0;
  for (int row = 0; row < rows; ++row) row_of_record.emplace(table.RecordNumber(row), row);
  return ReadRows(table, records.size(), [&](size_t i) {
    auto it = row_of_record.find(records[i]);
    return it == row_of_record.end() ? -1 : it->second;
  });
}

}  // namespace quillory
