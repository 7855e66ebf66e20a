// Import and export for both CSV and vCard: the CSV check, the entry batch and the table access.
// The checker both formats share is in EntryChecker.*, the mapping of cards in CardEntries.*,
// each format's own text rules in Csv.* and VCard.*.
#include "exchange/Exchange.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/DbfFormat.h"
#include "data/DbfTable.h"
#include "data/EntryTableLayout.h"
#include "data/TableFile.h"
#include "exchange/CardEntries.h"
#include "exchange/CodePageText.h"
#include "exchange/ContactFields.h"
#include "exchange/Csv.h"
#include "exchange/CsvColumns.h"
#include "exchange/EntryChecker.h"
#include "exchange/EntryIdentity.h"
#include "exchange/ExportFile.h"
#include "exchange/Substitutes.h"

namespace quillory {
namespace {

// The value as ExportOptions::for_spreadsheet writes it: a text that a spreadsheet would
// evaluate as a formula with an apostrophe in front, and so one that begins with an apostrophe
// too, so that the import can take exactly one away (UndoSpreadsheetText).
void MakeSpreadsheetText(std::string& value) {
  if (value.empty()) return;
  const char first = value[0];
  const bool formula = first == '=' || first == '@' || first == '\t' || first == '\r' ||
                       first == '\'' ||
                       ((first == '+' || first == '-') &&
                        value.find_first_not_of("0123456789 .,()/-", 1) != std::string::npos);
  if (formula) value.insert(0, 1, '\'');
}

// A value of a column under one of our own spreadsheet headings as it was before the export
// for spreadsheets marked it.
void UndoSpreadsheetText(const std::string& heading, std::string& value) {
  if (!value.empty() && value[0] == '\'' &&
      std::find(kSpreadsheetHeadings.begin(), kSpreadsheetHeadings.end(), heading) !=
          kSpreadsheetHeadings.end()) {
    value.erase(0, 1);
  }
}

// The values of one CSV row as a contact. A number or e-mail cell of a web contact export may
// hold several values joined by " ::: ": each is a value of its own.
void RowValues(CsvRecord& record, const CsvColumns& columns,
               std::vector<ContactValue>& values) {
  values.clear();
  // A row of the wrong length is a fault; its values still name it.
  const std::size_t width = std::min(columns.columns.size(), record.fields.size());
  for (std::size_t c = 0; c < width; ++c) {
    const CsvColumn& column = columns.columns[c];
    const ColumnRole& role = column.role;
    if (role.role == Role::kNone || role.role == Role::kLabel) continue;
    std::string& cell = record.fields[c];
    UndoSpreadsheetText(column.heading, cell);
    if (cell.empty()) continue;
    ContactValue value;
    value.role = role.role;
    value.place = role.place;
    value.field = role.field;
    value.group = role.group;
    value.origin = column.heading;
    value.line = record.lines[c];
    if (role.label_column >= 0 && static_cast<std::size_t>(role.label_column) < width) {
      ApplyLabel(record.fields[static_cast<std::size_t>(role.label_column)], value.role,
                 value.place);
    }
    const bool listed =
        value.role == Role::kPhone || value.role == Role::kFax || value.role == Role::kEmail;
    if (!listed || cell.find(" ::: ") == std::string::npos) {
      value.value = std::move(cell);  // the record is read afresh for the next row
      values.push_back(std::move(value));
      continue;
    }
    std::size_t start = 0;
    for (;;) {
      const std::size_t split = listed ? cell.find(" ::: ", start) : std::string::npos;
      value.value = cell.substr(start, split == std::string::npos ? split : split - start);
      values.push_back(value);
      if (split == std::string::npos) break;
      start = split + 5;
    }
  }
}

// The name of a row for messages: given names and surname, else the firm, else the name shown.
std::string RowName(const std::vector<ContactValue>& values) {
  std::string_view given, surname, company, shown;
  for (const ContactValue& v : values) {
    std::string_view* slot = v.role == Role::kGiven     ? &given
                        : v.role == Role::kSurname ? &surname
                        : v.role == Role::kCompany ? &company
                        : v.role == Role::kDisplayName ? &shown
                        : nullptr;
    if (v.role == Role::kField && v.field == kName1) slot = &surname;
    if (v.role == Role::kField && v.field == kName2) slot = &given;
    if (slot && slot->empty()) *slot = v.value;
  }
  if (!surname.empty()) {
    return given.empty() ? std::string(surname) : std::string(given) + " " + std::string(surname);
  }
  return std::string(!company.empty() ? company : shown.empty() ? given : shown);
}

bool CheckCsv(std::string_view bytes, const std::string& source, EntryChecker& checker,
              ImportCheck& check, const ImportOptions& options, const ExchangeProgress& progress) {
  CsvText text;
  DecodeCsvText(bytes, source, text);
  const CsvColumns columns = GuessCsvColumns(text, source, options.columns);
  if (columns.columns.empty()) {
    checker.ShapeFault(source + ": no header line with column headings");
    return true;
  }
  if (std::none_of(columns.columns.begin(), columns.columns.end(), [](const CsvColumn& c) {
        return c.role.role != Role::kNone && c.role.role != Role::kLabel;
      })) {
    checker.ShapeFault(source + ": line 1: no column heading names a field of the table or a "
                       "column the import knows (" + HeadingList(columns) +
                       "); say which column goes into which field");
    return true;
  }
  for (const CsvColumn& column : columns.columns) {
    if (column.role.role == Role::kNone && !column.heading.empty() &&
        std::find(check.not_imported.begin(), check.not_imported.end(),
                  ShortName(column.heading)) == check.not_imported.end()) {
      check.not_imported.push_back(ShortName(column.heading));
    }
  }
  CsvReader reader(text.text, source, columns.separator);
  CsvRecord record;
  reader.Next(record);  // the header
  const std::size_t width = columns.columns.size();
  EntryValues entry;
  std::vector<ContactValue> values;
  for (std::uint64_t row = 1; reader.Next(record); ++row) {
    if (progress && row % kProgressEvery == 0 &&
        !progress(reader.Position() * bytes.size() / std::max<std::size_t>(text.text.size(), 1),
                  bytes.size())) {
      return false;
    }
    // A row with more fields than the header is a fault unless the extra ones are empty (a
    // separator at the end of each line, as some programs write); one with fewer is a fault.
    while (record.fields.size() > width && record.fields.back().empty()) {
      record.fields.pop_back();
      record.lines.pop_back();
    }
    if (record.fields.size() < width && record.fields.size() + 1 == width &&
        columns.columns.back().heading.empty()) {
      record.fields.emplace_back();  // the header's own empty last column
      record.lines.push_back(record.line);
    }
    RowValues(record, columns, values);
    checker.BeginEntry("row", row, record.line, RowName(values));
    if (record.fields.size() != width) {
      checker.EntryFault(record.line, "has " + std::to_string(record.fields.size()) +
                                          " fields, the header has " + std::to_string(width));
      checker.Accept(entry);
      continue;
    }
    for (std::string& value : entry) value.clear();
    PutContact(values, checker, entry, FieldSet{}, false, record.line);
    checker.Accept(entry);
  }
  return true;
}

struct Stopped {};  // thrown through the engine's append to leave it without appending

std::string TableFilePath(const std::string& folder) {
  const std::string path = FindTableFile(folder, std::string(kTableFileName));
  if (path.empty()) {
    throw AppError(MissingTableMessage(folder, std::string(kTableFileName)), ErrorKind::kMissing);
  }
  return path;
}

std::shared_ptr<DbfTable> OpenTableFile(const std::string& folder) {
  return DbfTable::Open(TableFilePath(folder));
}

}  // namespace

std::optional<ExchangeFormat> ExchangeFormatNamed(std::string_view name) {
  if (EqualsIgnoringCase(name, "csv")) return ExchangeFormat::kCsv;
  if (EqualsIgnoringCase(name, "vcard") || EqualsIgnoringCase(name, "vcf")) {
    return ExchangeFormat::kVCard;
  }
  return std::nullopt;
}

ExchangeFormat ExchangeFormatOf(std::string_view file_name, std::string_view text) {
  if (EndsWithIgnoringCase(file_name, ".csv")) return ExchangeFormat::kCsv;
  if (EndsWithIgnoringCase(file_name, ".vcf") || EndsWithIgnoringCase(file_name, ".vcard")) {
    return ExchangeFormat::kVCard;
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && text.size() - start >= 11 &&
      EqualsIgnoringCase(text.substr(start, 11), "BEGIN:VCARD")) {
    return ExchangeFormat::kVCard;
  }
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    return ExchangeFormat::kVCard;  // UTF-16 is what some programs export their cards in
  }
  return ExchangeFormat::kCsv;
}

