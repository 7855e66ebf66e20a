#pragma once

#include <vector>

#include "labels/SheetLayout.h"

namespace quillory {

class Dataset;

// The address fields of every row of a dataset's result, in its order (the order the list shows),
// read without moving its current record. A closed dataset has no rows. No Qt here.
std::vector<EntryAddress> ReadSheetEntries(Dataset& dataset);

}  // namespace quillory
