#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/CodePageText.h"
#include "exchange/Exchange.h"
#include "exchange/Substitutes.h"

namespace quillory {

// What the CSV and vCard imports share: the place of each field in EntryValues (record order),
// the line rules, and the checker that turns a value into the bytes of a field.

enum EntrySlot { kName1, kName2, kStreet, kArea, kTown, kPostcode, kPhone, kFax, kNotes1 };
inline constexpr int kNoteLines = 3;                  // NOTES1..NOTES3
inline constexpr std::uint64_t kProgressEvery = 512;  // rows or cards between two progress calls

// How many LFs a text holds: about its lines, for making room before reading them.
std::size_t CountLines(std::string_view text);
// How many line breaks (CRLF, LF or CR) a text holds: one less than its lines.
std::size_t CountLineBreaks(std::string_view text);
// Lines of a text, at CRLF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text);
// The lines of a text joined with separator.
std::string JoinLines(std::string_view text, std::string_view separator);

// The faults and reports of one check, and the one place that turns a value into the bytes of a
// field: the same rules for a CSV column and a vCard property. Messages name the file, the line
// of the value, the field and where it came from, and the entry ("contacts.csv: line 4: NAME1
// (from Last Name) of row 3, Łukasz Wąsowski: ...").
class EntryChecker {
 public:
  EntryChecker(ImportCheck& check, const std::string& code_page, const ImportOptions& options,
               std::string source);

  // The next row or card: "row" or "card", its number, its first line and its name (UTF-8).
  void BeginEntry(std::string_view unit, std::uint64_t number, int line, std::string_view name);
  // A fault of the file's shape: nothing of it can be taken.
  void ShapeFault(std::string message);
  // A fault of the entry as a whole: "c.vcf: line 3: card 1 has no name (...)" from
  // EntryFault(3, "has no name (...)").
  void EntryFault(int line, const std::string& what);
  // A fault of one value, for a field (-1: none) and where it came from.
  void ValueFault(int field, std::string_view origin, int line, const std::string& what);

  // Converts and checks a value for a field; false after a fault. A telephone or fax number too
  // long for its field is stored without its blanks, dashes, dots and brackets when that fits;
  // it is never cut.
  bool Put(int field, std::string_view origin, int line, std::string_view utf8, EntryValues& entry);
  // A note of any number of lines into NOTES1..NOTES3: each line a field, a line longer than the
  // field broken at its last blank that fits (or at the width when it has none).
  bool PutNotes(std::string_view origin, int line, std::string_view utf8, EntryValues& entry);
  // A value the table has no field for: counted, and kept in an empty notes line as
  // "label: value" when the options ask for that.
  void Extra(ExtraKind kind, std::string_view label, std::string_view utf8, int line);

  // Ends the entry: appended unless it has a fault (or repeats an entry of the table).
  void Accept(EntryValues& entry);

  std::string ToUtf8(std::string_view bytes) { return text_.ToUtf8(bytes); }
  // A checker by all the same rules that reports into another check: for a part of a file
  // checked on another thread.
  EntryChecker ForCheck(ImportCheck& check) const {
    return EntryChecker(check, text_.CodePage(), options_, source_);
  }
  // A checker by the same rules (without extras or existing entries) that reports into another
  // check, for trying a mapping.
  EntryChecker Alike(ImportCheck& check) const;
  // The fields of the current entry that a fault refused.
  const std::array<bool, kEntryFieldCount>& RefusedFields() const { return refused_; }

 private:
  // A checker for another check with the rules and the current entry of `like`.
  EntryChecker(ImportCheck& check, const EntryChecker& like);
  // "c.vcf: line 7: "
  std::string At(int line) const;
  // "NAME1 (from N) of card 3, Łukasz Wąsowski"
  std::string Subject(int field, std::string_view origin) const;
  std::string EntryName() const;
  void Fault(std::string message);
  // The value in the table's code page (with stand-ins under ImportOptions::substitute), or a
  // fault and nullopt; *substituted gets the stand-ins used. Faults are reported only when
  // `report`.
  std::optional<std::string> Convert(int field, std::string_view origin, int line,
                                     std::string_view utf8, bool report,
                                     std::string* substituted = nullptr);

  ImportCheck& check_;
  CodePageText text_;
  ImportOptions options_;
  std::string source_;
  // The current entry.
  std::string unit_;
  std::uint64_t number_ = 0;
  int line_ = 0;
  std::string name_;
  bool faulty_ = false;
  std::array<bool, kEntryFieldCount> refused_{};
  struct PendingExtra {
    ExtraKind kind;
    std::string text;  // "label: value", UTF-8
    int line;
  };
  std::vector<PendingExtra> extras_;
  std::array<std::size_t, kExtraKinds> extra_counts_{};
  // Report lines of the current entry, added when it is accepted.
  std::vector<std::pair<ImportReport*, std::string>> reports_;
  void Report(ImportReport& report, std::string line);
};

}  // namespace quillory
