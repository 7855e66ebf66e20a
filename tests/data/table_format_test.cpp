// Reading table files as other programs write them, and refusing broken ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/DbfFormat.h"
#include "data/TableFile.h"
#include "support/Datasets.h"
#include "support/DbfBytes.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::DbfBytes;

using testing::FileBytes;

// Query1 and Table1 opened on folder/VESK.DBF, and the NAME1 of every row of Query1.
struct Opened : testing::ProgramDatasets {
  using ProgramDatasets::ProgramDatasets;
  std::vector<std::string> Names() { return testing::Name1s(query); }
};

// Building Opened is the whole attempt. It is a local of the lambda, so nothing of it is still
// open when the caller goes on to compare the file's bytes.
std::string OpenError(const std::string& folder) {
  return testing::ErrorOf([&] { Opened opened(folder); });
}

TEST(TableFormat, ReadsTheVersionsOfDbaseAndFoxPro) {
  for (std::uint8_t version : {0x03, 0x04, 0x30, 0x83, 0x8B, 0xF5}) {
    // The cast makes the trace print a number; a std::uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(version));
    const std::string folder = testing::MakeTempFolder();
    DbfBytes t = DbfBytes::Entries();
    t.version = version;
    // The extra bytes push the first record from offset 385 to 385 + 263 = 648, so this version
    // also depends on the reader going by the stated header length.
    if (version == 0x30) t.extra_header_bytes = 263;  // Visual FoxPro's backlink area
    t.Add({"Adams", "John"}).Add({"Jones"});
    t.WriteTo(folder + "VESK.DBF");
    Opened opened(folder);
    EXPECT_EQ(opened.Names(), (std::vector<std::string>{"Adams", "Jones"}));
    // Opening leaves the query on its first row, so this is the NAME2 that belongs to Adams.
    EXPECT_EQ(opened.query.FieldByName("NAME2").AsString(), "John");
  }
}

TEST(TableFormat, RefusesAFileThatIsNoTable) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes t = DbfBytes::Entries();
  // Nothing but the version byte is unusual here, so the refusal can come from nothing else. The
  // message differs from the "is damaged" one that files with a known version byte but a broken
  // layout get.
  t.version = 0x7B;
  t.WriteTo(folder + "VESK.DBF");
  EXPECT_EQ(OpenError(folder),
            "Table " + folder + "VESK.DBF is not a dBase table (version byte 0x7B)");
}

TEST(TableFormat, LowerCaseNamesExtraFieldsAndAnyFieldOrder) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes t;
  // The order is shuffled on purpose: name2 stands before Name1 and notes3 comes second. A reader
  // that went by position instead of by name would return "John" for NAME1.
  t.columns = {{"extra", 'C', 5},  {"notes3", 'C', 100},  {"name2", 'C', 50},
               {"Name1", 'C', 50}, {"street", 'C', 100},  {"area", 'C', 50},
               {"town", 'C', 50},  {"postcode", 'C', 10}, {"phone", 'C', 15},
               {"fax", 'C', 15},   {"notes1", 'C', 100},  {"notes2", 'C', 100}};
  // The values follow the order of the columns above, not that of the program's own fields.
  t.Add({"x", "n3", "John", "Smith", "1 Road", "Area", "Town", "AB1", "0123", "0456", "n1", "n2"});
  t.WriteTo(folder + "vesk.dbf");  // the file name in lower case too
  Opened opened(folder);
  EXPECT_EQ(opened.query.FieldByName("NAME1").AsString(), "Smith");
  EXPECT_EQ(opened.query.FieldByName("Notes3").AsString(), "n3");
  EXPECT_EQ(opened.query.FieldCount(), 11);  // the extra field is left out
  // FindField answers a missing name with a null pointer, which is how the test can ask for a
  // field that must not be there.
  EXPECT_EQ(opened.query.FindField("EXTRA"), nullptr);
  EXPECT_EQ(opened.table.FieldCount(), 12);  // the table takes every field
  EXPECT_EQ(opened.table.FieldByName("extra").AsString(), "x");
}

