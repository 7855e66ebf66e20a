#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "labels/SheetLayout.h"

namespace quillory {

class Dataset;

// The address fields of a dataset's rows, read without moving its current record. No Qt here.

// Where each of the six address fields sits in this dataset's result (Query1 and Table1 differ);
// -1 for a field it lacks. A closed dataset has none.
struct AddressFields {
  std::array<int, 6> index{-1, -1, -1, -1, -1, -1};
};
AddressFields FindAddressFields(Dataset& dataset);
EntryAddress ReadAddress(Dataset& dataset, const AddressFields& fields, int row);

// The address fields of every row of a dataset's result, in its order (the order the list shows).
// A closed dataset has no rows.
std::vector<EntryAddress> ReadSheetEntries(Dataset& dataset);

// The rows (from 0) of the given file record numbers (from 0), in the order given, of a dataset
// over the whole table (Table1). A record no longer among its rows (deleted since) is left out.
std::vector<int> RowsOfRecords(Dataset& table, const std::vector<std::uint32_t>& records);

// The entries of the given file record numbers, in the order given (RowsOfRecords).
std::vector<EntryAddress> ReadSheetEntries(Dataset& table,
                                           const std::vector<std::uint32_t>& records);

}  // namespace quillory
