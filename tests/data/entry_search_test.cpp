// The search over all eleven fields: what matches, what never does, and the threaded search's
// results, cancel and progress on a table larger than one read block.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>

#include "data/CodePage.h"
#include "data/DbfTable.h"
#include "data/EntrySearch.h"
#include "data/EntryTableLayout.h"
#include "data/TableFile.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::TestEntry;

std::array<std::string TestEntry::*, 11> kSlots = {
    &TestEntry::name1,  &TestEntry::name2,    &TestEntry::street, &TestEntry::area,
    &TestEntry::town,   &TestEntry::postcode, &TestEntry::phone,  &TestEntry::fax,
    &TestEntry::notes1, &TestEntry::notes2,   &TestEntry::notes3};
constexpr int kWidths[11] = {50, 50, 100, 50, 50, 10, 15, 15, 100, 100, 100};

std::string TablePath(const std::string& folder) { return FindTableFile(folder, "VESK.DBF"); }

// The indexes (file order) of the entries that contain `text`.
std::vector<std::uint32_t> Find(const std::vector<TestEntry>& entries, const std::string& text) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, entries);
  return FindEntries(TablePath(folder), text);
}

struct Case {
  const char* what;
  std::string field_text;  // put into NAME1
  std::string text;        // searched for
  bool found;
};

TEST(EntrySearchTest, MatchesCaseAndAccentBlindInsideTheValue) {
  const Case cases[] = {
      {"a part, other case", "Smithson", "THS", true},
      {"accents of Windows-1252 letters", "\xC9mile Zola" /* Émile */, "emile", true},
      {"accented text finds the plain", "Emile", "\xE9MIL" /* éMIL */, true},
      {"other accents alike",
       "Stra\xDF"
       "e \xD8ster" /* Straße Øster */,
       "oster", true},
      {"the whole value", "Ng", "ng", true},
      {"not there", "Smith", "smyth", false},
      {"longer than the value", "Li", "Lim", false},
      {"a trailing blank is no part of the value", "Smith", "smith ", false},
      {"a blank inside is", "John Smith", "n s", true},
      {"a text that ends in a blank", "John Smith", "john ", true},
      {"a leading blank of the text", "John Smith", " smith", true},
      {"blanks only, inside", "a  b", "  ", true},
      {"blanks only, only trailing ones there", "ab", " ", false},
      {"the digits of a number", "0161 496 0000", "496 0", true},
      {"an empty text finds nothing", "Smith", "", false},
  };
  for (const Case& c : cases) {
    TestEntry entry;
    entry.name1 = c.field_text;
    EXPECT_EQ(Find({entry}, c.text).size(), c.found ? 1u : 0u) << c.what;
  }
}

// Each field is searched, up to its last byte, and a match never spans two fields, also where
// both are filled to the width and lie side by side in the record.
TEST(EntrySearchTest, EveryFieldToItsEndAndNeverAcrossTwo) {
  std::vector<TestEntry> entries;
  for (int f = 0; f < 11; ++f) {
    TestEntry e;
    e.*kSlots[f] = std::string(kWidths[f] - 3, 'x') + "Qz" + std::to_string(f % 10);
    entries.push_back(e);
  }
  for (int f = 0; f < 11; ++f) {
    EXPECT_EQ(Find(entries, "qz" + std::to_string(f % 10)),
              (f == 0 || f == 10 ? std::vector<std::uint32_t>{0, 10}
                                 : std::vector<std::uint32_t>{static_cast<std::uint32_t>(f)}))
        << "field " << f;
  }
  TestEntry full;
  full.name1 = std::string(48, 'x') + "ab";
  full.name2 = "cd" + std::string(48, 'y');
  EXPECT_TRUE(Find({full}, "abcd").empty());
  EXPECT_TRUE(Find({full}, "b c").empty());
  EXPECT_EQ(Find({full}, "xab").size(), 1u);
}

TEST(EntrySearchTest, DeletedEntriesAreNeverFound) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Alpha"}, {"Alphonse"}, {"Bravo"}});
  auto table = DbfTable::Open(TablePath(folder));
  table->DeleteRecord(0);
  EXPECT_EQ(FindEntries(TablePath(folder), "alph"), std::vector<std::uint32_t>{1});
}

// A text written as a number finds the telephone and fax numbers that hold its digits in a row,
// whatever blanks, dashes, dots, brackets or + either side groups them with; elsewhere, and for a
// text that is no number, the plain rule holds.
TEST(EntrySearchTest, NumbersAreFoundHoweverTheirDigitsAreGrouped) {
  struct NumberCase {
    const char* text;
    std::vector<std::uint32_t> found;
  };
  const std::vector<TestEntry> entries = {
      {.name1 = "A", .phone = "01632 960339"},     {.name1 = "B", .fax = "(01632) 960.339"},
      {.name1 = "C", .phone = "+44-1632-960339"},  {.name1 = "D", .phone = "960 ext 339"},
      {.name1 = "E", .notes1 = "Gate code 960-339"}, {.name1 = "F", .phone = "01632 960 338"}};
  const NumberCase cases[] = {
      {"960 339", {0, 1, 2}},
      {"960-339", {0, 1, 2, 4}},  // the note as it is written
      {"960339", {0, 1, 2}},
      {" (960) 33.9 ", {0, 1, 2}},
      {"+441632", {2}},
      {"0163296033", {0, 1, 5}},
      {"960 33", {0, 1, 2, 5}},
      {"96+0339", {}},        // a + inside is no number
      {"960 33x", {}},        // nor is a text with a letter
      {"-", {2, 4}},          // nor one without digits: found as it is written
      {"ext", {3}},
  };
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, entries);
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FindEntries(TablePath(folder), c.text), c.found) << "'" << c.text << "'";
  }
  EXPECT_EQ(NumberDigits(" +44 (0) 1632-960.339"), "4401632960339");
  EXPECT_EQ(NumberDigits("1+2"), "");
}