TEST(TableFormat, ValuesKeepLeadingBlanksAndLoseTrailingBlanksAndNulPadding) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes t = DbfBytes::Entries();
  t.Add({"  Leading", "Trailing   "});
  t.WriteTo(folder + "VESK.DBF");
  DbfBytes nul = DbfBytes::Entries();
  // The unused rest of each value is filled with NUL bytes instead of blanks, as some writers do.
  nul.pad = '\0';
  nul.Add({"Nul", "Padded"});
  const std::string other = testing::MakeTempFolder();
  nul.WriteTo(other + "VESK.DBF");

  Opened a(folder);
  EXPECT_EQ(a.query.FieldByName("NAME1").AsString(), "  Leading");
  EXPECT_EQ(a.query.FieldByName("NAME2").AsString(), "Trailing");
  // No value was given for STREET, so its 100 bytes are padding alone and must come out as an
  // empty text.
  EXPECT_EQ(a.query.FieldByName("STREET").AsString(), "");
  Opened b(other);
  EXPECT_EQ(b.query.FieldByName("NAME2").AsString(), "Padded");
}

TEST(TableFormat, DeletedRecordsAreNeitherShownNorCounted) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes t = DbfBytes::Entries();
  // The second argument is the flag byte in front of the record; '*' marks it deleted. The deleted
  // record lies between two live ones, so the reader has to step over it and go on.
  t.Add({"Alive"}).Add({"Gone"}, '*').Add({"Also alive"});
  t.WriteTo(folder + "VESK.DBF");
  Opened opened(folder);
  EXPECT_EQ(opened.Names(), (std::vector<std::string>{"Alive", "Also alive"}));
  EXPECT_EQ(opened.table.RecordCount(), 2);
}

TEST(TableFormat, EndMarkerIsOptionalAndBytesAfterTheLastRecordAreIgnored) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes t = DbfBytes::Entries();
  t.end_marker = false;
  t.Add({"One"});
  t.WriteTo(folder + "VESK.DBF");
  // The first half: a file that ends right after its last record, with no 0x1A, still gives that
  // record.
  EXPECT_EQ(Opened(folder).Names(), std::vector<std::string>{"One"});

  // A third record that the header does not count (an append that never finished), then junk.
  const std::string junk = testing::MakeTempFolder();
  DbfBytes u = DbfBytes::Entries();
  u.Add({"One"}).Add({"Two"}).Add({"Orphan"});
  // Set by hand, the count overrides the three records that were added. The reader must stop after
  // 385 + 2 * 641 = 1667 bytes, where Orphan begins.
  u.record_count = 2;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the table is opened.
  std::ofstream(junk + "VESK.DBF", std::ios::binary) << u.Bytes() << "garbage\x1A\x1A";
  Opened opened(junk);
  EXPECT_EQ(opened.Names(), (std::vector<std::string>{"One", "Two"}));
}

TEST(TableFormat, RecordsStartAtTheHeaderLength) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes t = DbfBytes::Entries();
  // The first record now starts at 385 + 7 = 392. Reading on straight after the 0x0D would take
  // these seven bytes for the start of a record.
  t.extra_header_bytes = 7;  // room some writers leave after the 0x0D
  t.Add({"Smith"});
  t.WriteTo(folder + "VESK.DBF");
  EXPECT_EQ(Opened(folder).Names(), std::vector<std::string>{"Smith"});
}

TEST(TableFormat, AcceptsAHeaderWithoutTerminatorThatEndsAfterItsDescriptors) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes t = DbfBytes::Entries();
  // Without the 0x0D the header is 32 + 11 * 32 = 384 bytes, which the descriptors fill exactly.
  // That exact fit is what makes it acceptable; the last case of
  // BrokenFilesAreRefusedAndNeverWritten has bytes left over and is refused.
  t.terminator = false;
  t.Add({"Smith"});
  t.WriteTo(folder + "VESK.DBF");
  EXPECT_EQ(Opened(folder).Names(), std::vector<std::string>{"Smith"});
}

