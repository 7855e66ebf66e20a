// Sheets of labels for many entries: where each label goes, how many sheets a job takes, the
// refusals, each label's text and the font text. No Qt.
#include <gtest/gtest.h>

#include "data/Dataset.h"
#include "labels/LabelFontChoice.h"
#include "labels/SheetEntries.h"
#include "labels/SheetLayout.h"
#include "support/Datasets.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

SheetSettings Sheet(int first_column = 1, int first_row = 1, int copies = 1) {
  SheetSettings s;  // 2 across, 7 down, pitches 1202 and 440
  s.first_column = first_column;
  s.first_row = first_row;
  s.copies = copies;
  return s;
}

struct PlaceCase {
  SheetSettings sheet;
  std::int64_t k;
  SheetLabel want;
};

TEST(SheetLayout, LabelsFillSheetsColumnByColumnFromTheFirstLabel) {
  const PlaceCase cases[] = {
      {Sheet(), 0, {0, 0, 0, 0, {0, 0}}},
      {Sheet(), 6, {0, 0, 6, 6, {0, 2640}}},
      {Sheet(), 7, {0, 1, 0, 7, {1202, 0}}},
      {Sheet(), 13, {0, 1, 6, 13, {1202, 2640}}},
      {Sheet(), 14, {1, 0, 0, 14, {0, 0}}},
      {Sheet(), 99, {7, 0, 1, 99, {0, 440}}},
      // A partly used sheet: the first label only on the first sheet.
      {Sheet(2, 3), 0, {0, 1, 2, 0, {1202, 880}}},
      {Sheet(2, 3), 4, {0, 1, 6, 4, {1202, 2640}}},
      {Sheet(2, 3), 5, {1, 0, 0, 5, {0, 0}}},
      {Sheet(1, 7), 1, {0, 1, 0, 1, {1202, 0}}},
      // Copies of one entry follow each other.
      {Sheet(1, 1, 3), 2, {0, 0, 2, 0, {0, 880}}},
      {Sheet(1, 1, 3), 3, {0, 0, 3, 1, {0, 1320}}},
  };
  for (const PlaceCase& c : cases) {
    EXPECT_EQ(SheetLabelAt(c.sheet, c.k), c.want)
        << "label " << c.k << " first " << c.sheet.first_column << "," << c.sheet.first_row
        << " copies " << c.sheet.copies;
  }
}

TEST(SheetLayout, SheetCountAndEverySheetsLabels) {
  struct {
    SheetSettings sheet;
    std::int64_t entries, sheets;
  } cases[] = {
      {Sheet(), 0, 0},
      {Sheet(), 1, 1},
      {Sheet(), 14, 1},
      {Sheet(), 15, 2},
      {Sheet(), 100, 8},
      {Sheet(2, 7), 1, 1},
      {Sheet(2, 7), 2, 2},
      {Sheet(1, 2), 14, 2},
      {Sheet(1, 1, 2), 7, 1},
      {Sheet(1, 1, 2), 8, 2},
      {Sheet(1, 1, 99), 100000, 707143},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.entries << " entries, first " << c.sheet.first_column
                                      << "," << c.sheet.first_row << ", copies " << c.sheet.copies);
    EXPECT_EQ(SheetCount(c.sheet, c.entries), c.sheets);
    if (c.entries > 1000) continue;
    // The sheets' ranges cover every label once, in order, each on the sheet it is placed on.
    std::int64_t next = 0;
    for (std::int64_t sheet = 0; sheet < c.sheets; ++sheet) {
      const LabelRange range = LabelsOnSheet(c.sheet, c.entries, sheet);
      EXPECT_EQ(range.first, next);
      EXPECT_LT(range.first, range.last);
      for (std::int64_t k = range.first; k < range.last; ++k) {
        EXPECT_EQ(SheetLabelAt(c.sheet, k).sheet, sheet) << "label " << k;
      }
      next = range.last;
    }
    EXPECT_EQ(next, SheetLabelCount(c.sheet, c.entries));
  }
}

TEST(SheetLayout, RefusesSettingsAndFirstLabelsOutsideTheSheet) {
  EXPECT_EQ(SheetSettingsProblem(Sheet()), "");
  EXPECT_EQ(SheetSettingsProblem(Sheet(2, 7)), "");
  EXPECT_EQ(SheetSettingsProblem(Sheet(3, 1)),
            "The first label, column 3 and row 1, lies outside the sheet of 2 across and 7 down.");
  EXPECT_EQ(FirstLabelProblem(Sheet(1, 8)),
            "The first label, column 1 and row 8, lies outside the sheet of 2 across and 7 down.");
  EXPECT_EQ(FirstLabelProblem(Sheet(0, 1)),
            "The first label, column 0 and row 1, lies outside the sheet of 2 across and 7 down.");
  EXPECT_EQ(SheetSettingsProblem(Sheet(1, 1, 0)), "Copies must lie between 1 and 99, not 0");
  SheetSettings wide = Sheet();
  wide.geometry.across = 9;
  EXPECT_EQ(SheetSettingsProblem(wide), "Number Across must lie between 1 and 6, not 9");
  SheetSettings low = Sheet();
  low.geometry.height = 5;
  EXPECT_EQ(SheetSettingsProblem(low), "Label Height must lie between 10 and 1000, not 5");
}

