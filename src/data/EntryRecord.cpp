/*
 * Scans kEntryFields in order and returns a pointer into that constant array, never a copy.
 */
#include "data/EntryRecord.h"

#include "data/CodePage.h"

namespace quillory {

const EntryField* FindEntryField(std::string_view name) {
  for (const EntryField& field : kEntryFields) {
    if (EqualsIgnoringCase(field.name, name)) return &field;
  }
  return nullptr;
}

}  // namespace quillory