// The header and nothing else: no record and no 0x1A, the file exactly the header's length.
TEST(TableFormat, AHeaderOnlyTableWithoutEndMarkerOpens) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes t = DbfBytes::Entries();
  t.end_marker = false;
  t.WriteTo(folder + "VESK.DBF");
  // 32 + 11 * 32 + 1 for the 0x0D. This is an ASSERT because the rest proves nothing if the file
  // holds even one byte more.
  ASSERT_EQ(FileBytes(folder + "VESK.DBF").size(), 385u);
  Opened opened(folder);
  EXPECT_EQ(opened.query.RecordCount(), 0);
  opened.Add("First");  // and takes an append
  // The first Opened is still alive here, so the new row must already be in the file and not just
  // in the first one's memory.
  EXPECT_EQ(Opened(folder).Names(), std::vector<std::string>{"First"});
}

TEST(TableFormat, EmptyTableOpens) {
  const std::string folder = testing::MakeTempFolder();
  DbfBytes::Entries().WriteTo(folder + "VESK.DBF");
  Opened opened(folder);
  EXPECT_EQ(opened.query.RecordCount(), 0);
  EXPECT_EQ(opened.table.RecordCount(), 0);
  // With no row to stand on the position is -1, yet the fields still exist and read as empty.
  EXPECT_EQ(opened.query.RecNo(), -1);
  EXPECT_EQ(opened.query.FieldByName("NAME1").AsString(), "");
}

// Each broken file is refused on opening with the file's name and its fault, and left as it was.
TEST(TableFormat, BrokenFilesAreRefusedAndNeverWritten) {
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"header length shorter than its field list",
       [] {
         DbfBytes t = DbfBytes::Entries();
         // Room for five descriptors and the terminator, 193 bytes, while the file carries eleven.
         t.header_length = 32 + 32 * 5 + 1;
         return t.Add({"A"}).Bytes();
       },
       "the header length 193 is shorter than its field list (385 bytes)"},
      {"header length below the minimum",
       [] {
         DbfBytes t = DbfBytes::Entries();
         t.header_length = 20;
         return t.Bytes();
       },
       "the header length 20 is too small"},
      {"header length of the prefix alone, no room for the terminator",
       [] {
         DbfBytes t;
         // No columns are set, so the prefix is all the header there is; the least length accepted
         // as a header is 33, as the next case shows.
         t.header_length = 32;
         return t.Bytes();
       },
       "the header length 32 is too small"},
      {"header length 33, the least there is: the terminator and no field",
       [] {
         DbfBytes t;
         // A record of the flag byte alone agrees with an empty field list, so the record length
         // check cannot be what refuses this file.
         t.record_length = 1;
         return t.Bytes();
       },
       "the table has no fields"},
      {"terminator exactly at the stated header length (one byte short)",
       [] {
         DbfBytes t = DbfBytes::Entries();
         t.header_length = 32 + 32 * 11;  // every value would be read one byte early
         return t.Add({"Adams", "", "", "", "Leeds"}).Bytes();
       },
       "the header length 384 is shorter than its field list (385 bytes)"},
      {"record length unequal to the widths plus one",
       [] {
         DbfBytes t = DbfBytes::Entries();
         // The field widths add up to 640; the flag byte in front of each record makes it 641.
         t.record_length = 640;
         return t.Add({"A"}).Bytes();
       },
       "the record length 640 does not match its fields (641 bytes)"},
      {"record count larger than the file holds",
       [] {
         DbfBytes t = DbfBytes::Entries();
         t.Add({"A"}).Add({"B"});
         // The file is 385 + 2 * 641 + 1 = 1668 bytes, and (1668 - 385) / 641 gives 2 whole
         // records.
         t.record_count = 5;
         return t.Bytes();
       },
       "the header counts 5 records but the file holds only 2"},
      {"file cut inside a record",
       [] {
         DbfBytes t = DbfBytes::Entries();
         std::string b = t.Add({"A"}).Add({"B"}).Bytes();
         // 1668 - 100 leaves 1568 bytes, and (1568 - 385) / 641 gives 1 whole record; the
         // remainder is not counted.
         return b.substr(0, b.size() - 100);
       },
       "the header counts 2 records but the file holds only 1"},
      {"file cut inside the field descriptors",
       [] { return DbfBytes::Entries().Bytes().substr(0, 32 + 32 * 4 + 10); },
       "the file (170 bytes) is shorter than its header (385 bytes)"},
      {"field descriptor cut off with a header length that fits the file",
       [] {
         DbfBytes t = DbfBytes::Entries();
         // The header length is set to 170, the size the file is cut to, so the check of the
         // file's size against its header passes. What remains is four descriptors and 10 bytes of
         // a fifth.
         t.header_length = 32 + 32 * 4 + 10;
         return t.Bytes().substr(0, 32 + 32 * 4 + 10);
       },
       "a field descriptor is cut off"},
      {"no field list end marker",
       [] {
         DbfBytes t = DbfBytes::Entries();
         t.terminator = false;
         // Four bytes are left between the eleventh descriptor and the stated end of the header,
         // and no 0x0D is found there.
         t.header_length = 32 + 32 * 11 + 4;
         return t.Add({"A"}).Bytes();
       },
       "the field list has no end marker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = testing::MakeTempFolder();
    const std::string path = folder + "VESK.DBF";
    // The bytes are kept so that the file can be compared with them after the refusal: opening
    // must not repair, truncate or restamp it.
    const std::string bytes = c.bytes();
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(OpenError(folder), "Table " + path + " is damaged: " + c.fault);
    EXPECT_EQ(FileBytes(path), bytes);
  }
}

