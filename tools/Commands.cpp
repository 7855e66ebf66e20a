#include "Commands.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "CodePageText.h"
#include "Csv.h"
#include "Generator.h"
#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/Dataset.h"
#include "data/EntryRecord.h"
#include "data/LetterQuery.h"
#include "data/TableFile.h"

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

// Query1 exactly as the program sets it up: the folder, then one line of SQL, then Open, which
// checks the eleven fields in Query1's order.
void OpenQuery1(Query& query, const std::string& folder, const std::string& sql) {
  query.SetDatabaseName(folder);
  query.ClearSql();
  query.AddSql(sql);
  query.Open();
}

void OpenTable1(Table& table, const std::string& folder) {
  table.SetDatabaseName(folder);
  table.SetTableName(std::string(kTableFileName));
  table.Open();
}

void MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);  // an existing folder is no error
}

std::string ReadWholeFile(const std::string& file_name) {
  if (file_name == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream in(file_name, std::ios::binary);
  if (!in) throw AppError("Cannot open " + file_name);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw AppError("Cannot read " + file_name);
  return std::move(text).str();
}

// The column of each field of the CSV header: index into kEntryFields, or raises.
std::vector<int> MapHeader(const CsvRecord& header, const std::string& file_name) {
  std::vector<int> columns;
  std::array<bool, kEntryFieldCount> seen{};
  for (const std::string& title : header.fields) {
    const EntryField* field = FindEntryField(title);
    if (!field) {
      throw AppError(file_name + ": line " + std::to_string(header.line) + ": '" + title +
                     "' is not a field of the table (the fields are NAME1, NAME2, STREET, AREA, "
                     "TOWN, POSTCODE, PHONE, FAX, NOTES1, NOTES2, NOTES3)");
    }
    const int index = static_cast<int>(field - kEntryFields.data());
    if (seen[index]) {
      throw AppError(file_name + ": line " + std::to_string(header.line) + ": field " +
                     std::string(field->name) + " appears twice in the header");
    }
    seen[index] = true;
    columns.push_back(index);
  }
  return columns;
}

// Turns the data rows of a CSV file into entries in the table's code page, or raises naming the
// row and field that the table cannot hold.
class RowConverter {
 public:
  RowConverter(std::vector<int> columns, std::string file_name, CodePageText& text)
      : columns_(std::move(columns)), file_name_(std::move(file_name)), text_(text) {}

  // row counts the data rows from 1.
  void Convert(const CsvRecord& record, std::size_t row, Entry& entry) const {
    const std::string where =
        file_name_ + ": row " + std::to_string(row) + " (line " + std::to_string(record.line) + ")";
    if (record.fields.size() != columns_.size()) {
      throw AppError(where + " has " + std::to_string(record.fields.size()) +
                     " fields, the header has " + std::to_string(columns_.size()));
    }
    for (std::string& value : entry) value.clear();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const EntryField& field = kEntryFields[columns_[c]];
      const std::string& value = record.fields[c];
      auto fault = [&](const std::string& what) {
        return AppError(where + ", field " + std::string(field.name) + ": " + what);
      };
      if (!IsValidUtf8(value)) throw fault("the text is not valid UTF-8");
      for (unsigned char ch : value) {
        if (ch < 0x20 || ch == 0x7F) throw fault("holds a line break or another control character");
      }
      std::optional<std::string> bytes = text_.FromUtf8(value);
      if (!bytes) {
        throw fault("holds a character that the table's code page (" + text_.CodePage() +
                    ") cannot hold");
      }
      if (static_cast<int>(bytes->size()) > field.width) {
        throw fault(std::to_string(bytes->size()) + " characters, longer than its " +
                    std::to_string(field.width));
      }
      entry[columns_[c]] = std::move(*bytes);
    }
  }

 private:
  std::vector<int> columns_;
  std::string file_name_;
  CodePageText& text_;
};

// Where each field of record order sits among a dataset's fields.
std::vector<int> RecordOrderIndexes(Dataset& dataset) {
  std::vector<int> indexes(kEntryFieldCount);
  for (int f = 0; f < kEntryFieldCount; ++f) {
    Field& field = dataset.FieldByName(std::string(kEntryFields[f].name));
    for (int i = 0; i < dataset.FieldCount(); ++i) {
      if (&dataset.Fields(i) == &field) indexes[f] = i;
    }
  }
  return indexes;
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

void CreateCommand(const std::string& folder) {
  MakeFolder(folder);
  CreateEntryTable(folder);
}

void ImportCommand(const std::string& folder, const std::string& csv_file) {
  // Open the table as the program would first: a table it cannot use is not worth filling, and
  // the table's code page decides what text it can hold.
  Query query("Query1");
  OpenQuery1(query, folder, std::string(kStartSql));
  CodePageText text(query.CodePage());
  query.Close();

  const std::string name = csv_file == "-" ? "standard input" : csv_file;
  const std::string csv = ReadWholeFile(csv_file);
  CsvRecord record;
  CsvReader check(csv, name);
  if (!check.Next(record)) throw AppError(name + ": no header line with field names");
  const RowConverter converter(MapHeader(record, name), name, text);

  // Every row is checked before the first is written, so a faulty file appends nothing. The
  // rows are read twice rather than kept, so a large file costs its own size in memory, once.
  Entry entry;
  std::size_t rows = 0;
  while (check.Next(record)) converter.Convert(record, ++rows, entry);

  CsvReader append(csv, name);
  append.Next(record);  // the header
  std::size_t row = 0;
  AppendEntries(folder, [&](Entry& next) {
    if (!append.Next(record)) return false;
    converter.Convert(record, ++row, next);
    return true;
  });
  std::printf("%zu entries imported\n", rows);
}

void ExportCommand(const std::string& folder) {
  Query query("Query1");
  OpenQuery1(query, folder, std::string(kStartSql));
  std::vector<std::string> header;
  for (const EntryField& field : kEntryFields) header.emplace_back(field.name);
  PrintRows(query, header, RecordOrderIndexes(query));
}

void QueryCommand(const std::string& folder, const std::string& sql, bool count_only) {
  Query query("Query1");
  OpenQuery1(query, folder, sql);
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

void CheckCommand(const std::string& folder) {
  Query query("Query1");
  OpenQuery1(query, folder, std::string(kStartSql));
  Table table("Table1");
  OpenTable1(table, folder);
  std::printf("ok %d\n", table.RecordCount());
}

void GenerateCommand(const std::string& folder, std::uint32_t count, std::uint64_t seed,
                     double deleted_percent) {
  MakeFolder(folder);
  CreateEntryTable(folder);
  EntryGenerator generator(seed);
  std::uint32_t made = 0;
  AppendEntries(folder, [&](Entry& entry) {
    if (made == count) return false;
    generator.Next(entry);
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
