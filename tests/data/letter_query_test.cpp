// The initial-letter query, its counts text, and the small SQL dialect behind it.
#include <gtest/gtest.h>

#include <fstream>

#include "data/CodePage.h"
#include "data/Dataset.h"
#include "data/LetterQuery.h"
#include "data/LocalSql.h"
#include "support/Datasets.h"
#include "support/DbfBytes.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::ErrorOf;
using testing::TestEntry;

// A table of 152 entries: 7 under A, 3 under B, the rest spread over other letters and digits.
std::vector<TestEntry> Table152() {
  std::vector<TestEntry> entries;
  for (const char* n : {"Adams", "avery", "\xC1lvarez" /* Á */, "A", "Allen", "Arden", "Ash"}) {
    entries.push_back({n});
  }
  for (const char* n : {"Baker", "Brown", "bell"}) entries.push_back({n});
  entries.push_back({"3M Ltd"});
  entries.push_back({" Anna"});  // a leading blank is kept, so under no letter
  entries.push_back({""});
  entries.push_back({"\xE9mile"});  // é: under E
  while (entries.size() < 152) entries.push_back({"Mason"});
  return entries;
}

class LetterQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::MakeTempFolder();
    query_.SetDatabaseName(folder_);
    table_.SetDatabaseName(folder_);
    table_.SetTableName("VESK.DBF");
  }
  void StartUp() {
    testing::OpenQuery1(query_, folder_);
    testing::OpenTable1(table_, folder_);
  }
  std::vector<std::string> Names() { return testing::Name1s(query_); }

  std::string folder_;
  Query query_{"Query1"};
  Table table_{"Table1"};
};

TEST(LetterPattern, IsQuoteLetterPercentQuote) {
  EXPECT_EQ(LetterPattern('M'), "\"M%\"");
  EXPECT_EQ(LetterPattern('a'), "\"A%\"");
  EXPECT_EQ(kLetterQueryPrefix.size(), 36u);
}

TEST(CountsText, DecimalNumbersAroundAColon) {
  EXPECT_EQ(CountsText(7, 152), "7 : 152 Entries");
  EXPECT_EQ(CountsText(0, 0), "0 : 0 Entries");
  EXPECT_EQ(CountsText(-1, 1000000), "-1 : 1000000 Entries");
}

TEST_F(LetterQueryTest, CountsAtStartUpAndAfterLetterSwitches) {
  testing::WriteTestTable(folder_, Table152());
  StartUp();
  EXPECT_EQ(EntryCountsText(query_, table_), "152 : 152 Entries");
  SelectInitial(query_, LetterPattern('A'));
  EXPECT_EQ(query_.SqlText(), "select * from Vesk where Name1 like \"A%\"");
  EXPECT_EQ(query_.State(), DatasetState::kBrowse);
  EXPECT_EQ(query_.RecNo(), 0);
  // Case and Windows-1252 accents are ignored, in the match and in the name order; the single
  // letter matches with an empty rest and comes first.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Adams", "Allen", "\xC1lvarez", "Arden",
                                               "Ash", "avery"}));
  EXPECT_EQ(EntryCountsText(query_, table_), "7 : 152 Entries");
  SelectInitial(query_, LetterPattern('B'));
  EXPECT_EQ(EntryCountsText(query_, table_), "3 : 152 Entries");
  SelectInitial(query_, LetterPattern('A'));
  EXPECT_EQ(EntryCountsText(query_, table_), "7 : 152 Entries");
  SelectInitial(query_, LetterPattern('Q'));
  EXPECT_EQ(EntryCountsText(query_, table_), "0 : 152 Entries");
  EXPECT_EQ(query_.RecNo(), -1);
  SelectInitial(query_, LetterPattern('E'));
  EXPECT_EQ(Names(), std::vector<std::string>{"\xE9mile"});
  // Entries that begin with a digit, a blank or nothing are under no letter, yet counted.
  int listed = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    SelectInitial(query_, LetterPattern(letter));
    listed += query_.RecordCount();
  }
  EXPECT_EQ(listed, 149);
}