EntryBatch::Block& EntryBatch::Last() {
  if (blocks_.empty()) blocks_.emplace_back();
  return blocks_.back();
}

void EntryBatch::Add(const EntryValues& entry) {
  Block& block = Last();
  for (const std::string& value : entry) {
    block.text += value;
    if (block.text.size() > UINT32_MAX) throw AppError("Too many entries to import at once");
    block.ends.push_back(static_cast<std::uint32_t>(block.text.size()));
  }
  ++size_;
}

void EntryBatch::Add(EntryBatch&& entries) {
  for (Block& block : entries.blocks_) {
    if (block.ends.empty()) continue;
    if (!blocks_.empty() && blocks_.back().ends.empty()) blocks_.pop_back();
    block.first = size_;
    size_ += block.ends.size() / kEntryFieldCount;
    blocks_.push_back(std::move(block));
  }
  entries = EntryBatch();
}

void EntryBatch::Reserve(std::size_t entries, std::size_t bytes) {
  Block& block = Last();
  block.ends.reserve(entries * kEntryFieldCount);
  block.text.reserve(bytes);
}

void EntryBatch::Get(std::size_t index, EntryValues& entry) const {
  std::array<std::string_view, kEntryFieldCount> views;
  Get(index, views);
  for (int i = 0; i < kEntryFieldCount; ++i) entry[i].assign(views[i]);
}

