// Tables our engine wrote, after appends, updates and deletes through Query1, read back exactly
// the same by independent readers from Debian's packages: dbfread (lenient about damage, strict
// about the code page) and python3-dbf (the strictest about descriptors, flags and length).

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/CodePage.h"
#include "data/Dataset.h"
#include "data/DeletedEntries.h"
#include "data/LetterQuery.h"
#include "support/Datasets.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::TestEntry;

// Runs a Python program with Debian's own interpreter (a pyenv one on PATH lacks the modules).
std::string RunPython(const std::string& program, const std::string& argument) {
  const std::string command = "/usr/bin/python3 -c '" + program + "' '" + argument + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

// Each reader prints a summary line, then one line per live record: the eleven values in
// record order as UTF-8, trailing blanks cut, separated by \x1f.
constexpr const char* kDbfread = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1] + "/VESK.DBF", char_decode_errors="strict")
h = t.header
print("version=%d ldid=%d count=%d header=%d record=%d deleted=%d encoding=%s" % (
    h.dbversion, h.language_driver, h.numrecords, h.headerlen, h.recordlen,
    len(list(t.deleted)), t.encoding))
for r in t:
    print("\x1f".join(v.rstrip(" ") for v in r.values()))
)";

constexpr const char* kPythonDbf = R"(
import sys, dbf
t = dbf.Table(sys.argv[1] + "/VESK.DBF")
t.open(dbf.READ_ONLY)
print("codepage=%s count=%d fields=%s" % (t.codepage.name, len(t), ",".join(t.field_names)))
for r in t:
    if not dbf.is_deleted(r):
        print("\x1f".join(r[f].rstrip(" ") for f in t.field_names))
t.close()
)";

std::vector<std::string> Values(const TestEntry& e) {
  return {e.name1, e.name2, e.street, e.area,   e.town,  e.postcode,
          e.phone, e.fax,   e.notes1, e.notes2, e.notes3};
}

// An entry from its first values in record order; the rest are empty.
TestEntry Entry(std::vector<std::string> values) {
  values.resize(11);
  return {values[0], values[1], values[2], values[3], values[4], values[5],
          values[6], values[7], values[8], values[9], values[10]};
}

std::string Line(const TestEntry& entry) {
  std::string line;
  const std::vector<std::string> values = Values(entry);
  for (std::size_t i = 0; i < values.size(); ++i)
    line += (i ? "\x1f" : "") + Cp1252ToUtf8(values[i]);
  return line;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class PeerReadTest : public ::testing::Test {
 protected:
  // A table made by the engine, then changed through Query1 the way the entry dialog and the
  // Delete command change it. Values cover the code page's upper half (é £ € ’), leading blanks,
  // fields filled to their full width, and empty fields.
  void SetUp() override {
    folder_ = testing::MakeTempFolder();
    testing::WriteTestTable(
        folder_, {Entry({"Smith", "John", "1 High St", "", "Town", "AB1 2CD", "01632 960001"}),
                  Entry({"Ren\xE9"
                         "e",
                         "Caf\xE9",
                         "\xA3"
                         "5 Lane",
                         "Area", "Town", "", "", "", "  leading", "euro\x80 quote\x92",
                         std::string(100, 'n')}),
                  Entry({"Third"}),
                  Entry({std::string(50, 'W'), std::string(50, 'w'), std::string(100, 's'),
                         std::string(50, 'a'), std::string(50, 't'), std::string(10, 'p'),
                         std::string(15, '1'), std::string(15, '2')})});
    Query query("Query1");
    testing::OpenQuery1(query, folder_);
    query.MoveTo(1);  // Smith, after Renée: an update that shortens a value and adds accents
    query.Edit();
    query.FieldByName("NAME1").SetAsString("Sm\xEFth");
    query.FieldByName("STREET").SetAsString("");
    query.Post();
    query.MoveTo(2);  // delete "Third"
    query.Delete();
    query.Append();  // an append after the deletion
    query.FieldByName("NAME1").SetAsString("\xC9mile");
    query.FieldByName("NOTES2").SetAsString("\xD8rnholt \x84quoted\x93");
    query.Post();
    query.Close();
    expected_ = testing::ReadTestTable(folder_);
  }

  std::string folder_;
  std::vector<TestEntry> expected_;
};

TEST_F(PeerReadTest, DbfreadReadsTheSameEntriesAndHeader) {
  const std::vector<std::string> lines = Lines(RunPython(kDbfread, folder_));
  ASSERT_FALSE(lines.empty());
  // Four records written, one appended, one of them deleted; 11 fields of 641 bytes in all.
  EXPECT_EQ(lines[0], "version=3 ldid=3 count=5 header=385 record=641 deleted=1 encoding=cp1252");
  ASSERT_EQ(expected_.size(), 4u);
  ASSERT_EQ(lines.size(), expected_.size() + 1);
  for (std::size_t i = 0; i < expected_.size(); ++i) EXPECT_EQ(lines[i + 1], Line(expected_[i]));
  EXPECT_EQ(expected_[0].name1, "Sm\xEFth");
  EXPECT_EQ(expected_[3].name1, "\xC9mile");
}

TEST_F(PeerReadTest, PythonDbfReadsTheSameEntries) {
  const std::vector<std::string> lines = Lines(RunPython(kPythonDbf, folder_));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "codepage=cp1252 count=5 fields=name1,name2,street,area,town,postcode,phone,fax,"
            "notes1,notes2,notes3");
  ASSERT_EQ(lines.size(), expected_.size() + 1);
  for (std::size_t i = 0; i < expected_.size(); ++i) EXPECT_EQ(lines[i + 1], Line(expected_[i]));
}

// Undo Delete clears the flag of the deleted record: both readers list it again, in its place,
// with its values as they were, and count no deleted record.
TEST_F(PeerReadTest, AnEntryBroughtBackByUndoDeleteReadsAsBeforeTheDelete) {
  const std::optional<DeletedEntry> third = ReadDeletedEntry(folder_, 2);
  ASSERT_TRUE(third.has_value());
  ASSERT_EQ(RestoreDeletedEntry(*third), RestoreOutcome::kRestored);
  std::vector<TestEntry> restored = expected_;
  restored.insert(restored.begin() + 2, Entry({"Third"}));
  const std::vector<std::string> lines = Lines(RunPython(kDbfread, folder_));
  ASSERT_EQ(lines.size(), restored.size() + 1);
  EXPECT_EQ(lines[0], "version=3 ldid=3 count=5 header=385 record=641 deleted=0 encoding=cp1252");
  for (std::size_t i = 0; i < restored.size(); ++i) EXPECT_EQ(lines[i + 1], Line(restored[i]));
  const std::vector<std::string> strict = Lines(RunPython(kPythonDbf, folder_));
  ASSERT_EQ(strict.size(), restored.size() + 1);
  for (std::size_t i = 0; i < restored.size(); ++i) EXPECT_EQ(strict[i + 1], Line(restored[i]));
  // Once it is live again there is nothing left to bring back.
  EXPECT_EQ(RestoreDeletedEntry(*third), RestoreOutcome::kChanged);
}

}  // namespace
}  // namespace quillory
