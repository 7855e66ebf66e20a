#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/CodePageText.h"
#include "exchange/Exchange.h"

namespace quillory {

// What the CSV and vCard imports share: the place of each field in EntryValues (record order),
// the line rules, and the checker that turns a value into the bytes of a field.

enum EntrySlot { kName1, kName2, kStreet, kArea, kTown, kPostcode, kPhone, kFax, kNotes1 };
inline constexpr int kNoteLines = 3;                  // NOTES1..NOTES3
inline constexpr std::uint64_t kProgressEvery = 512;  // rows or cards between two progress calls

// Lines of a text, at CRLF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text);
// The lines of a text joined with separator.
std::string JoinLines(std::string_view text, std::string_view separator);

// The faults and reports of one check, and the one place that turns a value into the bytes of a
// field: the same rules for a CSV column and a vCard property.
class EntryChecker {
 public:
  EntryChecker(ImportCheck& check, const std::string& code_page, bool truncate)
      : check_(check), text_(code_page), truncate_(truncate) {}

  void Fault(std::string message);

  // The value as bytes of the table's code page, or a fault naming `where` (which names the
  // field too) and empty.
  std::optional<std::string> Convert(const std::string& where, std::string_view utf8);
  // Converts and checks the width; false after a fault.
  bool Put(const std::string& where, int field, std::string_view utf8, EntryValues& entry);
  // A note of any number of lines into NOTES1..NOTES3: each line a field, a line longer than the
  // field broken at its last blank that fits (or at the width when it has none).
  bool PutNotes(const std::string& where, std::string_view utf8, EntryValues& entry);

  std::string ToUtf8(std::string_view bytes) { return text_.ToUtf8(bytes); }
  // A checker by the same rules that reports into another check.
  EntryChecker Alike(ImportCheck& check) const {
    return EntryChecker(check, text_.CodePage(), truncate_);
  }

  void Accept(const EntryValues& entry) {
    // Once the file has a fault nothing of it is appended, so its entries need not be kept.
    if (check_.fault_count == 0) check_.entries.Add(entry);
  }

 private:
  std::optional<std::string> Refuse(const std::string& where, const std::string& why);

  ImportCheck& check_;
  CodePageText text_;
  bool truncate_;
};

}  // namespace quillory
