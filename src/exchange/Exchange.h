#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

// Many entries in one block of memory (a 100,000-card file is one allocation, not a million).
class EntryBatch {
 public:
  void Add(const EntryValues& entry);
  std::size_t Size() const { return ends_.size() / kEntryFieldCount; }
  void Get(std::size_t index, EntryValues& entry) const;

 private:
  std::string text_;
  std::vector<std::size_t> ends_;  // where each value ends in text_
};

struct ImportOptions {
  // Cut over-long values to their field's width (and report each) instead of refusing them.
  bool truncate = false;
};

// What a check of a whole file found: the entries it would append, or its faults. Nothing may be
// appended unless Ok().
struct ImportCheck {
  static constexpr std::size_t kReportedFaults = 100;
  EntryBatch entries;
  std::vector<std::string> faults;     // the first kReportedFaults, in file order
  std::size_t fault_count = 0;         // all of them
  std::size_t too_long = 0;            // of them, texts that ImportOptions::truncate would cut
  std::vector<std::string> shortened;  // one line per value cut under ImportOptions::truncate
  bool cancelled = false;

  bool Ok() const { return fault_count == 0 && !cancelled; }
};

// Checks every row or card of `text` against the table's code page and field widths, and turns
// them into entries. `source` names the file in messages ("contacts.vcf: card 3 (Ann Smith,
// line 17), ADR into STREET: 104 characters, longer than its 100"). A fault of the file's shape
// (a CSV quote left open, text outside a card) ends the check with that one fault.
//
// vCard: one entry per card. NAME1 is N's family name, else ORG's name, else FN; NAME2 the given
// and additional names (none when NAME1 is an FN that is just those names); STREET, AREA, TOWN, POSTCODE the street, extended address, locality and
// postal code of the preferred ADR, else the first of type home or work, else the first; PHONE
// the first voice TEL, FAX the first fax TEL; NOTES1..3 the NOTE text split at line breaks and
// then at the field's width. A field's X-QUILLORY-<field> property, which the export writes where
// the ordinary properties cannot carry a value unchanged, gives that field's exact value, as long
// as the ordinary properties still say what the export of it would (another program may have
// changed them since). Line breaks and other control characters are taken as they stand, in
// CSV and vCard alike.
ImportCheck CheckImport(std::string_view text, const std::string& source, ExchangeFormat format,
                        const std::string& code_page, const ImportOptions& options,
                        const ExchangeProgress& progress = {});

// Appends checked entries to folder/VESK.DBF, all under one append. Returns false (and appends
// nothing) when progress asked to stop. Raises AppError as the engine does.
bool AppendEntryBatch(const std::string& folder, const EntryBatch& entries,
                      const ExchangeProgress& progress = {});

// The code page of folder/VESK.DBF's text: its .cpg's, else its header's (DbfTable::CodePage).
std::string TableCodePage(const std::string& folder);

// Writes the given records of folder/VESK.DBF (file record numbers; a record deleted since is
// left out) as CSV (a header of the eleven field names, then one line per entry) or vCard 4.0,
// handing the text to `write` in pieces of about a megabyte. Returns false when progress asked
// to stop.
bool ExportEntries(const std::string& folder, const std::vector<std::uint32_t>& records,
                   ExchangeFormat format, const std::function<void(std::string_view)>& write,
                   const ExchangeProgress& progress = {});

// The same into a file, which is replaced only when the export is complete: a failed or stopped
// export leaves an existing file as it was. Returns false when stopped.
bool ExportEntriesToFile(const std::string& folder, const std::vector<std::uint32_t>& records,
                         ExchangeFormat format, const std::string& path,
                         const ExchangeProgress& progress = {});

// The whole of a file ("-": standard input) for an import; raises "Cannot import FILE: it holds
// more than 256 MB" beyond kMaxImportBytes (far more than a table of a million entries).
inline constexpr std::size_t kMaxImportBytes = std::size_t{256} << 20;
std::string ReadImportFile(const std::string& path);

}  // namespace quillory
