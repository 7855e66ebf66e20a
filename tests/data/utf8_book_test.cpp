// Books in UTF-8: how they are made and recognised (.cpg beside the table, language driver), that
// widths stay bytes and no stored value ends in half a character, the letters and groups names
// of every script fall under, and LIKE and Find ignoring case and accents in every script.
#include <gtest/gtest.h>

#include <fstream>

#include "data/BrowseGroup.h"
#include "data/CodePage.h"
#include "data/Dataset.h"
#include "data/EntrySearch.h"
#include "data/LetterQuery.h"
#include "data/TableFile.h"
#include "data/TextFold.h"
#include "support/Datasets.h"
#include "support/DbfBytes.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::FileBytes;
using testing::TestEntry;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string CodePageOpened(const std::string& folder) {
  testing::ProgramDatasets opened(folder);
  EXPECT_EQ(opened.query.CodePage(), opened.table.CodePage());
  return opened.query.CodePage();
}

TEST(Utf8Book, IsTheDefaultTableWithLanguageDriverNoneAndACpgBesideIt) {
  const std::string western = testing::MakeTempFolder();
  const std::string every = testing::MakeTempFolder();
  CreateEntryTable(western);
  CreateEntryTable(every, "UTF-8");
  std::string expected = FileBytes(western + "VESK.DBF");
  ASSERT_EQ(expected.size(), 386u);
  expected[29] = '\0';  // the only byte that differs: no language driver names UTF-8
  EXPECT_EQ(FileBytes(every + "VESK.DBF"), expected);
  EXPECT_EQ(FileBytes(every + "VESK.CPG"), "UTF-8");
  EXPECT_EQ(FileBytes(western + "VESK.CPG"), "");  // the default book has none
  EXPECT_EQ(CodePageOpened(western), "windows-1252");
  EXPECT_EQ(CodePageOpened(every), "UTF-8");
  EXPECT_EQ(testing::ErrorOf([&] {
              CreateEntryTable(testing::MakeTempFolder(), "IBM850");
            }).find("is neither windows-1252 nor UTF-8") != std::string::npos,
            true);
}

TEST(Utf8Book, AStrayCpgWithoutItsTableCannotDecideTheNewTablesCodePage) {
  const std::string western = testing::MakeTempFolder();
  WriteFile(western + "vesk.cpg", "UTF-8");
  CreateEntryTable(western);
  EXPECT_EQ(FindTableFile(western, "VESK.CPG"), "");
  EXPECT_EQ(CodePageOpened(western), "windows-1252");

  const std::string every = testing::MakeTempFolder();
  WriteFile(every + "vesk.cpg", "1252");
  CreateEntryTable(every, "UTF-8");
  EXPECT_EQ(FindTableFile(every, "VESK.CPG"), every + "VESK.CPG");
  EXPECT_EQ(FileBytes(every + "VESK.CPG"), "UTF-8");
  EXPECT_EQ(CodePageOpened(every), "UTF-8");
}