// Name order beyond the letters: the entries without a name by their Christian names, a group
// of a character by name, Christian names deciding between equal names and the record number
// between equal entries; an entry added or amended through a letter's rows takes its place
// there at once, and a refresh puts an amended one where its new name belongs.
TEST_F(LetterQueryTest, GroupsAndOwnChangesComeInNameOrder) {
  testing::WriteTestTable(folder_, {{"", "Zoe"},
                                    {"Mason", "bo"},
                                    {"", "\xC1" "da"},
                                    {"3M Ltd", ""},
                                    {"Mason", "Al"},
                                    {"", "anna"},
                                    {"3 Bears"},
                                    {"mason", "AL"},
                                    {"Moor"}});
  StartUp();
  auto rows = [&](const std::string& pattern) {
    SelectInitial(query_, pattern);
    std::vector<std::string> names;
    for (int row = 0; row < query_.RecordCount(); ++row) {
      names.push_back(query_.RowValue(row, 0) + "/" + query_.RowValue(row, 1));
    }
    return names;
  };
  using List = std::vector<std::string>;
  EXPECT_EQ(rows("\"\""), (List{"/\xC1" "da", "/anna", "/Zoe"}));
  EXPECT_EQ(rows("\"3%\""), (List{"3 Bears/", "3M Ltd/"}));
  EXPECT_EQ(rows(LetterPattern('M')), (List{"Mason/Al", "mason/AL", "Mason/bo", "Moor/"}));
  std::vector<long long> records;
  for (int row = 0; row < query_.RecordCount(); ++row) records.push_back(query_.RecordNumber(row));
  EXPECT_EQ(records, (std::vector<long long>{4, 7, 1, 8}));

  query_.Append();
  query_.FieldByName("NAME1").SetAsString("Marsh");
  query_.Post();
  EXPECT_EQ(query_.RecNo(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Marsh", "Mason", "mason", "Mason", "Moor"}));
  query_.MoveTo(4);
  query_.Edit();
  query_.FieldByName("NAME1").SetAsString("Maddox");
  query_.Post();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Marsh", "Mason", "mason", "Mason", "Maddox"}));
  query_.Refresh();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Maddox", "Marsh", "Mason", "mason", "Mason"}));
  EXPECT_EQ(query_.FieldByName("NAME1").AsString(), "Maddox");  // still the current record
}

// Which letter's tab lists a name, for every first byte that has one: both letter cases, and
// each accented letter of Windows-1252 under its base letter. The table is written out here by
// hand rather than taken from the code page's own tables.
TEST_F(LetterQueryTest, EveryLetterAndAccentedLetterIsListedUnderItsBaseLetter) {
  const std::vector<std::pair<char, std::string>> under = {
      {'A', "Aa\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xE0\xE1\xE2\xE3\xE4\xE5\xE6"},  // Æ æ too
      {'B', "Bb"},
      {'C', "Cc\xC7\xE7"},
      {'D', "Dd\xD0\xF0"},  // Ð ð
      {'E', "Ee\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB"},
      {'F', "Ff"},
      {'G', "Gg"},
      {'H', "Hh"},
      {'I', "Ii\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF"},
      {'J', "Jj"},
      {'K', "Kk"},
      {'L', "Ll"},
      {'M', "Mm"},
      {'N', "Nn\xD1\xF1"},
      {'O', "Oo\x8C\x9C\xD2\xD3\xD4\xD5\xD6\xD8\xF2\xF3\xF4\xF5\xF6\xF8"},  // Œ œ Ø ø
      {'P', "Pp"},
      {'Q', "Qq"},
      {'R', "Rr"},
      {'S', "Ss\x8A\x9A\xDF"},  // Š š ß
      {'T', "Tt"},
      {'U', "Uu\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC"},
      {'V', "Vv"},
      {'W', "Ww"},
      {'X', "Xx"},
      {'Y', "Yy\x9F\xDD\xFD\xFF"},  // Ÿ Ý ý ÿ
      {'Z', "Zz\x8E\x9E"},          // Ž ž
  };
  // First bytes under no letter: a blank, digits, signs, and letters without a base letter.
  const std::string none = " 09\xD7\xF7\xDE\xFE";  // × ÷ Þ þ
  std::vector<TestEntry> entries;
  for (const auto& [letter, bytes] : under) {
    for (char b : bytes) entries.push_back({b + std::string("name"), b + std::string("name")});
  }
  for (char b : none) entries.push_back({b + std::string("name"), b + std::string("name")});
  testing::WriteTestTable(folder_, entries);
  StartUp();
  for (const auto& [letter, bytes] : under) {
    SCOPED_TRACE(std::string("under ") + letter);
    std::vector<std::string> expected;
    for (char b : bytes) expected.push_back(b + std::string("name"));
    // NAME1 through the letter index, NAME2 through a scan of the file: the same rule.
    SelectInitial(query_, LetterPattern(letter));
    EXPECT_EQ(Names(), expected);
    query_.Close();
    testing::OpenQuery1(query_, folder_,
                        std::string("select * from vesk where name2 like \"") + letter + "%\"");
    EXPECT_EQ(Names(), expected);
  }
  EXPECT_EQ(table_.RecordCount(), static_cast<int>(entries.size()));
}

TEST_F(LetterQueryTest, EmptyTableCountsZeroForEveryLetter) {
  testing::WriteTestTable(folder_, {});
  StartUp();
  EXPECT_EQ(EntryCountsText(query_, table_), "0 : 0 Entries");
  SelectInitial(query_, LetterPattern('A'));
  EXPECT_EQ(EntryCountsText(query_, table_), "0 : 0 Entries");
}

TEST_F(LetterQueryTest, CountsOfAClosedDatasetFail) {
  testing::WriteTestTable(folder_, {{"Adams"}});
  StartUp();
  table_.Close();
  EXPECT_EQ(ErrorOf([&] { EntryCountsText(query_, table_); }),
            "Cannot perform this operation on a closed dataset");
}

TEST_F(LetterQueryTest, AFailedOpenLeavesTheQueryClosedWithTheNewText) {
  EXPECT_EQ(ErrorOf([&] { SelectInitial(query_, LetterPattern('C')); }),
            "Table 'Vesk' does not exist in folder " + folder_);
  EXPECT_FALSE(query_.Active());
  EXPECT_EQ(query_.SqlText(), std::string(kLetterQueryPrefix) + "\"C%\"");
}

TEST_F(LetterQueryTest, OwnChangesShowInTheCountsAtOnce) {
  testing::WriteTestTable(folder_, {{"Adams"}, {"Baker"}});
  StartUp();
  SelectInitial(query_, LetterPattern('A'));
  query_.Append();
  query_.FieldByName("NAME1").SetAsString("Archer");
  query_.Post();
  EXPECT_EQ(EntryCountsText(query_, table_), "2 : 3 Entries");
  query_.Edit();
  query_.FieldByName("NAME1").SetAsString("Bishop");
  query_.Post();
  query_.Refresh();
  EXPECT_EQ(EntryCountsText(query_, table_), "1 : 3 Entries");
  SelectInitial(query_, LetterPattern('B'));
  EXPECT_EQ(EntryCountsText(query_, table_), "2 : 3 Entries");
  query_.Delete();
  table_.Refresh();
  EXPECT_EQ(EntryCountsText(query_, table_), "1 : 2 Entries");
}

TEST_F(LetterQueryTest, TheDialectReadsEveryFormTheProgramMightSend) {
  // Gala is deleted: no form of the query may list it, whether the letter index or a scan of
  // the file answers.
  testing::DbfBytes t = testing::DbfBytes::Entries();
  t.Add({"Adams", "x"}).Add({"Gala", "xa"}, '*').Add({"Allen", "y"}).Add({"Baker", "x_1"});
  t.Add({"O'Neil"}).Add({"%Off", "z"}).Add({"_Under"}).Add({"\\Back"});
  t.WriteTo(folder_ + "VESK.DBF");
  struct Case {
    std::string sql;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"select * from vesk", {"%Off", "Adams", "Allen", "Baker", "O'Neil", "\\Back", "_Under"}},
      {"SELECT * FROM VESK WHERE NAME1 LIKE 'a%'", {"Adams", "Allen"}},
      {"Select  *\n from  Vesk.dbf\twhere name1 like \"%e%\" ;",
       {"Allen", "Baker", "O'Neil", "_Under"}},
      {"select * from vesk where Name1 like \"A_ams\"", {"Adams"}},
      {"select * from vesk where NAME1 like \"a%S\"", {"Adams"}},
      {"select * from vesk where name2 like 'x%'", {"Adams", "Baker"}},
      {"select * from vesk where name2 like 'x\\_%'", {}},
      // ESCAPE makes a wildcard (or the escape character itself) an ordinary character.
      {"select * from vesk where name2 like 'x\\_%' escape '\\'", {"Baker"}},
      {"select * from vesk where name1 like \"\\%%\" escape \"\\\"", {"%Off"}},
      {"select * from vesk where name1 like \"!_%\" ESCAPE \"!\"", {"_Under"}},
      {"select * from vesk where name1 like \"\\\\%\" escape \"\\\"", {"\\Back"}},
      {"select * from vesk where name1 like \"%!%%\" escape '!'", {"%Off"}},
      {"select * from vesk where name1 like 'O''%'", {"O'Neil"}},
      {"select * from vesk where name1 like \"%\"",
       {"%Off", "Adams", "Allen", "Baker", "O'Neil", "\\Back", "_Under"}},
      {"select * from vesk where name1 like \"\"", {}},
      {"select * from vesk where name1 like 'a'", {}},  // the whole value, not its first letter
      {"select * from vesk where name1 like 'b%r'", {"Baker"}},
      {"select * from vesk where name1 like '%a%'", {"Adams", "Allen", "Baker", "\\Back"}},
      {"select * from vesk where name1 like 'g%'", {}},
      {"select * from vesk where name1 like 'G_la'", {}},
      {"select * from vesk where name2 like '%a'", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    query_.ClearSql();
    query_.AddSql(c.sql);
    query_.Open();
    EXPECT_EQ(Names(), c.names);
    query_.Close();
  }
}

TEST_F(LetterQueryTest, AnythingElseFailsQuotingTheStatement) {
  testing::WriteTestTable(folder_, {{"Adams"}});
  std::ofstream(folder_ + "OTHER.DBF") << "";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"delete from vesk", "expected SELECT"},
      {"select name1 from vesk", "expected * after SELECT"},
      {"select * from", "expected a table name after FROM"},
      {"select * from ../vesk", "expected a table name after FROM"},
      {"select * from /etc/passwd", "expected a table name after FROM"},
      {"select * from sub/vesk", "expected a plain name, not '/'"},
      {"select * from vesk where name1 = 'A'", "expected LIKE"},
      {"select * from vesk where name1 like A%", "expected a quoted pattern after LIKE"},
      {"select * from vesk where name1 like 'A%", "the pattern has no closing quote"},
      {"select * from vesk where name1 like 'A%' or 1=1", "unexpected text after the pattern"},
      {"select * from vesk order by name1", "expected WHERE"},
      {"select * from vesk where name1 like 'A%' escape",
       "expected a quoted character after ESCAPE"},
      {"select * from vesk where name1 like 'A%' escape '!!'",
       "the ESCAPE string must be one character"},
      {"select * from vesk where name1 like 'A%' escape '%'",
       "% and _ cannot be the escape character"},
      {"select * from vesk where name1 like 'A!B%' escape '!'",
       "the escape character must be followed by %, _ or itself"},
      {"select * from vesk where name1 like 'A%!' escape '!'",
       "the escape character must be followed by %, _ or itself"},
      {"select * from vesk where name1 like '!%' escape '!' x",
       "unexpected text after the escape character"},
  };
  for (const auto& [sql, reason] : cases) {
    query_.ClearSql();
    query_.AddSql(sql);
    EXPECT_EQ(ErrorOf([&] { query_.Open(); }), "Invalid SQL statement: " + reason + ": " + sql);
    EXPECT_FALSE(query_.Active());
  }
  query_.ClearSql();
  query_.AddSql("select * from vesk where email like 'A%'");
  EXPECT_EQ(ErrorOf([&] { query_.Open(); }),
            "Invalid SQL statement: no field email in table vesk: "
            "select * from vesk where email like 'A%'");
  query_.ClearSql();
  query_.AddSql("select * from nosuch");
  EXPECT_EQ(ErrorOf([&] { query_.Open(); }), "Table 'nosuch' does not exist in folder " + folder_);
}

