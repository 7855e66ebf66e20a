/*
 * Makes temporary folders for tests, writes entry tables into them through the engine and reads
 * them back the same way. Slots gives writing and reading one shared field order, so both must
 * follow the order it lists. Folders are remembered in a list that an exit handler, registered on
 * first use, empties from disk.
 */
#include "support/TestTable.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "data/AppError.h"
#include "data/DbfTable.h"
#include "data/EntryTableLayout.h"
#include "data/TableFile.h"

namespace quillory::testing {
namespace {

std::mutex folders_mutex;
std::vector<std::string>* folders = nullptr;
pid_t folders_owner = 0;

void RemoveFolders() {
  // A forked child that exits must not remove the folders its parent still uses.
  if (!folders || getpid() != folders_owner) return;
  for (const std::string& folder : *folders) {
    // The error code overload keeps a failed removal from throwing, which in an exit handler would
    // end the process.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

std::array<std::string*, 11> Slots(TestEntry& e) {
  return {&e.name1, &e.name2, &e.street, &e.area,   &e.town,  &e.postcode,
          &e.phone, &e.fax,   &e.notes1, &e.notes2, &e.notes3};
}

}  // namespace

std::string MakeTempFolder() {
  std::string base = std::filesystem::temp_directory_path().string() + "/quillory-test-XXXXXX";
  if (!mkdtemp(base.data())) throw AppError("Cannot make a temporary folder");
  std::lock_guard<std::mutex> guard(folders_mutex);
  if (!folders) {
    // Never deleted, so the list still exists when the exit handler walks it.
    folders = new std::vector<std::string>();
    folders_owner = getpid();
    std::atexit(RemoveFolders);
  }
  folders->push_back(base);
  return base + "/";
}

void WriteTestTable(const std::string& folder, const std::vector<TestEntry>& entries,
                    const std::string& code_page) {
  CreateEntryTable(folder, code_page);
  std::size_t i = 0;
  AppendEntries(folder, [&](std::array<std::string, 11>& values) {
    if (i == entries.size()) return false;
    // A copy, because Slots needs a mutable entry; its pointers are valid only within this call.
    TestEntry entry = entries[i++];
    auto slots = Slots(entry);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = *slots[k];
    return true;
  });
}

std::vector<TestEntry> ReadTestTable(const std::string& folder) {
  const std::string path = FindTableFile(folder, "VESK.DBF");
  if (path.empty()) throw AppError(MissingTableMessage(folder, "VESK.DBF"));
  auto table = DbfTable::Open(path);
  const std::vector<int> slots = MatchEntryFields(table->Layout(), "Table1");
  std::vector<TestEntry> out;
  std::string record;
  for (std::uint32_t n = 0; n < table->RecordCount(); ++n) {
    // A failed read ends the loop without an error, so the result may be short.
    if (!table->ReadRecord(n, record)) break;
    if (record[0] == '*') continue;
    TestEntry entry;
    auto targets = Slots(entry);
    for (std::size_t k = 0; k < 11; ++k) {
      // slots[k] is the table's position for entry field k. The offset counts from the record's
      // start, flag included, unlike EndOfFileReader::Field.
      const DbfField& field = table->Layout().fields[slots[k]];
      *targets[k] =
          std::string(TrimFieldValue(std::string_view(record).substr(field.offset, field.width)));
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace quillory::testing