// What a field holds, and the text searched for, drawn from a small alphabet of letters in both
// cases, accented letters and blanks, against the plain rule: fold both, then find the text in
// one field's value.
TEST(EntrySearchTest, AgreesWithThePlainRuleOnRandomEntries) {
  std::mt19937 random(13);
  const std::string alphabet = "aAbB eE\xE9\xC9\xE8  nN\xF1 1-";
  auto text = [&](int max) {
    std::string s(std::uniform_int_distribution<int>(0, max)(random), ' ');
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    return s;
  };
  std::vector<TestEntry> entries(400);
  for (TestEntry& e : entries) {
    for (int f = 0; f < 11; ++f)
      e.*kSlots[f] = text(std::min(kWidths[f], 40)).substr(0, kWidths[f]);
  }
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, entries);
  auto fold = [](std::string s) {
    for (char& c : s) c = static_cast<char>(FoldByte(static_cast<std::uint8_t>(c), true));
    return s;
  };
  for (int round = 0; round < 60; ++round) {
    const std::string needle = text(4);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t n = 0; n < entries.size(); ++n) {
      bool hit = false;
      for (int f = 0; f < 11 && !hit && !needle.empty(); ++f) {
        const std::string value(TrimFieldValue(entries[n].*kSlots[f]));
        hit = fold(value).find(fold(needle)) != std::string::npos;
      }
      if (hit) expected.push_back(n);
    }
    EXPECT_EQ(FindEntries(TablePath(folder), needle), expected) << "'" << needle << "'";
  }
}

// A table of several read blocks: the results come in file order and in full, the first ones
// before the end; a cancel stops the thread early; an unusable table raises at once.
TEST(EntrySearchTest, ThreadedSearchIsCompleteCancellableAndProgressive) {
  const std::string folder = testing::MakeTempFolder();
  CreateEntryTable(folder);
  const std::uint32_t kEntries = 20000;  // about 12 blocks
  std::uint32_t i = 0;
  AppendEntries(folder, [&](std::array<std::string, 11>& values) {
    if (i == kEntries) return false;
    values = {};
    values[0] = (i % 1000 == 7) ? "Needle " + std::to_string(i) : "Hay";
    ++i;
    return true;
  });
  {
    EntrySearch search(TablePath(folder), "needle");
    EXPECT_EQ(search.Total(), kEntries);
    ASSERT_TRUE(search.WaitForMore(0, std::chrono::seconds(10)));
    while (!search.Finished()) search.WaitForMore(search.FoundCount(), std::chrono::seconds(1));
    const std::vector<std::uint32_t> found = search.TakeFound();
    ASSERT_EQ(found.size(), 20u);
    for (std::size_t k = 0; k < found.size(); ++k) EXPECT_EQ(found[k], 7 + 1000 * k);
    EXPECT_TRUE(search.TakeFound().empty());  // taken once: the search holds no copy
    EXPECT_EQ(search.FoundCount(), 20u);
    EXPECT_EQ(search.Scanned(), kEntries);
    EXPECT_TRUE(search.Error().empty());
  }
  {
    // Taken in parts while the search runs: the same records, each once, in file order.
    EntrySearch search(TablePath(folder), "needle");
    std::vector<std::uint32_t> joined;
    for (bool finished = false; !finished;) {
      finished = search.Finished();
      const std::vector<std::uint32_t> some = search.TakeFound();
      joined.insert(joined.end(), some.begin(), some.end());
      if (!finished) search.WaitForMore(0, std::chrono::milliseconds(50));
    }
    ASSERT_EQ(joined.size(), 20u);
    for (std::size_t k = 0; k < joined.size(); ++k) EXPECT_EQ(joined[k], 7 + 1000 * k);
    EXPECT_EQ(search.FoundCount(), 20u);
  }
  {
    // The threads may finish a table this small before Cancel is reached when the machine is
    // busy; a cancel that never stops one of many searches early is the fault.
    bool stopped_early = false;
    for (int attempt = 0; attempt < 50 && !stopped_early; ++attempt) {
      EntrySearch search(TablePath(folder), "needle");
      search.Cancel();
      while (!search.Finished()) search.WaitForMore(search.FoundCount(), std::chrono::seconds(1));
      EXPECT_LE(search.Scanned(), kEntries);
      stopped_early = search.Scanned() < kEntries;
    }
    EXPECT_TRUE(stopped_early);
  }
  const std::string empty = testing::MakeTempFolder();
  EXPECT_THROW(EntrySearch(empty + "VESK.DBF", "x"), std::exception);
}

}  // namespace
}  // namespace quillory