// What a .cpg says wins over the language driver; without one the language driver decides.
TEST(Utf8Book, OpeningTakesTheCodePageFromTheCpgElseTheLanguageDriver) {
  struct Case {
    const char* file;  // the .cpg's name, or "" for none
    std::string text;
    std::uint8_t language_driver;
    const char* code_page;
  };
  const Case cases[] = {
      {"", "", 0x03, "windows-1252"},
      {"", "", 0x00, "windows-1252"},
      {"", "", 0xC9, "windows-1251"},
      {"VESK.CPG", "UTF-8", 0x00, "UTF-8"},
      {"vesk.cpg", "utf8\r\n", 0x03, "UTF-8"},  // disagrees with the byte: the .cpg wins
      {"Vesk.Cpg",
       "\xEF\xBB\xBF"
       "65001",
       0x57, "UTF-8"},
      {"VESK.CPG", "1252", 0x00, "windows-1252"},
      {"VESK.CPG", "ANSI 1251\n", 0x03, "windows-1251"},
      {"VESK.CPG", "CP850", 0x03, "IBM850"},
      {"VESK.CPG", " windows-1250 ", 0x03, "windows-1250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.text);
    const std::string folder = testing::MakeTempFolder();
    testing::DbfBytes t = testing::DbfBytes::Entries();
    t.language_driver = c.language_driver;
    t.WriteTo(folder + "VESK.DBF");
    if (*c.file) WriteFile(folder + c.file, c.text);
    EXPECT_EQ(CodePageOpened(folder), c.code_page);
  }
}

TEST(Utf8Book, ACpgNamingACodePageWeCannotHoldTextInRefusesToOpen) {
  const std::string folder = testing::MakeTempFolder();
  CreateEntryTable(folder);
  WriteFile(folder + "VESK.CPG", "ISO-8859-7\n");
  const std::string error = testing::ErrorOf([&] { testing::ProgramDatasets opened(folder); });
  EXPECT_EQ(error, "Table " + folder + "VESK.DBF cannot be opened: its code page file " + folder +
                       "VESK.CPG names \"ISO-8859-7\", a code page Quillory cannot keep text in");
}

// Widths are bytes: a value is cut to the width, back to the start of a character it would
// split, whichever way it is written.
TEST(Utf8Book, WidthsAreBytesAndNoValueEndsInHalfACharacter) {
  struct Case {
    std::string text;
    std::size_t width;
    std::size_t cut;
  };
  const Case cuts[] = {
      {"abc", 2, 2},
      {"\xCE\xB1\xCE\xB2", 3, 2},  // αβ
      {"\xCE\xB1\xCE\xB2", 4, 4},
      {"a\xE7\x8E\x8B", 3, 1},  // a王
      {"\xF0\x9F\x98\x80x", 3, 0},
      {"\xF0\x9F\x98\x80x", 4, 4},
  };
  for (const Case& c : cuts) EXPECT_EQ(CharacterCut(c.text, c.width, "UTF-8"), c.cut) << c.text;
  EXPECT_EQ(CharacterCut("\xCE\xB1\xCE\xB2", 3, "windows-1252"), 3u);

  std::string greek, chinese;
  for (int i = 0; i < 26; ++i) greek += "\xCF\x89";        // ω, 2 bytes
  for (int i = 0; i < 17; ++i) chinese += "\xE7\x8E\x8B";  // 王, 3 bytes
  const std::string folder = testing::MakeTempFolder();
  CreateEntryTable(folder, "UTF-8");
  {
    testing::ProgramDatasets opened(folder);
    opened.query.Append();
    opened.query.FieldByName("NAME1").SetAsString(greek);
    opened.query.FieldByName("NAME2").SetAsString(chinese);
    opened.query.Post();
  }
  AppendEntries(folder, [n = 0, &greek](std::array<std::string, 11>& values) mutable {
    values[0] = "x" + greek;  // 53 bytes: the last ω would lie across the width
    return n++ == 0;
  });
  const std::vector<TestEntry> read = testing::ReadTestTable(folder);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name1, greek.substr(0, 50));    // 25 Greek letters
  EXPECT_EQ(read[0].name2, chinese.substr(0, 48));  // 16 Chinese letters
  EXPECT_EQ(read[1].name1, "x" + greek.substr(0, 48));
  EXPECT_TRUE(IsValidUtf8(read[1].name1));
}

