#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/CodePage.h"
#include "exchange/Exchange.h"

namespace quillory::tool {

// The commands of quillory-table. Each writes its result to standard output and raises AppError
// with the message for the user when it fails; main() turns that into standard error and exit
// status 1.

// Makes an empty VESK.DBF with the eleven fields in the code page ("windows-1252" or "UTF-8");
// refuses to replace an existing table.
void CreateCommand(const std::string& folder,
                   const std::string& code_page = std::string(kWindows1252));
struct ImportArguments {
  std::optional<ExchangeFormat> format;  // taken from the file when not given
  bool truncate = false;
  bool skip_faulty = false;
  bool substitute = false;
  bool keep_extras = false;
  bool skip_existing = false;
  std::string map;  // --map "Heading=FIELD,..."
};
// Appends every row of a CSV file or every card of a vCard file ("-" reads standard input); the
// format is given or taken from the file. All are checked before the first is written, so a
// faulty file appends nothing; the message lists its faults (the first 100). The options are
// ImportOptions' (truncate: each cut reported on standard error; skip_faulty: the faults of
// the entries left out too), and skip_existing leaves out the entries the table has already.
// Standard output gets the count and ImportNotes.
void ImportCommand(const std::string& folder, const std::string& file,
                   const ImportArguments& arguments);
// Every entry, in file order, as ExportEntries writes it.
// Into `output` instead of standard output when it names a file (ExportEntriesToFile).
void ExportCommand(const std::string& folder, const ExportOptions& options,
                   const std::string& output);
// Runs one statement through Query1, as the program opens it; prints CSV or only the count. The
// statement is UTF-8 and reaches the local SQL in the table's code page.
void QueryCommand(const std::string& folder, const std::string& sql, bool count_only);
// The entries that the program's Find lists for a UTF-8 text, as CSV with the export's header, in
// name order; false when there are none.
bool FindCommand(const std::string& folder, const std::string& text);
// Opens Query1 and Table1 as the program does; prints "ok N, code page C" with the number of
// entries and the table's code page.
void CheckCommand(const std::string& folder);
// Makes a new table of count fictional entries, of which about deleted_percent are then deleted.
void GenerateCommand(const std::string& folder, std::uint32_t count, std::uint64_t seed,
                     double deleted_percent, const std::string& code_page);

}  // namespace quillory::tool