TEST(Like, MatchesWholeValuesWithPercentAndUnderscore) {
  auto fold = [](unsigned char c) { return FoldByte(c, true); };
  struct Case {
    const char* value;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"Adams", "A%", true},
      {"A", "A%", true},
      {"", "A%", false},
      {" Adams", "A%", false},
      {"adams", "A%", true},
      {"\xE9mile", "E%", true},
      {"\xC6sop", "A%", true},
      {"\x8Akoda", "S%", true},
      {"Zed", "A%", false},
      {"abc", "a_c", true},
      {"abbc", "a_c", false},
      {"abc", "%c", true},
      {"abcabd", "%ab_", true},
      {"aXbXc", "a%b%c", true},
      {"ab", "a%b%c", false},
      {"100%", "100%", true},
      {"", "", true},
      {"", "%", true},
      {"mississippi", "%iss%ppi", true},
      {"x", "_%_", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LikeMatches(c.value, c.pattern, fold), c.match) << c.value << " like " << c.pattern;
  }
}

TEST(CodePage, Windows1252AndUtf8BothWays) {
  const std::string cp = "Ren\xE9\x65 \x80 \x92 \xA3";  // Renée € ’ £
  const std::string utf8 = Cp1252ToUtf8(cp);
  EXPECT_EQ(utf8, "Ren\xC3\xA9\x65 \xE2\x82\xAC \xE2\x80\x99 \xC2\xA3");
  bool ok = false;
  EXPECT_EQ(Utf8ToCp1252(utf8, &ok), cp);
  EXPECT_TRUE(ok);
  for (const char* refused :
       {"\xE2\x82\xB9" /* ₹ */, "\xD0\x96" /* Ж */, "\xC3" /* cut */, "\xC0\xAF" /* overlong */,
        "\xF0\x9F\x98\x80" /* emoji */,
        // U+0080 and the five whose bytes Windows-1252 leaves undefined
        "\xC2\x80", "\xC2\x81", "\xC2\x8D", "\xC2\x8F", "\xC2\x90", "\xC2\x9D"}) {
    Utf8ToCp1252(refused, &ok);
    EXPECT_FALSE(ok) << refused;
  }
}

}  // namespace
}  // namespace quillory