TEST(SheetLayout, PaperFitSaysWhichLabelsEndBeyondThePaperAndByHowMuch) {
  // A4 with Qt's default margin of 10 points: 2480.3 x 3507.9 units, origin at 41.7.
  const double units_per_mm = 300 / 25.4, margin = 10 * 300 / 72.0;
  const PaperGeometry a4{210 * units_per_mm, 297 * units_per_mm, margin, margin};
  LabelSettings g;  // 2 x 7: ends at 41.7 + 2402 and 41.7 + 3080
  EXPECT_EQ(PaperFitProblem(g, a4), "");
  g.across = 3;  // column 3 ends at 41.7 + 3604 = 3645.7, 1165.4 beyond
  EXPECT_EQ(PaperFitProblem(g, a4),
            "The labels do not fit on the paper (210.0 x 297.0 mm): column 3 of 3 ends 98.7 mm "
            "beyond its right edge.");
  g.across = 2;
  g.down = 9;  // row 8 ends at 41.7 + 3520, row 9 at 41.7 + 3960 (493.8 beyond)
  EXPECT_EQ(PaperFitProblem(g, a4),
            "The labels do not fit on the paper (210.0 x 297.0 mm): rows 8 to 9 of 9 end up to "
            "41.8 mm beyond its bottom edge.");
  g.across = 3;
  EXPECT_NE(PaperFitProblem(g, a4).find("column 3 of 3 ends 98.7 mm beyond its right edge, and "
                                        "rows 8 to 9 of 9"),
            std::string::npos);
  // A label that ends exactly at the edge fits.
  const PaperGeometry exact{margin + 2402, margin + 3080, margin, margin};
  EXPECT_EQ(PaperFitProblem(LabelSettings{}, exact), "");
}

TEST(SheetLayout, LabelTextHasNoLeadingBlankAndNoEmptyLines) {
  struct {
    EntryAddress entry;
    std::vector<std::string> lines;
  } cases[] = {
      {{"Smith & Sons", "", "1 High Street", "", "Leeds", "LS1 1AA"},
       {"Smith & Sons", "1 High Street", "Leeds", "LS1 1AA"}},
      {{"M\xfcller", "Anna",
        "Hauptstra\xdf"
        "e 5",
        "Mitte", "Berlin", "10115"},
       {"Anna M\xfcller",
        "Hauptstra\xdf"
        "e 5",
        "Mitte", "Berlin", "10115"}},
      {{"", "Anna", "", "", "", "9XY"}, {"Anna", "9XY"}},
      {{"", "", "", "", "", ""}, {}},
      // What the field holds stays as it is, leading blanks too.
      {{"Ng", "", "  Flat 2", "", "", ""}, {"Ng", "  Flat 2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SheetLabelLines(c.entry), c.lines) << c.entry.name1;
}

TEST(SheetEntries, ReadsEveryRowInListOrderWithoutMovingTheCurrentRecord) {
  using quillory::testing::TestEntry;
  const std::string folder = quillory::testing::MakeTempFolder();
  quillory::testing::WriteTestTable(
      folder, {TestEntry{"Adams", "Ann", "1 Road", "Ward", "Ayr", "A1"},
               TestEntry{"Baker", "", "2 Lane"}, TestEntry{"Avon Ltd", "", "", "", "Bath", "B2"}});
  quillory::testing::ProgramDatasets program(folder, "select * from Vesk where Name1 like \"A%\"");
  program.query.MoveTo(1);
  const std::vector<EntryAddress> letter = ReadSheetEntries(program.query);
  ASSERT_EQ(letter.size(), 2u);
  EXPECT_EQ(SheetLabelLines(letter[0]),
            (std::vector<std::string>{"Ann Adams", "1 Road", "Ward", "Ayr", "A1"}));
  EXPECT_EQ(SheetLabelLines(letter[1]), (std::vector<std::string>{"Avon Ltd", "Bath", "B2"}));
  EXPECT_EQ(program.query.RecNo(), 1);
  const std::vector<EntryAddress> all = ReadSheetEntries(program.table);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].name1, "Baker");
  EXPECT_EQ(all[1].street, "2 Lane");
  // By record number (a search's result), in the order given; a deleted record is left out.
  program.table.MoveTo(0);
  program.table.Delete();
  const std::vector<EntryAddress> found = ReadSheetEntries(program.table, {2, 0, 1});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name1, "Avon Ltd");
  EXPECT_EQ(found[1].name1, "Baker");
  program.query.Close();
  EXPECT_TRUE(ReadSheetEntries(program.query).empty());
}

TEST(LabelFontChoice, ParsesFamilySizeAndStylesAndWritesThemBack) {
  struct {
    const char* text;
    LabelFontChoice want;
  } good[] = {
      {"Liberation Sans,12", {"Liberation Sans", 12, false, false}},
      {"Arial,10.5,Bold,italic", {"Arial", 10.5, true, true}},
      {" DejaVu Serif , 9 , ITALIC ", {"DejaVu Serif", 9, false, true}},
      {"MS Sans Serif,10,bold", {}},
  };
  for (const auto& c : good) {
    LabelFontChoice choice;
    std::string error;
    ASSERT_TRUE(ParseLabelFont(c.text, &choice, &error)) << c.text << ": " << error;
    EXPECT_EQ(choice, c.want) << c.text;
    LabelFontChoice again;
    ASSERT_TRUE(ParseLabelFont(FormatLabelFont(choice), &again, &error));
    EXPECT_EQ(again, choice) << FormatLabelFont(choice);
  }
  EXPECT_EQ(FormatLabelFont({}), "MS Sans Serif,10,bold");
  for (const char* bad :
       {"Arial", ",10", "Arial,big", "Arial,0", "Arial,201", "Arial,10pt", "Arial,10,heavy", ""}) {
    LabelFontChoice choice{"Kept", 7, false, false};
    std::string error;
    EXPECT_FALSE(ParseLabelFont(bad, &choice, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_EQ(choice.family, "Kept");
  }
}

}  // namespace
}  // namespace quillory