void EntryBatch::Get(std::size_t index,
                     std::array<std::string_view, kEntryFieldCount>& entry) const {
  // The last block whose first entry is at or before index.
  const auto after = std::upper_bound(
      blocks_.begin(), blocks_.end(), index,
      [](std::size_t i, const Block& block) { return i < block.first; });
  const Block& block = *(after - 1);
  std::size_t k = (index - block.first) * kEntryFieldCount;
  std::size_t start = k == 0 ? 0 : block.ends[k - 1];
  const std::string_view text = block.text;
  for (std::string_view& value : entry) {
    value = text.substr(start, block.ends[k] - start);
    start = block.ends[k++];
  }
}

ImportCheck CheckImport(std::string_view text, const std::string& source, ExchangeFormat format,
                        const std::string& code_page, const ImportOptions& options,
                        const ExchangeProgress& progress) {
  ImportCheck check;
  // A CSV row is at least a line; its values are less than the text. (The check of cards
  // makes its own room.)
  if (format == ExchangeFormat::kCsv) check.entries.Reserve(CountLines(text), text.size());
  EntryChecker checker(check, code_page, options, source);
  try {
    const bool finished = format == ExchangeFormat::kCsv
                              ? CheckCsv(text, source, checker, check, options, progress)
                              : CheckVCards(text, source, checker, check, progress);
    check.cancelled = !finished;
  } catch (const AppError& error) {
    checker.ShapeFault(error.what());  // the file's shape: nothing after it can be trusted
  }
  if (!check.Ok()) check.entries = EntryBatch();
  return check;
}

