/*
 * Creates an entry table with its code page file, finds files by name in any letter case, and
 * appends entries in bulk. FindTableFile serves the rest: it guards creation, locates the .cpg and
 * finds the table to append to. Creation settles the .cpg before the table gets its name.
 * AppendEntries fills strings and hands views of them to AppendEntryViews, which alone fills the
 * records. Lookups answer with an empty string when nothing is found; the other operations throw
 * on failure.
 */
#include "data/TableFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/DbfFormat.h"
#include "data/DbfTable.h"
#include "data/EntryTableLayout.h"

namespace quillory {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string FindTableFile(const std::string& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return {};
  std::string wanted = name;
  if (wanted.find('.') == std::string::npos) wanted += ".dbf";
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    if (EqualsIgnoringCase(entry->d_name, wanted)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return {};
  // Two files that differ only in case: the exact spelling first, then a stable choice.
  std::sort(matches.begin(), matches.end());
  // readdir gives no fixed order, so sorting makes the choice repeatable: for "Vesk.dbf" among
  // "vesk.dbf" and "VESK.DBF", capitals sort first and "VESK.DBF" is taken.
  auto exact = std::find(matches.begin(), matches.end(), wanted);
  return JoinPath(folder, exact != matches.end() ? *exact : matches.front());
}

namespace {

// Writes bytes as folder/name under a temporary name, flushed, then puts it in place: linked
// (refusing an existing file, so that a table is never replaced) or renamed over (for a .cpg).
// Nobody ever sees half a file. Returns 0 or the errno of the failing step.
int WriteWhole(const std::string& folder, const std::string& name, std::string_view bytes,
               bool replace) {
  std::string temp = JoinPath(folder, "." + name + ".XXXXXX");
  // mkostemp writes the real name over the X's in temp, which the later calls use. The file lies
  // in the target folder because neither link nor rename crosses file systems.
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // mkostemp makes the file 0600, hence the fchmod; fsync comes before the file gets its final
  // name.
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  int error = ok ? 0 : errno;
  ::close(fd);
  const std::string path = JoinPath(folder, name);
  // link fails with EEXIST when the name is taken, which rename would not. After a link the unlink
  // below drops the second name; after a rename the temporary name is already gone.
  if (ok &&
      (replace ? ::rename(temp.c_str(), path.c_str()) : ::link(temp.c_str(), path.c_str())) != 0) {
    error = errno;
  }
  ::unlink(temp.c_str());
  return error;
}

// VESK.CPG for VESK.DBF: the table's name with the extension .CPG in the table name's case.
std::string CodePageFileName() {
  std::string name(kTableFileName);
  return name.substr(0, name.rfind('.')) + ".CPG";
}

}  // namespace

void CreateEntryTable(const std::string& folder, std::string_view code_page) {
  const std::string path = JoinPath(folder, std::string(kTableFileName));
  if (!FindTableFile(folder, std::string(kTableFileName)).empty()) {
    throw AppError("A table " + path + " already exists");
  }
  if (code_page != kWindows1252 && !IsUtf8(code_page)) {
    throw AppError("Cannot create table " + path + ": the code page " + std::string(code_page) +
                   " is neither windows-1252 nor UTF-8");
  }
  // A .cpg in the folder without its table decides the code page of whatever table appears
  // there: it is made to agree before the table exists.
  const std::string stray = CodePageFileOf(path);
  if (IsUtf8(code_page)) {
    // A stray VESK.cpg would be found ahead of the new VESK.CPG, as CodePageFileOf asks for
    // exactly that spelling, so it goes first. One already called VESK.CPG is simply renamed over.
    if (!stray.empty() && stray != JoinPath(folder, CodePageFileName())) ::unlink(stray.c_str());
    const int error = WriteWhole(folder, CodePageFileName(), CpgTextOf(code_page), true);
    if (error != 0) {
      throw SystemFault("Cannot create table " + path + ": " + JoinPath(folder, CodePageFileName()),
                        error);
    }
  } else if (!stray.empty() && ::unlink(stray.c_str()) != 0 && errno != ENOENT) {
    // A stray that vanished meanwhile is fine; one that stays would decide the new table's code
    // page, so creation stops.
    throw SystemFault("Cannot create table " + path + ": " + stray, errno);
  }
  const std::uint8_t language = IsUtf8(code_page) ? kDbfLanguageNone : kDbfLanguageWindows1252;
  const std::string header = MakeDbfHeader(EntryDbfFields(), language);
  const int error = WriteWhole(folder, std::string(kTableFileName), header, false);
  // Another process can create the table after the lookup above; link then refuses, and the
  // message is the same.
  if (error == EEXIST) throw AppError("A table " + path + " already exists");
  if (error != 0) throw SystemFault("Cannot create table " + path, error);
}

std::string CodePageFileOf(const std::string& table_path) {
  const std::size_t slash = table_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : table_path.substr(0, slash + 1);
  const std::string name = table_path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  // Without a stem, as in ".dbf", or without an extension there is no name to derive. Otherwise
  // only the last extension is changed: "a.b.dbf" looks for "a.b.cpg".
  if (dot == 0 || dot == std::string::npos) return {};
  return FindTableFile(folder, name.substr(0, dot) + ".cpg");
}

std::string CodePageOfTableFile(const std::string& table_path,
                                const std::string& from_language_driver) {
  const std::string cpg = CodePageFileOf(table_path);
  if (cpg.empty()) return from_language_driver;
  const int fd = ::open(cpg.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemFault("Cannot read the code page file " + cpg, errno);
  char buffer[256];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  const int error = errno;
  ::close(fd);
  if (got < 0) throw SystemFault("Cannot read the code page file " + cpg, error);
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  std::string code_page = CodePageOfCpg(text);
  if (code_page.empty()) {
    const std::string_view name = text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
    const std::string shown = HexEscaped(name.substr(0, 40), "\\x", [](char c) {
      return IsControlByte(c) || static_cast<unsigned char>(c) >= 0x80;
    });
    throw AppError("Table " + table_path + " cannot be opened: its code page file " + cpg +
                   " names \"" + shown + "\", a code page Quillory cannot keep text in");
  }
  return code_page;
}

void AppendEntryViews(
    const std::string& folder,
    const std::function<bool(std::array<std::string_view, kEntryFieldCount>&)>& next) {
  const std::string path = FindTableFile(folder, std::string(kTableFileName));
  if (path.empty())
    throw AppError(MissingTableMessage(folder, std::string(kTableFileName)), ErrorKind::kMissing);
  auto table = DbfTable::Open(path);
  // slots[i] is where the i-th entry field stands in this file, so a table with its columns in
  // another order still gets each value in the right one.
  const std::vector<int> slots = MatchEntryFields(table->Layout(), "Table1");
  std::array<const DbfField*, kEntryFieldCount> fields;
  for (int i = 0; i < kEntryFieldCount; ++i) fields[i] = &table->Layout().fields[slots[i]];
  const std::string_view code_page = table->Layout().code_page;
  std::array<std::string_view, kEntryFieldCount> values;
  table->AppendRecords([&](std::string& record) {
    // Cleared each time, so that a value next leaves unset is blank and not the previous entry's.
    values.fill(std::string_view());
    if (!next(values)) return false;
    record[0] = kDbfLive;
    // The record comes as blanks: each value is copied over its field's first bytes (a large
    // import's records are made here, one after another, while every other core waits).
    for (int i = 0; i < kEntryFieldCount; ++i) {
      const std::string_view value = values[i];
      const auto width = static_cast<std::size_t>(fields[i]->width);
      // copy writes no more than the value has: "Ann" in a field 30 wide changes three bytes and
      // leaves 27 blanks.
      value.copy(record.data() + fields[i]->offset, CharacterCut(value, width, code_page));
    }
    return true;
  });
}

void AppendEntries(const std::string& folder,
                   const std::function<bool(std::array<std::string, kEntryFieldCount>&)>& next) {
  std::array<std::string, kEntryFieldCount> values;
  AppendEntryViews(folder, [&](std::array<std::string_view, kEntryFieldCount>& views) {
    for (auto& v : values) v.clear();
    if (!next(values)) return false;
    // The views are taken after next has run, since filling a string can move its bytes; they stay
    // good until the following call, by which time the record is copied.
    for (int i = 0; i < kEntryFieldCount; ++i) views[i] = values[i];
    return true;
  });
}

}  // namespace quillory
