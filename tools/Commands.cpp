#include "Commands.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Generator.h"
#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/Dataset.h"
#include "data/DbfTable.h"
#include "data/EntryDatasets.h"
#include "data/EntryRecord.h"
#include "data/EntrySearch.h"
#include "data/EntryTableLayout.h"
#include "data/LetterQuery.h"
#include "data/LocalSql.h"
#include "data/TableFile.h"
#include "exchange/CodePageText.h"
#include "exchange/Csv.h"
#include "exchange/CsvColumns.h"
#include "exchange/Exchange.h"

namespace quillory::tool {
namespace {

using Entry = std::array<std::string, kEntryFieldCount>;

// Standard output in large blocks: an export of a million entries is one stream of writes. The
// owner calls Flush at the end, so that a failed write is reported rather than lost.
class Output {
 public:
  std::string& Buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= (1u << 20)) Flush();
  }
  void Flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
      throw AppError("Cannot write to standard output");
    }
    buffer_.clear();
    std::fflush(stdout);
  }

 private:
  std::string buffer_;
};

// Makes the folder and the folders above it; an existing folder is no error. Raises with the
// system's reason (permission denied, ...) when it cannot be made.
void MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw SystemFault("Cannot create the folder " + folder, error.value());
}

// Prints the header line, then every row of the result in its order: the given fields as
// UTF-8 CSV.
void PrintRows(Dataset& dataset, const std::vector<std::string>& header,
               const std::vector<int>& fields) {
  CodePageText text(dataset.CodePage());
  Output out;
  AppendCsvLine(out.Buffer(), header);
  std::vector<std::string> values(fields.size());
  const int rows = dataset.RecordCount();
  for (int row = 0; row < rows; ++row) {
    for (std::size_t f = 0; f < fields.size(); ++f) {
      values[f] = text.ToUtf8(dataset.RowValue(row, fields[f]));
    }
    AppendCsvLine(out.Buffer(), values);
    out.MaybeFlush();
  }
  out.Flush();
}

}  // namespace

void CreateCommand(const std::string& folder, const std::string& code_page) {
  MakeFolder(folder);
  CreateEntryTable(folder, code_page);
}

void ImportCommand(const std::string& folder, const std::string& file,
                   const ImportArguments& arguments) {
  // Check the table as the program's Query1 would first: a table it cannot use is not worth
  // filling, and the table's code page decides what text it can hold. Only the header and the
  // fields: reading every record to select entries would make one row's import cost as much as
  // the whole table.
  const std::string table_name = ParseSelect(kStartSql).table;  // as Query1 names it
  const std::string path = FindTableFile(folder, table_name);
  if (path.empty()) throw AppError(MissingTableMessage(folder, table_name), ErrorKind::kMissing);
  const DbfLayout layout = DbfTable::Open(path)->Layout();
  MatchEntryFields(layout, "Query1");
  const std::string code_page = layout.code_page;

  const std::string name = file == "-" ? "standard input" : file;
  const std::string text = ReadImportFile(file);
  const ExchangeFormat format = arguments.format ? *arguments.format : ExchangeFormatOf(file, text);
  ImportOptions options;
  options.truncate = arguments.truncate;
  options.skip_faulty = arguments.skip_faulty;
  options.substitute = arguments.substitute;
  options.keep_extras = arguments.keep_extras;
  std::unique_ptr<ExistingEntries> existing;
  if (arguments.skip_existing) {
    existing = std::make_unique<ExistingEntries>(folder);
    options.existing = existing.get();
  }
  if (!arguments.map.empty()) {
    if (format != ExchangeFormat::kCsv) throw AppError("--map is for CSV files, not vCards");
    options.columns = ParseColumnMap(arguments.map, GuessCsvColumns(text, name), name);
  }
  const ImportCheck check = CheckImport(text, name, format, code_page, options);
  std::string faults;
  for (const std::string& fault : check.faults) faults += (faults.empty() ? "" : "\n") + fault;
  if (check.fault_count > check.faults.size()) {
    faults +=
        "\n... and " + std::to_string(check.fault_count - check.faults.size()) + " more faults";
  }
  if (!check.Ok()) throw AppError(faults);
  for (const ImportReport* report : {&check.compacted, &check.shortened, &check.substituted,
                                     &check.unkept_extras}) {
    for (const std::string& line : report->lines) std::fprintf(stderr, "%s\n", line.c_str());
    if (report->count > report->lines.size()) {
      std::fprintf(stderr, "... and %zu more like these\n", report->count - report->lines.size());
    }
  }
  if (!faults.empty()) std::fprintf(stderr, "left out:\n%s\n", faults.c_str());
  AppendEntryBatch(folder, check.entries);
  std::printf("%zu entries imported\n", check.entries.Size());
  for (const std::string& note : ImportNotes(check)) std::printf("%s\n", note.c_str());
}

