#pragma once

#include <string>
#include <vector>

#include "data/DbfFormat.h"

namespace quillory {

// The address record as a dBase table's layout: the field descriptors of a new table, and the
// check that an opened table has the fields the record needs.

// The eleven fields of the address record as dBase descriptors, in record order.
std::vector<DbfField> EntryDbfFields();

// Checks that the file has the eleven fields with the right type and width, in Query1's
// order, and returns for each field of kEntryFields (record order) its index in the file.
// Raises "%s: Field '%s' not found" (dataset_name, field name) or
// "Field '%s' is not of the expected type" (display label, or field name) for the first misfit.
std::vector<int> MatchEntryFields(const DbfLayout& layout, const std::string& dataset_name);

// The message for a table name that no file in the folder has.
std::string MissingTableMessage(const std::string& folder, const std::string& table_name);

}  // namespace quillory
