#pragma once

#include <string>
#include <vector>

namespace quillory::testing {

// One entry for a test table, fields in record order (NAME1 ... NOTES3). Text is in the table's
// code page (Windows-1252 bytes).
struct TestEntry {
  std::string name1{}, name2{}, street{}, area{}, town{}, postcode{}, phone{}, fax{}, notes1{},
      notes2{}, notes3{};
};

// A fresh empty folder under the system's temporary folder, with a trailing '/'. Removed when
// the test process ends.
std::string MakeTempFolder();

// Creates VESK.DBF in the folder with the eleven fields and the given entries, through the
// engine (the way quillory-table create and import make it); in UTF-8 (entries then in UTF-8)
// with VESK.CPG beside it.
void WriteTestTable(const std::string& folder, const std::vector<TestEntry>& entries,
                    const std::string& code_page = "windows-1252");

// The whole file's bytes (empty when it cannot be read).
std::string FileBytes(const std::string& path);

// Reads every live entry of folder/VESK.DBF with the engine, in file order.
std::vector<TestEntry> ReadTestTable(const std::string& folder);

}  // namespace quillory::testing
