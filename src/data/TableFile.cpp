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
  auto exact = std::find(matches.begin(), matches.end(), wanted);
  return JoinPath(folder, exact != matches.end() ? *exact : matches.front());
}

void CreateEntryTable(const std::string& folder) {
  if (!FindTableFile(folder, std::string(kTableFileName)).empty()) {
    throw AppError("A table " + JoinPath(folder, std::string(kTableFileName)) + " already exists");
  }
  const std::string path = JoinPath(folder, std::string(kTableFileName));
  const std::string header = MakeDbfHeader(EntryDbfFields());
  // Written under a temporary name and linked into place, so that nobody ever sees half a
  // header and an existing file is never replaced.
  std::string temp = JoinPath(folder, ".VESK.DBF.XXXXXX");
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw SystemFault("Cannot create table " + path, errno);
  bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
            fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  int error = errno;
  ::close(fd);
  if (ok && ::link(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  ::unlink(temp.c_str());
  if (!ok) {
    if (error == EEXIST) throw AppError("A table " + path + " already exists");
    throw SystemFault("Cannot create table " + path, error);
  }
}

void AppendEntries(const std::string& folder,
                   const std::function<bool(std::array<std::string, kEntryFieldCount>&)>& next) {
  const std::string path = FindTableFile(folder, std::string(kTableFileName));
  if (path.empty())
    throw AppError(MissingTableMessage(folder, std::string(kTableFileName)), ErrorKind::kMissing);
  auto table = DbfTable::Open(path);
  const std::vector<int> slots = MatchEntryFields(table->Layout(), "Table1");
  std::array<std::string, kEntryFieldCount> values;
  table->AppendRecords([&](std::string& record) {
    for (auto& v : values) v.clear();
    if (!next(values)) return false;
    record[0] = kDbfLive;
    for (int i = 0; i < kEntryFieldCount; ++i) {
      PutFieldValue(record, table->Layout().fields[slots[i]], values[i]);
    }
    return true;
  });
}

}  // namespace quillory