bool AppendEntryBatch(const std::string& folder, const EntryBatch& entries,
                      const ExchangeProgress& progress) {
  std::size_t next = 0;
  try {
    AppendEntryViews(folder, [&](std::array<std::string_view, kEntryFieldCount>& values) {
      if (next == entries.Size()) return false;
      if (progress && next % kProgressEvery == 0 && !progress(next, entries.Size())) {
        throw Stopped();
      }
      entries.Get(next++, values);
      return true;
    });
  } catch (const Stopped&) {
    return false;
  }
  return true;
}

std::optional<VCardVersion> VCardVersionNamed(std::string_view name) {
  if (name == "3.0") return VCardVersion::k30;
  if (name == "4.0") return VCardVersion::k40;
  return std::nullopt;
}

bool ExportEntries(const std::string& folder, const std::vector<std::uint32_t>& records,
                   const ExportOptions& options, const std::function<void(std::string_view)>& write,
                   const ExchangeProgress& progress) {
  const std::string path = TableFilePath(folder);
  const std::shared_ptr<DbfTable> table = DbfTable::Open(path);
  const DbfLayout& layout = table->Layout();
  const std::vector<int> slots = MatchEntryFields(layout, "Query1");
  CodePageText text(layout.code_page);
  const bool csv = options.format == ExchangeFormat::kCsv;
  std::string out;
  if (csv) {
    std::vector<std::string> header;
    if (options.for_spreadsheet) {
      out += "\xEF\xBB\xBF";
      header.assign(kSpreadsheetHeadings.begin(), kSpreadsheetHeadings.end());
    } else {
      for (const EntryField& field : kEntryFields) header.emplace_back(field.name);
    }
    AppendCsvLine(out, header);
  }
  CardForm form;
  form.version = options.vcard_version;
  form.exact = true;
  std::error_code error;
  const std::string identity = std::filesystem::canonical(path, error).string();
  std::string record, uid_name, uid;
  EntryValues values;
  std::vector<std::string> csv_values(kEntryFieldCount);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (progress && i % kProgressEvery == 0 && !progress(i, records.size())) return false;
    if (!table->ReadRecord(records[i], record) || record[0] == kDbfDeleted) continue;
    uid_name = (error ? path : identity) + '\n' + std::to_string(records[i]);
    for (int f = 0; f < kEntryFieldCount; ++f) {
      const DbfField& field = layout.fields[slots[f]];
      const std::string_view stored = TrimFieldValue(std::string_view(record).substr(
          static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width)));
      values[f] = text.ToUtf8(stored);
      uid_name += '\n' + std::to_string(stored.size()) + ':';
      uid_name += stored;
    }
    if (csv) {
      std::copy(values.begin(), values.end(), csv_values.begin());
      if (options.for_spreadsheet) {
        for (std::string& value : csv_values) MakeSpreadsheetText(value);
      }
      AppendCsvLine(out, csv_values);
    } else {
      uid = EntryUuid(uid_name);
      form.uid = uid;
      AppendVCard(out, values, form);
    }
    if (out.size() >= (1u << 20)) {
      write(out);
      out.clear();
    }
  }
  if (!out.empty()) write(out);
  return true;
}

bool ExportEntriesToFile(const std::string& folder, const std::vector<std::uint32_t>& records,
                         const ExportOptions& options, const std::string& path,
                         const ExchangeProgress& progress) {
  // Renamed over the table (its own name typed in, a link to it, another name of the file), the
  // export would take the address book's place.
  const std::string table = FindTableFile(folder, std::string(kTableFileName));
  struct stat table_file {}, target{};
  if (!table.empty() && ::stat(table.c_str(), &table_file) == 0 &&
      ::stat(path.c_str(), &target) == 0 && table_file.st_dev == target.st_dev &&
      table_file.st_ino == target.st_ino) {
    throw AppError("Cannot write " + path + ": it is the table the entries are exported from");
  }
  ExportFile file(path);
  if (!ExportEntries(
          folder, records, options, [&](std::string_view text) { file.Write(text); }, progress)) {
    return false;
  }
  file.Commit();
  return true;
}

