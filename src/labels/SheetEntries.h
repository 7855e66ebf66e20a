#pragma once

#include <cstdint>
#include <vector>

#include "labels/SheetLayout.h"

namespace quillory {

class Dataset;

// The address fields of every row of a dataset's result, in its order (the order the list shows),
// read without moving its current record. A closed dataset has no rows. No Qt here.
std::vector<EntryAddress> ReadSheetEntries(Dataset& dataset);

// The entries of the given file record numbers (from 0), in the order given, read through a
// dataset over the whole table (Table1). A record no longer among its rows (deleted since) is
// left out.
std::vector<EntryAddress> ReadSheetEntries(Dataset& table,
                                           const std::vector<std::uint32_t>& records);

}  // namespace quillory
