#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/EntryRecord.h"

namespace quillory {

// Entries in and out of the table as CSV or vCard files: the one implementation behind
// quillory-table's import and export and the program's File, Import and Export. No Qt, so that
// both can use it, and no dataset, so that the program can run it on a worker thread: it reads
// and appends through its own handle on the table file.

enum class ExchangeFormat { kCsv, kVCard };

// "csv", "vcard" or "vcf" (letter case ignored); empty for anything else.
std::optional<ExchangeFormat> ExchangeFormatNamed(std::string_view name);
// The format of a file to import: by its extension (.csv; .vcf, .vcard), else by its text (a
// first line BEGIN:VCARD is a vCard), else CSV.
ExchangeFormat ExchangeFormatOf(std::string_view file_name, std::string_view text);

// Called now and then during long work with how far it has come; returns false to stop it.
using ExchangeProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

using EntryValues = std::array<std::string, kEntryFieldCount>;  // record order, code-page bytes

// Many entries in a few blocks of memory (a 100,000-card file is one allocation per part it is
// checked in, not a million).
class EntryBatch {
 public:
  void Add(const EntryValues& entry);
  // The entries of another batch after these, its blocks taken over rather than copied.
  void Add(EntryBatch&& entries);
  // Room for about `entries` entries of `bytes` text in all, so that a large file's batch
  // does not grow by copying.
  void Reserve(std::size_t entries, std::size_t bytes);
  std::size_t Size() const { return size_; }
  void Get(std::size_t index, EntryValues& entry) const;
  // The values themselves, valid while the batch lives and is not added to.
  void Get(std::size_t index, std::array<std::string_view, kEntryFieldCount>& entry) const;

 private:
  struct Block {
    std::size_t first = 0;  // entries before the block
    std::string text;
    // Where each value ends in text: 32 bits hold it, as the text of an import stays far below
    // 4 GB (kMaxImportBytes), and a million entries then need 44 MB for them, not 88.
    std::vector<std::uint32_t> ends;
  };
  Block& Last();
  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

class ExistingEntries;

// How the user changed the guessed role of one CSV column: into a field of the table (an index
// into kEntryFields), into the notes lines (kNotesColumn), or into nothing (kNoColumn).
struct ColumnChoice {
  static constexpr int kNoColumn = -1;
  static constexpr int kNotesColumn = -2;
  std::size_t column = 0;
  int field = kNoColumn;
};

struct ImportOptions {
  // Cut over-long texts to their field's width (and report each) instead of refusing them. A
  // telephone or fax number is never cut: a shorter number is another number.
  bool truncate = false;
  // Append every entry that fits and leave out (and list) the faulty ones, instead of nothing.
  bool skip_faulty = false;
  // Put the nearest character the table's code page holds in place of one it lacks (Ł as L,
  // Greek and Cyrillic in Latin letters), listing each, instead of refusing the value.
  bool substitute = false;
  // Write what the table has no field for (e-mail addresses, further numbers, ...) into the
  // notes lines an entry leaves empty ("E-mail: ann@example.org"), never over a note.
  bool keep_extras = false;
  // Entries of the table that an imported one must not repeat (see ExistingEntries); none when
  // null.
  const ExistingEntries* existing = nullptr;
  // CSV: the user's changes to the guessed columns (see GuessCsvColumns in CsvColumns.h).
  std::vector<ColumnChoice> columns;
};

// Lines of one kind in a check's report: the first kReportedLines and how many there were.
struct ImportReport {
  static constexpr std::size_t kReportedLines = 100;
  std::vector<std::string> lines;
  std::size_t count = 0;