struct ExistingEntries::Data {
  std::shared_ptr<DbfTable> table;
  std::vector<int> slots;
  std::unique_ptr<CodePageText> text;
  mutable std::mutex text_mutex;  // text's iconv handles are used by one thread at a time
  bool windows_1252 = false;
  // The hash of each live entry's folded NAME1 and NAME2 -> its record: a hit is compared
  // again with the record itself, so that a collision never leaves an entry out.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> records;  // sorted

  std::string_view Field(std::string_view record, int f) const {
    const DbfField& d = table->Layout().fields[static_cast<std::size_t>(slots[f])];
    return record.substr(static_cast<std::size_t>(d.offset), static_cast<std::size_t>(d.width));
  }
  // A field folded for comparison: letters of one case and without marks, runs of blanks one,
  // none at the ends.
  void Fold(std::string_view bytes, std::string& out) const {
    out.clear();
    std::string utf8;
    if (!windows_1252) {
      std::unique_lock<std::mutex> lock(text_mutex);
      std::string table_text = text->ToUtf8(bytes);
      lock.unlock();
      utf8 = FoldedForMatching(table_text);
      bytes = utf8;
    }
    const std::uint8_t* fold = FoldTable(windows_1252);
    for (char c : bytes) {
      const char folded = windows_1252 ? static_cast<char>(fold[static_cast<std::uint8_t>(c)]) : c;
      if (folded == ' ' && (out.empty() || out.back() == ' ')) continue;
      out += folded;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  std::uint64_t NameHash(std::string_view name1, std::string_view name2, std::string& a,
                         std::string& b) const {
    Fold(name1, a);
    Fold(name2, b);
    a += '\x1F';
    a += b;
    return std::hash<std::string_view>()(a);
  }
};

namespace {

std::string Digits(std::string_view bytes) {
  std::string digits;
  for (char c : bytes) {
    if ((c >= '0' && c <= '9') || c == '+') digits += c;
  }
  return digits;
}

}  // namespace

ExistingEntries::ExistingEntries(const std::string& folder) : data_(std::make_unique<Data>()) {
  data_->table = OpenTableFile(folder);
  const DbfLayout& layout = data_->table->Layout();
  data_->slots = MatchEntryFields(layout, "Query1");
  data_->text = std::make_unique<CodePageText>(layout.code_page);
  data_->windows_1252 = EqualsIgnoringCase(layout.code_page, "windows-1252");
  const auto length = static_cast<std::size_t>(layout.record_length);
  const std::uint32_t count = data_->table->RecordCount();
  data_->records.reserve(count);
  std::string block, a, b;
  constexpr std::uint32_t kBlock = 4096;  // records read at once
  for (std::uint32_t first = 0; first < count; first += kBlock) {
    const std::uint32_t read = data_->table->ReadRecords(first, std::min(kBlock, count - first), block);
    for (std::uint32_t k = 0; k < read; ++k) {
      const std::string_view record = std::string_view(block).substr(k * length, length);
      if (record[0] == kDbfDeleted) continue;
      data_->records.emplace_back(
          data_->NameHash(data_->Field(record, kName1), data_->Field(record, kName2), a, b),
          first + k);
    }
    if (read < std::min(kBlock, count - first)) break;  // the file ends sooner than its count
  }
  std::sort(data_->records.begin(), data_->records.end());
}

ExistingEntries::~ExistingEntries() = default;

bool ExistingEntries::Contains(const EntryValues& entry) const {
  const Data& d = *data_;
  std::string a, b;
  const std::uint64_t hash = d.NameHash(entry[kName1], entry[kName2], a, b);
  auto first = std::lower_bound(d.records.begin(), d.records.end(),
                                std::make_pair(hash, std::uint32_t{0}));
  const auto last = std::upper_bound(first, d.records.end(),
                                     std::make_pair(hash, UINT32_MAX));
  if (first == last) return false;
  const std::string name = a;
  std::string street, their_street, record;
  d.Fold(entry[kStreet], street);
  const std::string phone = Digits(entry[kPhone]);
  for (auto it = first; it != last; ++it) {
    if (!d.table->ReadRecord(it->second, record) || record[0] == kDbfDeleted) continue;
    d.NameHash(d.Field(record, kName1), d.Field(record, kName2), a, b);
    if (a != name) continue;  // another name of the same hash
    d.Fold(d.Field(record, kStreet), their_street);
    if (their_street == street) return true;
    if (!phone.empty() && Digits(d.Field(record, kPhone)) == phone) return true;
  }
  return false;
}

std::vector<std::string> ImportNotes(const ImportCheck& check) {
  std::vector<std::string> notes;
  auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (check.skip_faulty && check.faulty_entries > 0) {
    notes.push_back(count(check.faulty_entries, "entry", "entries") +
                    " left out for the faults listed");
  }
  if (check.existing.count > 0) {
    notes.push_back(count(check.existing.count, "entry", "entries") +
                    " left out: the table has them already");
  }
  if (check.compacted.count > 0) {
    notes.push_back(count(check.compacted.count, "number", "numbers") +
                    " stored without blanks, dashes, dots or brackets to fit");
  }
  if (check.shortened.count > 0) {
    notes.push_back(count(check.shortened.count, "text", "texts") + " shortened to fit");
  }
  if (check.substituted.count > 0) {
    notes.push_back(count(check.substituted.count, "value", "values") +
                    " with characters the table cannot hold replaced by the nearest it can");
  }
  static constexpr std::array<std::pair<const char*, const char*>, kExtraKinds> kKinds = {{
      {"e-mail address", "e-mail addresses"},
      {"further number", "further numbers"},
      {"country", "countries"},
      {"second address", "second addresses"},
      {"firm beside a person's name", "firms beside a person's name"},
      {"region beside a second street line", "regions beside a second street line"},
  }};
  std::string extras;
  std::size_t extra_count = 0;
  for (int k = 0; k < kExtraKinds; ++k) {
    const std::size_t n = check.extras[static_cast<std::size_t>(k)];
    if (n == 0) continue;
    extra_count += n;
    extras += (extras.empty() ? "" : ", ") + count(n, kKinds[k].first, kKinds[k].second);
  }
  if (!extras.empty()) {
    std::string line = "without a field in the table: " + extras;
    if (check.kept_extras > 0 || check.unkept_extras.count > 0) {
      line += "; " + std::to_string(check.kept_extras) + " kept in empty notes lines";
      if (check.unkept_extras.count > 0) {
        line += ", " + std::to_string(check.unkept_extras.count) + " without room";
      }
    } else {
      line += extra_count == 1 ? " (not imported)" : " (none imported)";
    }
    notes.push_back(line);
  }
  if (!check.not_imported.empty()) {
    std::string line = "not imported: ";
    for (std::size_t i = 0; i < check.not_imported.size(); ++i) {
      if (line.size() > 300) {
        line += ", and " + std::to_string(check.not_imported.size() - i) + " more";
        break;
      }
      line += (i ? ", " : "") + check.not_imported[i];
    }
    notes.push_back(line);
  }
  return notes;
}

std::string ReadImportFile(const std::string& path) {
  // The whole file is checked before anything is appended, so it is held in memory: an endless
  // input (a device, a pipe that never ends) is stopped at the limit, not read until memory
  // runs out.
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    file.open(path, std::ios::binary);
    if (!file) throw AppError("Cannot open " + path);
    in = &file;
  }
  std::string text;
  if (path != "-") {
    // A file's own size, so that its text is one allocation, not one per doubling.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxImportBytes) {
      text.reserve(static_cast<std::size_t>(info.st_size));
    }
  }
  std::vector<char> chunk(1 << 16);
  while (*in) {
    in->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::size_t got = static_cast<std::size_t>(in->gcount());
    if (text.size() + got > kMaxImportBytes) {
      throw AppError("Cannot import " + path + ": it holds more than " +
                     std::to_string(kMaxImportBytes >> 20) + " MB");
    }
    text.append(chunk.data(), got);
  }
  if (in->bad()) throw AppError("Cannot read " + path);
  return text;
}

}  // namespace quillory