// Latin letters with accents, strokes and ligatures of every European language fall under
// their base letter; other scripts under no letter, as a group of their folded first letter.
TEST(Utf8Book, NamesFallUnderTheBaseLetterOrAGroupOfTheirFirstLetter) {
  struct Case {
    const char* name1;
    BrowseGroup::Kind kind;
    const char* character;
  };
  using K = BrowseGroup::Kind;
  const Case cases[] = {
      {"\xC3\xA9lise", K::kLetter, "E"},       // élise
      {"\xC5\x81ukasz", K::kLetter, "L"},      // Łukasz
      {"\xC3\xB8stergaard", K::kLetter, "O"},  // østergaard
      {"\xC4\xB0nce", K::kLetter, "I"},        // İnce
      {"\xC5\x9E"
       "ahin",
       K::kLetter, "S"},                          // Şahin
      {"\xC4\x90\xE1\xBB\x97", K::kLetter, "D"},  // Đỗ
      {"\xC3\x86lfric", K::kLetter, "A"},         // Ælfric, as in a Windows-1252 book
      {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", K::kCharacter, "\xCE\xA3"},  // σοφία: Σ
      {"\xCE\x86\xCE\xBD\xCE\xBD\xCE\xB1", K::kCharacter, "\xCE\x91"},          // Άννα: Α
      {"\xD0\xB9\xD0\xBE", K::kCharacter, "\xD0\x98"},                          // йо: И
      {"\xE7\x8E\x8B", K::kCharacter, "\xE7\x8E\x8B"},                          // 王
      {"7 Dwarfs", K::kCharacter, "7"},
      {"", K::kNoName, ""},
  };
  for (const Case& c : cases) {
    const BrowseGroup group = GroupOfName1(c.name1, "UTF-8");
    EXPECT_EQ(group.kind, c.kind) << c.name1;
    EXPECT_EQ(group.character, c.character) << c.name1;
  }
  // The same name in a Windows-1252 book keeps its letter there.
  EXPECT_EQ(GroupOfName1("\xE9lise", "windows-1252").character, "E");
}

// The tabs' query and a group's pattern list exactly the names of that letter or group.
TEST(Utf8Book, LetterQueriesAndGroupPatternsListTheirNames) {
  const std::string folder = testing::MakeTempFolder();
  const char* names[] = {
      "\xC3\x89mile",  // Émile
      "Evans",
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA",                                                         // Łódź
      "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",                          // σοφία
      "\xCE\xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82",  // Σωκράτης
      "\xCF\x82x",                                 // a name that begins with ς
      "\xD0\xA3\xD1\x82\xD0\xBA\xD0\xB8\xD0\xBD",  // Уткин: У shares Σ's key
      "\xE7\x8E\x8B"};                             // 王
  std::vector<TestEntry> entries;
  for (const char* name : names) entries.push_back(TestEntry{name});
  testing::WriteTestTable(folder, entries, "UTF-8");
  testing::ProgramDatasets opened(folder);
  auto listed = [&](const std::string& pattern) {
    SelectInitial(opened.query, pattern);
    return testing::Name1s(opened.query);
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(listed(LetterPattern('E')), (Names{names[0], names[1]}));
  EXPECT_EQ(listed(LetterPattern('L')), (Names{names[2]}));
  EXPECT_EQ(listed(GroupPattern(GroupOfName1(names[3], "UTF-8"))),
            (Names{names[5], names[3], names[4]}));  // in name order: ΣX, ΣΟΦΙΑ, ΣΩΚΡΑΤΗΣ
  EXPECT_EQ(listed(GroupPattern(GroupOfName1(names[7], "UTF-8"))), (Names{names[7]}));
  EXPECT_EQ(listed("\"_\xCF\x89%\""), (Names{names[4]}));  // _ is one character, not one byte
}

// Find matches a text anywhere in an entry ignoring case and accents in every script, the same
// as comparing the folds of both; a fold never makes two different letters alike.
TEST(Utf8Book, FindIgnoresCaseAndAccentsInEveryScript) {
  const std::vector<TestEntry> entries = {
      {"\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF"
       "\xCF\x82",
       "", "", "", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},  // Παπαδόπουλος, Αθήνα
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2",
       "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80"},  // Иванов Пётр
      {"\xC5\x81ukasiewicz", "", "", "",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA"},                                 // Łukasiewicz, Łódź
      {"\xE7\x8E\x8B", "\xE5\xB0\x8F\xE6\x98\x8E"},  // 王 小明
      {"Nguy\xE1\xBB\x85n", "V\xC4\x83n"},           // Nguyễn Văn
      {"Smith", "", "", "", "Lodz Street"},
  };
  struct Case {
    const char* text;
    std::vector<std::uint32_t> found;
  };
  const Case cases[] = {
      {"\xCF\x80\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCE\xBF\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF"
       "\xCF\x83",
       {0}},  // παπαδοπουλοσ: σ for ς, no accent
      {"\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91", {0}},  // ΑΘΗΝΑ
      {"\xD0\xBF\xD0\xB5\xD1\x82\xD1\x80", {1}},          // петр for Пётр
      {"\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", {1}},          // ИВАН
      {"lodz", {2, 5}},
      {"LUKASIEWICZ", {2}},
      {"\xE5\xB0\x8F\xE6\x98\x8E", {3}},  // 小明
      {"nguyen van", {}},                 // two fields: never across them
      {"NGUYEN", {4}},
      {"van", {4}},
      {"\xCE\xB2", {}},   // β is in no entry
      {"\xD0\xB9", {1}},  // й: its breve is an accent like any other, so Иванов
  };
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, entries, "UTF-8");
  const std::string path = FindTableFile(folder, "VESK.DBF");
  for (const Case& c : cases) {
    EXPECT_EQ(FindEntries(path, c.text), c.found) << c.text;
  }
  // The same answer as comparing folds, for every two-character piece of every value.
  const TextFold fold("UTF-8");
  for (const TestEntry& e : entries) {
    for (const std::string& value : {e.name1, e.name2, e.town}) {
      for (std::size_t at = 0; at < value.size();) {
        const std::size_t start = at;
        DecodeUtf8(value, at);
        std::size_t end = at;
        if (end < value.size()) DecodeUtf8(value, end);
        const std::string piece = value.substr(start, end - start);
        std::vector<std::uint32_t> expected;
        for (std::uint32_t n = 0; n < entries.size(); ++n) {
          for (const std::string& v : {entries[n].name1, entries[n].name2, entries[n].town}) {
            if (fold.Fold(v).find(fold.Fold(piece)) != std::string::npos) {
              expected.push_back(n);
              break;
            }
          }
        }
        EXPECT_EQ(FindEntries(path, piece), expected) << piece;
      }
    }
  }
}

TEST(Utf8Book, FoldingMatchesLettersOfOneBaseAndCaseOnly) {
  const TextFold fold("UTF-8");
  struct Case {
    const char* a;
    const char* b;
    bool alike;
  };
  const Case cases[] = {
      {"\xCE\xA3", "\xCF\x83", true}, {"\xCE\xA3", "\xCF\x82", true},      // Σ σ ς
      {"\xCE\x86", "\xCE\xB1", true}, {"\xE1\xBC\x80", "\xCE\x91", true},  // Ά α, ἀ Α
      {"\xC5\x81", "l", true},        {"\xC3\x9F", "S", true},   // Ł l, ß as in Windows-1252
      {"\xE1\xBB\x87", "E", true},    {"\xC4\xB1", "I", true},   // ệ E, ı I
      {"\xD1\x91", "\xD0\x95", true}, {"\xCE\xB1", "a", false},  // ё Е; Greek α is no Latin a
      {"\xD0\xB0", "a", false},       {"\xE7\x8E\x8B", "\xE7\x8E\x8C", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold.Fold(c.a) == fold.Fold(c.b), c.alike) << c.a << " " << c.b;
  }
  // A stray byte another program left stands for itself and is kept.
  EXPECT_EQ(fold.Fold("a\xFF"
                      "b"),
            "A\xFF"
            "B");
  EXPECT_TRUE(fold.Like("\xCE\xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82",
                        "\xCF\x83%\xCE\xB1_\xCE\x97\xCE\xA3"));  // σ%α_ΗΣ
  EXPECT_FALSE(fold.Like("\xCE\xB1\xCE\xB2", "__\x5F"));
}

}  // namespace
}  // namespace quillory