  void Add(std::string line) {
    if (lines.size() < kReportedLines) lines.push_back(std::move(line));
    ++count;
  }
};

// What the table has no field for, counted by kind.
enum class ExtraKind { kEmail, kNumber, kCountry, kAddress, kOrganisation, kRegion };
inline constexpr int kExtraKinds = 6;

// What a check of a whole file found: the entries it would append, or its faults. Nothing may be
// appended unless Ok().
struct ImportCheck {
  static constexpr std::size_t kReportedFaults = ImportReport::kReportedLines;
  EntryBatch entries;
  std::vector<std::string> faults;  // the first kReportedFaults, in file order
  std::size_t fault_count = 0;      // all of them
  std::size_t too_long = 0;         // of them, texts that ImportOptions::truncate would cut
  std::size_t foreign = 0;  // of them, characters outside the code page with a substitute
  std::size_t faulty_entries = 0;  // entries with at least one fault
  bool shape_fault = false;        // the file itself is not understood: nothing can be taken
  bool skip_faulty = false;        // ImportOptions::skip_faulty was given
  ImportReport shortened;          // texts cut under ImportOptions::truncate
  ImportReport compacted;          // numbers stored without their blanks, dashes, ...
  ImportReport substituted;        // values with stand-ins under ImportOptions::substitute
  ImportReport existing;           // entries left out as the table has them already
  ImportReport unkept_extras;      // extras that found no empty notes line
  std::array<std::size_t, kExtraKinds> extras{};  // values without a field, by kind
  std::size_t kept_extras = 0;     // of them, written into notes lines
  std::vector<std::string> not_imported;  // CSV headings or vCard properties that map to nothing
  bool cancelled = false;

