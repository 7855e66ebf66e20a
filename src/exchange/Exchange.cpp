// Import and export for both CSV and vCard: the CSV check, the entry batch and the table access.
// The checker both formats share is in EntryChecker.*, the mapping of cards in CardEntries.*,
// each format's own text rules in Csv.* and VCard.*.
#include "exchange/Exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/DbfFormat.h"
#include "data/DbfTable.h"
#include "data/EntryTableLayout.h"
#include "data/TableFile.h"
#include "exchange/CardEntries.h"
#include "exchange/CodePageText.h"
#include "exchange/Csv.h"
#include "exchange/EntryChecker.h"
#include "exchange/EntryIdentity.h"

namespace quillory {
namespace {

// The column of each field of the CSV header: index into kEntryFields, or raises.
std::vector<int> MapHeader(const CsvRecord& header, const std::string& source) {
  std::vector<int> columns;
  std::array<bool, kEntryFieldCount> seen{};
  for (const std::string& title : header.fields) {
    const EntryField* field = FindEntryField(title);
    if (!field) {
      throw AppError(source + ": line " + std::to_string(header.line) + ": '" + Escaped(title) +
                     "' is not a field of the table (the fields are NAME1, NAME2, STREET, AREA, "
                     "TOWN, POSTCODE, PHONE, FAX, NOTES1, NOTES2, NOTES3)");
    }
    const int index = static_cast<int>(field - kEntryFields.data());
    if (seen[index]) {
      throw AppError(source + ": line " + std::to_string(header.line) + ": field " +
                     std::string(field->name) + " appears twice in the header");
    }
    seen[index] = true;
    columns.push_back(index);
  }
  return columns;
}

bool CheckCsv(std::string_view text, const std::string& source, EntryChecker& checker,
              const ExchangeProgress& progress) {
  CsvReader reader(text, source);
  CsvRecord record;
  if (!reader.Next(record)) {
    checker.Fault(source + ": no header line with field names");
    return true;
  }
  const std::vector<int> columns = MapHeader(record, source);
  EntryValues entry;
  for (std::uint64_t row = 1; reader.Next(record); ++row) {
    if (progress && row % kProgressEvery == 0 && !progress(reader.Position(), text.size())) {
      return false;
    }
    const std::string where =
        source + ": row " + std::to_string(row) + " (line " + std::to_string(record.line) + ")";
    if (record.fields.size() != columns.size()) {
      checker.Fault(where + " has " + std::to_string(record.fields.size()) +
                    " fields, the header has " + std::to_string(columns.size()));
      continue;
    }
    for (std::string& value : entry) value.clear();
    bool good = true;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string field_where =
          where + ", field " + std::string(kEntryFields[columns[c]].name);
      good = checker.Put(field_where, columns[c], record.fields[c], entry) && good;
    }
    if (good) checker.Accept(entry);
  }
  return true;
}

// The value as ExportOptions::for_spreadsheet writes it: a text that a spreadsheet would
// evaluate as a formula with an apostrophe in front.
void MakeSpreadsheetText(std::string& value) {
  if (value.empty()) return;
  const char first = value[0];
  const bool formula = first == '=' || first == '@' || first == '\t' || first == '\r' ||
                       ((first == '+' || first == '-') &&
                        value.find_first_not_of("0123456789 .,()/-", 1) != std::string::npos);
  if (formula) value.insert(0, 1, '\'');
}

struct Stopped {};  // thrown through the engine's append to leave it without appending

// A file being written under a temporary name beside its final one.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path) : path_(path), temp_(path + ".XXXXXX") {
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) throw AppError("Cannot create " + path_ + ": " + std::strerror(errno));
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view data) {
    while (!data.empty()) {
      const ssize_t put = ::write(fd_, data.data(), data.size());
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) Fail();
      data.remove_prefix(static_cast<std::size_t>(put));
    }
  }
  // Flushed, given the old file's permissions (or the usual ones), then renamed over it.
  void Commit() {
    struct stat old {};
    mode_t mode;
    if (::stat(path_.c_str(), &old) == 0) {
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) Fail();
    if (::close(fd_) != 0) {
      fd_ = -1;
      Fail();
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), path_.c_str()) != 0) Fail();
    committed_ = true;
  }

 private:
  [[noreturn]] void Fail() const {
    throw AppError("Cannot write " + path_ + ": " + std::strerror(errno));
  }
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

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

void EntryBatch::Add(const EntryValues& entry) {
  for (const std::string& value : entry) {
    text_ += value;
    ends_.push_back(text_.size());
  }
}

void EntryBatch::Get(std::size_t index, EntryValues& entry) const {
  std::size_t k = index * kEntryFieldCount;
  std::size_t start = k == 0 ? 0 : ends_[k - 1];
  for (std::string& value : entry) {
    value.assign(text_, start, ends_[k] - start);
    start = ends_[k++];
  }
}

ImportCheck CheckImport(std::string_view text, const std::string& source, ExchangeFormat format,
                        const std::string& code_page, const ImportOptions& options,
                        const ExchangeProgress& progress) {
  ImportCheck check;
  EntryChecker checker(check, code_page, options.truncate);
  try {
    const bool finished = format == ExchangeFormat::kCsv
                              ? CheckCsv(text, source, checker, progress)
                              : CheckVCards(text, source, checker, progress);
    check.cancelled = !finished;
  } catch (const AppError& error) {
    checker.Fault(error.what());  // the file's shape: nothing after it can be trusted
  }
  if (!check.Ok()) check.entries = EntryBatch();
  return check;
}

bool AppendEntryBatch(const std::string& folder, const EntryBatch& entries,
                      const ExchangeProgress& progress) {
  std::size_t next = 0;
  try {
    AppendEntries(folder, [&](EntryValues& values) {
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

std::string TableCodePage(const std::string& folder) { return OpenTableFile(folder)->CodePage(); }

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
  TemporaryFile file(path);
  if (!ExportEntries(
          folder, records, options, [&](std::string_view text) { file.Write(text); }, progress)) {
    return false;
  }
  file.Commit();
  return true;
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