TEST(TableFormat, TooShortFileIsNoTable) {
  const std::string folder = testing::MakeTempFolder();
  // The first byte is a valid version, so it is the length that has to be reported.
  std::ofstream(folder + "VESK.DBF", std::ios::binary) << "\x03\x7E";
  EXPECT_EQ(OpenError(folder),
            "Table " + folder + "VESK.DBF is not a dBase table: the file is too short (2 bytes)");
}

TEST(TableFormat, CodePageFollowsTheLanguageDriverByte) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0x03, "windows-1252"}, {0x57, "windows-1252"}, {0x58, "windows-1252"},
      {0x59, "windows-1252"}, {0x00, "windows-1252"}, {0x7F, "windows-1252"},
      {0x01, "IBM437"},       {0x02, "IBM850"},       {0x64, "IBM852"},
      {0xC8, "windows-1250"}, {0xC9, "windows-1251"}};
  // No .cpg file lies beside these tables, so the language driver byte decides alone. It is held
  // as an int so that the trace prints it as a number.
  for (const auto& [ldid, name] : cases) {
    SCOPED_TRACE(ldid);
    const std::string folder = testing::MakeTempFolder();
    DbfBytes t = DbfBytes::Entries();
    t.language_driver = static_cast<std::uint8_t>(ldid);
    t.WriteTo(folder + "VESK.DBF");
    EXPECT_EQ(Opened(folder).query.CodePage(), name);
  }
}

TEST(TableFile, CreatesTheTableAsPeersReadItBest) {
  const std::string folder = testing::MakeTempFolder();
  CreateEntryTable(folder);
  const std::string b = FileBytes(folder + "VESK.DBF");
  ASSERT_EQ(b.size(), 386u);  // 32 + 11 * 32 + 0x0D, then 0x1A
  EXPECT_EQ(b[0], '\x03');
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The cast matters because char may be signed: from 2028 on the year byte is above 127 and would
  // compare as negative.
  EXPECT_EQ(static_cast<unsigned char>(b[1]), local.tm_year);  // years since 1900
  EXPECT_EQ(b.substr(4, 4), std::string(4, '\0'));
  // Lengths are stored low byte first: 385 is 0x81 0x01, that is 129 + 256.
  EXPECT_EQ(static_cast<unsigned char>(b[8]) | (static_cast<unsigned char>(b[9]) << 8), 385);
  EXPECT_EQ(static_cast<unsigned char>(b[10]) | (static_cast<unsigned char>(b[11]) << 8), 641);
  // The language driver byte; 0x03 is read back as windows-1252, as
  // CodePageFollowsTheLanguageDriverByte checks.
  EXPECT_EQ(b[29], '\x03');
  // STREET: third descriptor, after NAME1 and NAME2 (offset 1 + 50 + 50).
  const std::string street = b.substr(32 + 64, 32);
  // The length is given so that the NUL after the name is compared too; without it the literal
  // would end at the T.
  EXPECT_EQ(street.substr(0, 7), std::string("STREET\0", 7));
  EXPECT_EQ(street[11], 'C');
  // Where the field starts within a record: 1 for the flag byte plus 50 for each of the two names.
  EXPECT_EQ(static_cast<unsigned char>(street[12]), 101);
  EXPECT_EQ(static_cast<unsigned char>(street[16]), 100);
  EXPECT_EQ(street[17], '\0');
  EXPECT_EQ(b[384], '\x0D');
  EXPECT_EQ(b[385], '\x1A');
}