  bool Ok() const { return !cancelled && !shape_fault && (fault_count == 0 || skip_faulty); }
};

// The lines a confirmation shows under its count, the same in the window and the tool:
// "2 numbers stored without their blanks, dashes, dots or brackets", "without a field: 3 e-mail
// addresses, 1 further number", "not imported: Nickname, Birth Year", ...
std::vector<std::string> ImportNotes(const ImportCheck& check);

// Checks every row or card of `text` against the table's code page and field widths, and turns
// them into entries. `source` names the file in messages, with the line of the value
// ("contacts.vcf: line 17: STREET (from ADR) of card 3, Ann Smith: 104 characters, longer than
// its 100"). A fault of the file's shape (a CSV quote left open, text outside a card) ends the
// check with that one fault.
//
// Both formats go through one mapping. NAME1 is the surname, else the firm, else the name shown
// (vCard: N's family name, else ORG, else FN); NAME2 the given and further given names (none when
// NAME1 is a name shown that is just those); STREET, AREA, TOWN, POSTCODE the street, the second
// street line (else the region), the town and the postcode of the preferred address, else the
// home one, else the work one, else the first; PHONE the home number, else the work one, else
// the mobile one, else the first other voice number; FAX the home fax, else the work one, else
// the first; NOTES1..3 the notes split at line breaks and then at the field's width. A number too
// long for its field is stored without its blanks, dashes, dots and brackets when that fits.
// What has no field (e-mail addresses, further numbers and addresses, countries, a firm beside
// a person's name) is counted as extras. A card's X-QUILLORY-<field> property, which the export
// writes where the ordinary properties cannot carry a value unchanged, gives that field's exact
// value, as long as the ordinary properties still say what the export of it would (another
// program may have changed them since). A CSV file is read in UTF-8 (with or without a byte
// order mark), UTF-16 with one, or else Windows-1252, separated by commas, semicolons or tabs,
// its columns recognised by their headings (CsvColumns.h). Line breaks and other control
// characters are taken as they stand in the fields of the table's own CSV and cards.
ImportCheck CheckImport(std::string_view text, const std::string& source, ExchangeFormat format,
                        const std::string& code_page, const ImportOptions& options,
                        const ExchangeProgress& progress = {});

// The live entries of a table, for leaving out an imported entry that repeats one: the same
// NAME1 and NAME2 (letter case and accents ignored) and the same STREET or the same PHONE (its
// digits).
class ExistingEntries {
 public:
  // Reads every live record of folder/VESK.DBF.
  explicit ExistingEntries(const std::string& folder);
  ~ExistingEntries();
  ExistingEntries(const ExistingEntries&) = delete;
  ExistingEntries& operator=(const ExistingEntries&) = delete;
  // Whether an entry (bytes of the table's code page) repeats one of them. Safe to call from
  // several threads at once.
  bool Contains(const EntryValues& entry) const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

// Appends checked entries to folder/VESK.DBF, all under one append. Returns false (and appends
// nothing) when progress asked to stop. Raises AppError as the engine does.
bool AppendEntryBatch(const std::string& folder, const EntryBatch& entries,
                      const ExchangeProgress& progress = {});

enum class VCardVersion { k30, k40 };

// "3.0" or "4.0"; empty for anything else.
std::optional<VCardVersion> VCardVersionNamed(std::string_view name);

// The headings of a CSV export for spreadsheets: the fields as the entry dialog names them, in
// record order.
inline constexpr std::array<std::string_view, kEntryFieldCount> kSpreadsheetHeadings = {
    "Surname / Company", "Christian Names", "Street and Number", "Area / Village",
    "Town / City",       "Postcode",        "Telephone No.",     "Fax No.",
    "Notes 1",           "Notes 2",         "Notes 3"};

// What an export writes.
struct ExportOptions {
  ExchangeFormat format = ExchangeFormat::kCsv;
  // vCard: 3.0, which phones, mail programs and contact managers read best, or 4.0.
  VCardVersion vcard_version = VCardVersion::k30;
  // CSV: for spreadsheet programs (a UTF-8 byte order mark, so that they take the text for
  // UTF-8, and kSpreadsheetHeadings), instead of the field names that quillory-table and
  // scripts use. A value that a spreadsheet would take for a formula (it begins with '=', '@',
  // a tab or a carriage return, or with '+' or '-' and is no number) gets an apostrophe in
  // front: an entry may hold text from anyone's file, and a formula in an opened sheet can
  // fetch data or start programs. Numbers such as "+44 20 7946 0958" stay as they are. A value
  // that begins with an apostrophe gets one more, and the import of a column under one of
  // these headings takes one away, so that such a file comes back exactly.
  bool for_spreadsheet = false;
};

// Writes the given records of folder/VESK.DBF (file record numbers; a record deleted since is
// left out), handing the text to `write` in pieces of about a megabyte. Returns false when
// progress asked to stop.
//
// CSV: a header line, then one line per entry. vCard: one card per entry with PRODID and a UID
// that stays the same for the same entry in every export while the entry and the table stay
// as they are: the name-based UUID of the table file's real path, the record's number and its
// eleven values, so that a contact program that is given the export again updates its cards
// rather than doubling them, and two equal entries still get two UIDs. A person has N and FN;
// an entry without Christian names is a firm (FN and ORG, and KIND:org in 4.0) when its name
// looks like one (IsFirmName), else a person known by a surname (N and FN). The telephone
// number is TYPE=HOME,VOICE, the fax TYPE=FAX (3.0) or home,fax (4.0), the address TYPE=HOME.
// Values the ordinary properties cannot bring back unchanged are given again in
// X-QUILLORY-<field> properties.
bool ExportEntries(const std::string& folder, const std::vector<std::uint32_t>& records,
                   const ExportOptions& options, const std::function<void(std::string_view)>& write,
                   const ExchangeProgress& progress = {});

// The same into a file, which is replaced only when the export is complete: a failed or stopped
// export leaves an existing file as it was. Returns false when stopped.
bool ExportEntriesToFile(const std::string& folder, const std::vector<std::uint32_t>& records,
                         const ExportOptions& options, const std::string& path,
                         const ExchangeProgress& progress = {});

// The whole of a file ("-": standard input) for an import; raises "Cannot import FILE: it holds
// more than 256 MB" beyond kMaxImportBytes (far more than a table of a million entries).
inline constexpr std::size_t kMaxImportBytes = std::size_t{256} << 20;
std::string ReadImportFile(const std::string& path);

}  // namespace quillory
