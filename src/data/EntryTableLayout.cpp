/*
 * Builds a new table's descriptors from kEntryFields and maps an opened table's columns back to
 * that same order, so both directions share one list of names and widths.
 */
#include "data/EntryTableLayout.h"

#include "data/AppError.h"
#include "data/EntryRecord.h"

namespace quillory {

std::vector<DbfField> EntryDbfFields() {
  std::vector<DbfField> fields;
  for (const EntryField& f : kEntryFields) {
    DbfField field;
    field.name = std::string(f.name);
    field.type = 'C';
    field.width = f.width;
    fields.push_back(field);
  }
  return fields;
}

std::vector<int> MatchEntryFields(const DbfLayout& layout, const std::string& dataset_name) {
  std::vector<int> slots(kEntryFieldCount, -1);
  for (std::string_view name : kQuery1FieldOrder) {
    // The result is used below without a null check, so each name in kQuery1FieldOrder must also
    // be in kEntryFields.
    const EntryField* entry = FindEntryField(name);
    const int index = layout.FindField(name);
    if (index < 0) {
      throw AppError(Format("%s: Field '%s' not found", {dataset_name, std::string(name)}));
    }
    const DbfField& field = layout.fields[index];
    if (field.type != 'C' || field.width != entry->width) {
      const std::string_view label =
          entry->display_label.empty() ? entry->name : entry->display_label;
      throw AppError(Format("Field '%s' is not of the expected type", {std::string(label)}));
    }
    // The pointer difference is the record index: TOWN is checked third but fills slot 4, its
    // place in kEntryFields.
    slots[entry - kEntryFields.data()] = index;
  }
  return slots;
}

std::string MissingTableMessage(const std::string& folder, const std::string& table_name) {
  return "Table '" + table_name + "' does not exist in folder " + (folder.empty() ? "." : folder);
}

}  // namespace quillory
