/*
 * Turns dataset rows into addresses. FindAddressFields maps the six columns once, and ReadAddress
 * then fetches each row through that map. The two ReadSheetEntries overloads differ only in the
 * rows they take: the whole result in its order, or those RowsOfRecords finds for a list of record
 * numbers. A closed dataset gives an empty result from either.
 */
#include "labels/SheetEntries.h"

#include <strings.h>

#include <string>
#include <unordered_map>

#include "data/Dataset.h"

namespace quillory {

namespace {

// Gives 0 for a closed dataset or a negative count, so callers can pass the result straight to
// reserve.
int RowCount(Dataset& dataset) {
  const int rows = dataset.Active() ? dataset.RecordCount() : 0;
  return rows > 0 ? rows : 0;
}

}  // namespace

AddressFields FindAddressFields(Dataset& dataset) {
  AddressFields fields;
  if (!dataset.Active()) return fields;
  constexpr std::array<const char*, 6> kNames = {"NAME1", "NAME2", "STREET",
                                                 "AREA",  "TOWN",  "POSTCODE"};
  for (int f = 0; f < dataset.FieldCount(); ++f) {
    const std::string& name = dataset.Fields(f).FieldName();
    for (size_t n = 0; n < kNames.size(); ++n) {
      // Case does not matter, and a later field of the same name replaces an earlier one.
      if (strcasecmp(name.c_str(), kNames[n]) == 0) fields.index[n] = f;
    }
  }
  return fields;
}

EntryAddress ReadAddress(Dataset& dataset, const AddressFields& fields, int row) {
  auto value = [&](size_t n) {
    // A field the dataset lacks reads as empty text; its -1 must not reach RowValue.
    return fields.index[n] < 0 ? std::string() : dataset.RowValue(row, fields.index[n]);
  };
  return {value(0), value(1), value(2), value(3), value(4), value(5)};
}

std::vector<EntryAddress> ReadSheetEntries(Dataset& dataset) {
  std::vector<EntryAddress> entries;
  if (!dataset.Active()) return entries;
  const AddressFields fields = FindAddressFields(dataset);
  const int rows = RowCount(dataset);
  entries.reserve(rows);
  for (int row = 0; row < rows; ++row) entries.push_back(ReadAddress(dataset, fields, row));
  return entries;
}

std::vector<int> RowsOfRecords(Dataset& table, const std::vector<std::uint32_t>& records) {
  std::unordered_map<long long, int> row_of_record;
  const int rows = RowCount(table);
  for (int row = 0; row < rows; ++row) row_of_record.emplace(table.RecordNumber(row), row);
  std::vector<int> out;
  out.reserve(records.size());
  // Following the request keeps its order and repeats: over rows holding records 4, 7 and 9,
  // asking for 9, 5, 4 gives rows 2 and 0.
  for (std::uint32_t record : records) {
    auto it = row_of_record.find(record);
    if (it != row_of_record.end()) out.push_back(it->second);
  }
  return out;
}

std::vector<EntryAddress> ReadSheetEntries(Dataset& table,
                                           const std::vector<std::uint32_t>& records) {
  std::vector<EntryAddress> entries;
  if (!table.Active()) return entries;
  const AddressFields fields = FindAddressFields(table);
  for (int row : RowsOfRecords(table, records)) entries.push_back(ReadAddress(table, fields, row));
  return entries;
}

}  // namespace quillory