TEST(TableFile, CreateRefusesAnExistingTableInAnyLetterCase) {
  const std::string folder = testing::MakeTempFolder();
  // Where file names are case-sensitive, creating VESK.DBF would succeed beside this file and
  // leave the folder with two tables of the same name.
  std::ofstream(folder + "Vesk.dbf") << "keep me";
  EXPECT_EQ(testing::ErrorOf([&] { CreateEntryTable(folder); }),
            "A table " + folder + "VESK.DBF already exists");
  EXPECT_EQ(FileBytes(folder + "Vesk.dbf"), "keep me");
}

TEST(TableFile, FindsTableFilesIgnoringLetterCaseButNeverOutsideTheFolder) {
  const std::string folder = testing::MakeTempFolder();
  std::ofstream(folder + "vesk.dbf") << "x";
  mkdir((folder + "sub").c_str(), 0755);
  std::ofstream(folder + "sub/OTHER.DBF") << "x";
  // The result carries the name as it is on disk, not as it was asked for, so it can be opened as
  // it stands.
  EXPECT_EQ(FindTableFile(folder, "VESK.DBF"), folder + "vesk.dbf");
  EXPECT_EQ(FindTableFile(folder, "Vesk"), folder + "vesk.dbf");
  // A folder given without its final slash must lead to the same path, with the slash put in.
  const std::string no_slash = folder.substr(0, folder.size() - 1);
  EXPECT_EQ(FindTableFile(no_slash, "vesk"), folder + "vesk.dbf");
  // sub/OTHER.DBF does exist, so "sub/OTHER" fails because it names a path, and "other" because
  // subfolders are not searched. An empty result means not found.
  for (const char* bad : {"sub/OTHER", "../vesk", "..", ".", "", "other"}) {
    EXPECT_EQ(FindTableFile(folder, bad), "") << bad;
  }
}

TEST(TableFile, AppendedEntriesReadBackInOrderWithTextCutToTheWidth) {
  const std::string folder = testing::MakeTempFolder();
  testing::TestEntry long_one;
  long_one.name1 = std::string(60, 'x');
  long_one.postcode = "AB1 2CD EFGH";
  // The last field of the record, set to show that cutting the longer values before it does not
  // shift what follows.
  long_one.notes3 = "last";
  testing::WriteTestTable(folder, {{"Smith", "John"}, long_one, {"Smith", "John"}});
  const auto entries = testing::ReadTestTable(folder);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name1, "Smith");
  EXPECT_EQ(entries[1].name1, std::string(50, 'x'));
  EXPECT_EQ(entries[1].postcode, "AB1 2CD EF");
  EXPECT_EQ(entries[1].notes3, "last");
  EXPECT_EQ(entries[2].name2, "John");  // equal entries are both kept
  const std::string b = FileBytes(folder + "VESK.DBF");
  // Header, three records and the one 0x1A, 2309 bytes: appending must replace the old end marker
  // and not leave it between records.
  EXPECT_EQ(b.size(), 385u + 3 * 641 + 1);
  EXPECT_EQ(b.back(), '\x1A');
  EXPECT_EQ(b[4], 3);
}

TEST(TableFile, AFailingBatchAppendsNothing) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Keep"}});
  int calls = 0;
  EXPECT_EQ(testing::ErrorOf([&] {
              AppendEntries(folder, [&](std::array<std::string, 11>& values) {
                // Returning true hands over a row and asks for the next. Two rows have been
                // accepted when the third call throws, and neither may be left in the table.
                if (++calls == 3) throw AppError("row 3: bad");
                values[0] = "New";
                return true;
              });
            }),
            "row 3: bad");
  // Read afresh from the file, so rows written before the failure would show up here.
  const auto entries = testing::ReadTestTable(folder);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name1, "Keep");
}

}  // namespace
}  // namespace quillory