void ExportCommand(const std::string& folder, const ExportOptions& options,
                   const std::string& output) {
  Query query("Query1");
  OpenQuery1(query, folder, std::string(kStartSql));  // the fields checked as the program does
  query.Close();
  // Every entry in the file's order, as the program's export of all entries writes them, so
  // that an import of the export gives back the table as it was.
  Table table("Table1");
  OpenTable1(table, folder);
  std::vector<std::uint32_t> records(static_cast<std::size_t>(table.RecordCount()));
  for (std::size_t row = 0; row < records.size(); ++row) {
    records[row] = static_cast<std::uint32_t>(table.RecordNumber(static_cast<int>(row)));
  }
  table.Close();
  if (!output.empty()) {
    ExportEntriesToFile(folder, records, options, output);
    return;
  }
  Output out;
  ExportEntries(folder, records, options, [&](std::string_view text) {
    out.Buffer() += text;
    out.MaybeFlush();
  });
  out.Flush();
}

void QueryCommand(const std::string& folder, const std::string& sql, bool count_only) {
  Query query("Query1");
  // The statement comes as UTF-8; the local SQL compares the table's own bytes, so a pattern
  // with accented letters must reach it in the table's code page.
  const std::string path = FindTableFile(folder, std::string(kTableFileName));
  std::string statement = sql;
  std::optional<CodePageText> text;
  if (!path.empty()) {
    text.emplace(DbfTable::Open(path)->CodePage());
    std::optional<std::string> bytes = text->FromUtf8(sql);
    if (!bytes) {
      throw AppError("Invalid SQL statement: it holds a character that the table's code page (" +
                     text->CodePage() + ") cannot hold, or is not UTF-8: " + sql);
    }
    statement = std::move(*bytes);
  }
  try {
    OpenQuery1(query, folder, statement);
  } catch (const AppError& error) {
    // The message quotes the statement in the table's bytes: shown in UTF-8 as it was typed.
    if (text) throw AppError(text->ToUtf8(error.what()));
    throw;
  }
  if (count_only) {
    std::printf("%d\n", query.RecordCount());
    return;
  }
  std::vector<std::string> header;
  std::vector<int> fields;
  for (int i = 0; i < query.FieldCount(); ++i) {
    header.push_back(query.Fields(i).FieldName());
    fields.push_back(i);
  }
  PrintRows(query, header, fields);
}

bool FindCommand(const std::string& folder, const std::string& text) {
  Query query("Query1");
  OpenQuery1(query, folder, std::string(kStartSql));  // the fields checked, the index read
  std::vector<std::uint32_t> records;
  // A character the table cannot hold is in no entry, as in the Find window.
  if (std::optional<std::string> bytes = CodePageText(query.CodePage()).FromUtf8(text)) {
    records = FindEntries(FindTableFile(folder, std::string(kTableFileName)), *bytes);
  }
  query.PutInNameOrder(records);
  query.Close();
  Output out;
  ExportEntries(folder, records, ExportOptions{}, [&](std::string_view csv) {
    out.Buffer() += csv;
    out.MaybeFlush();
  });
  out.Flush();
  return !records.empty();
}

void CheckCommand(const std::string& folder) {
  Query query("Query1");
  OpenQuery1(query, folder, std::string(kStartSql));
  Table table("Table1");
  OpenTable1(table, folder);
  std::printf("ok %d, code page %s\n", table.RecordCount(), table.CodePage().c_str());
}

void GenerateCommand(const std::string& folder, std::uint32_t count, std::uint64_t seed,
                     double deleted_percent, const std::string& code_page) {
  MakeFolder(folder);
  CreateEntryTable(folder, code_page);
  EntryGenerator generator(seed);
  std::uint32_t made = 0;
  const bool utf8 = IsUtf8(code_page);
  AppendEntries(folder, [&](Entry& entry) {
    if (made == count) return false;
    generator.Next(entry);  // Windows-1252 text
    if (utf8) {
      for (std::string& value : entry) value = Cp1252ToUtf8(value);
    }
    ++made;
    return true;
  });

  // Deletions go through the engine, as a user's would. From the last to the first, so that
  // every chosen record still has its own number as its row: no record before it is deleted.
  const std::vector<std::uint32_t> doomed = ChooseDeleted(seed, count, deleted_percent);
  if (!doomed.empty()) {
    Table table("Table1");
    OpenTable1(table, folder);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
      const int row = static_cast<int>(*it);
      if (table.RecordNumber(row) != *it) {
        throw AppError("Another program changed " + std::string(kTableFileName) +
                       " while it was being generated");
      }
      table.MoveTo(row);
      table.Delete();
    }
  }
  std::printf("%u entries generated, %zu of them deleted\n", count, doomed.size());
}

}  // namespace quillory::tool
