// Sheets of labels for many entries: where each label goes, how many sheets a job takes, the
// refusals, each label's text and the font text. No Qt.
#include <gtest/gtest.h>

#include "data/Dataset.h"
#include "labels/LabelFontChoice.h"
#include "labels/SheetEntries.h"
#include "labels/SheetLayout.h"
#include "labels/SheetProducts.h"
#include "support/Datasets.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

SheetSettings Sheet(int first_column = 1, int first_row = 1, int copies = 1) {
  SheetSettings s;  // L7163: 2 across, 7 down
  s.first_column = first_column;
  s.first_row = first_row;
  s.copies = copies;
  return s;
}

struct PlaceCase {
  SheetSettings sheet;
  std::int64_t k;
  SheetLabel want;  // sheet, column index, row index, entry
};

TEST(SheetLayout, LabelsFillSheetsColumnByColumnFromTheFirstLabel) {
  const PlaceCase cases[] = {
      {Sheet(), 0, {0, 0, 0, 0}},
      {Sheet(), 6, {0, 0, 6, 6}},
      {Sheet(), 7, {0, 1, 0, 7}},
      {Sheet(), 13, {0, 1, 6, 13}},
      {Sheet(), 14, {1, 0, 0, 14}},
      {Sheet(), 99, {7, 0, 1, 99}},
      // A partly used sheet: the first label only on the first sheet.
      {Sheet(2, 3), 0, {0, 1, 2, 0}},
      {Sheet(2, 3), 4, {0, 1, 6, 4}},
      {Sheet(2, 3), 5, {1, 0, 0, 5}},
      {Sheet(1, 7), 1, {0, 1, 0, 1}},
      // Copies of one entry follow each other.
      {Sheet(1, 1, 3), 2, {0, 0, 2, 0}},
      {Sheet(1, 1, 3), 3, {0, 0, 3, 1}},
  };
  for (const PlaceCase& c : cases) {
    EXPECT_EQ(SheetLabelAt(c.sheet, c.k), c.want)
        << "label " << c.k << " first " << c.sheet.first_column << "," << c.sheet.first_row
        << " copies " << c.sheet.copies;
  }
}

// Boxes from the sheet's own figures (L7163: 15.15 mm from the top, 4.65 mm from the side, pitch
// 101.6 x 38.1 mm), moved by the printer offset.
TEST(SheetLayout, LabelBoxesStandWhereTheSheetsFiguresAndTheOffsetPutThem) {
  SheetSettings s = Sheet();
  const LabelBoxMm first = LabelBoxAt(s, 0, 0);
  EXPECT_DOUBLE_EQ(first.x, 4.65);
  EXPECT_DOUBLE_EQ(first.y, 15.15);
  EXPECT_DOUBLE_EQ(first.width, 99.1);
  EXPECT_DOUBLE_EQ(first.height, 38.1);
  const LabelBoxMm last = LabelBoxAt(s, 1, 6);
  EXPECT_NEAR(last.x, 106.25, 1e-9);
  EXPECT_NEAR(last.y, 243.75, 1e-9);
  EXPECT_NEAR(last.y + last.height, 281.85, 1e-9);  // 15.15 mm above the bottom edge
  s.offset_x = -1.5;
  s.offset_y = 2;
  EXPECT_NEAR(LabelBoxAt(s, 1, 6).x, 104.75, 1e-9);
  EXPECT_NEAR(LabelBoxAt(s, 1, 6).y, 245.75, 1e-9);
}

TEST(SheetLayout, TheOldSettingsMakeASheetFromThePrintableCorner) {
  const SheetGeometry g = FromLabelSettings(LabelSettings{});  // 300 x 100, spacings 0 and 2
  EXPECT_TRUE(g.from_printable_area);
  EXPECT_NEAR(g.label_width, 1200 * 25.4 / 300, 1e-9);  // 4 x W
  EXPECT_NEAR(g.label_height, 440 * 25.4 / 300, 1e-9);  // 4 x H + 40
  EXPECT_NEAR(g.pitch_x, 1202 * 25.4 / 300, 1e-9);      // plus the horizontal spacing
  EXPECT_NEAR(g.pitch_y, 440 * 25.4 / 300, 1e-9);
  EXPECT_EQ(g.top, 0);
  EXPECT_EQ(g.left, 0);
}

TEST(SheetLayout, TextStandsAtTheInsetOrCentredInTheLabel) {
  SheetSettings s;
  s.placement = TextPlacement::kTop;
  EXPECT_DOUBLE_EQ(FirstLineTop(s, 100, 400, 24, 3, 50), 124);
  s.placement = TextPlacement::kCentred;
  EXPECT_DOUBLE_EQ(FirstLineTop(s, 100, 400, 24, 3, 50), 225);  // 150 high in 400
  // A block taller than the label starts at the inset, never above it.
  EXPECT_DOUBLE_EQ(FirstLineTop(s, 100, 400, 24, 9, 50), 124);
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
  struct {
    void (*change)(SheetSettings&);
    const char* want;
  } cases[] = {
      {[](SheetSettings& s) { s.geometry.across = 13; },
       "Number Across must lie between 1 and 12, not 13"},
      {[](SheetSettings& s) { s.geometry.label_height = 4.5; },
       "Label Height must lie between 5 and 400 mm, not 4.5"},
      {[](SheetSettings& s) { s.geometry.top = -1; },
       "Top Margin must lie between 0 and 200 mm, not -1"},
      {[](SheetSettings& s) { s.geometry.pitch_x = 99; },
       "The labels overlap: the horizontal pitch of 99 mm is less than the label width of 99.1 mm"},
      {[](SheetSettings& s) { s.geometry.pitch_y = 30; },
       "The labels overlap: the vertical pitch of 30 mm is less than the label height of 38.1 mm"},
      {[](SheetSettings& s) { s.inset = 19.1; },
       "An inset of 19.1 mm leaves no room for text on a label of 99.1 x 38.1 mm"},
      {[](SheetSettings& s) { s.offset_y = 25; },
       "Printer Offset must lie between -20 and 20 mm, not 25"},
  };
  for (const auto& c : cases) {
    SheetSettings s = Sheet();
    c.change(s);
    EXPECT_EQ(SheetSettingsProblem(s), c.want);
  }
  // One column needs no horizontal pitch, one row no vertical one.
  SheetSettings single = Sheet();
  single.geometry.across = 1;
  single.geometry.down = 1;
  single.geometry.pitch_x = single.geometry.pitch_y = 0;
  EXPECT_EQ(SheetSettingsProblem(single), "");
  LabelSettings low;
  low.height = 5;
  EXPECT_EQ(LabelSettingsProblem(low), "Label Height must lie between 10 and 1000, not 5");
}

TEST(SheetLayout, PaperFitSaysWhichLabelsEndBeyondThePaperAndByHowMuch) {
  const PaperGeometry a4{210, 297, 0, 0};
  SheetSettings s = Sheet();  // 4.65 + 101.6 + 99.1 = 205.35; 15.15 + 6 x 38.1 + 38.1 = 281.85
  EXPECT_EQ(PaperFitProblem(s, a4), "");
  s.geometry.across = 3;  // column 3 ends at 306.95, 96.95 beyond (printed 96.9)
  EXPECT_EQ(PaperFitProblem(s, a4),
            "The labels do not fit on the paper (210.0 x 297.0 mm): column 3 of 3 ends 96.9 mm "
            "beyond its right edge.");
  s.geometry.across = 2;
  s.geometry.down = 9;  // row 8 ends at 319.95, row 9 at 358.05 (61.05 beyond)
  EXPECT_EQ(PaperFitProblem(s, a4),
            "The labels do not fit on the paper (210.0 x 297.0 mm): rows 8 to 9 of 9 end up to "
            "61.1 mm beyond its bottom edge.");
  s.geometry.across = 3;
  EXPECT_NE(PaperFitProblem(s, a4).find("column 3 of 3 ends 96.9 mm beyond its right edge, and "
                                        "rows 8 to 9 of 9"),
            std::string::npos);
  // The printer offset moves the labels off the paper too.
  SheetSettings moved = Sheet();
  moved.offset_x = 5;
  EXPECT_NE(PaperFitProblem(moved, a4).find("column 2 of 2 ends 0.3 mm beyond"), std::string::npos);
  // Labels from the printable corner count from it: a 3.5 mm margin, a sheet that ends exactly
  // at the paper's edge fits.
  SheetSettings old;
  old.geometry = FromLabelSettings(LabelSettings{});
  const PaperGeometry exact{3.5 + 2402 * 25.4 / 300, 3.5 + 3080 * 25.4 / 300, 3.5, 3.5};
  EXPECT_EQ(PaperFitProblem(old, exact), "");
}

// The table itself: every product is a sound sheet that fits its paper, its margins the same on
// both sides as makers centre their labels; codes are found whatever their letter case.
TEST(SheetProducts, EveryProductIsASoundSheetCentredOnItsPaper) {
  ASSERT_GE(SheetProducts().size(), 20u);
  for (const SheetProduct& p : SheetProducts()) {
    SCOPED_TRACE(p.code);
    SheetSettings s;
    s.geometry = p.geometry;
    EXPECT_EQ(SheetSettingsProblem(s), "");
    const PaperSizeMm paper = PaperSizeOf(p.geometry.paper);
    EXPECT_EQ(PaperFitProblem(s, {paper.width, paper.height, 0, 0}), "");
    const SheetGeometry& g = p.geometry;
    const double right = paper.width - (g.left + (g.across - 1) * g.pitch_x + g.label_width);
    const double bottom = paper.height - (g.top + (g.down - 1) * g.pitch_y + g.label_height);
    EXPECT_NEAR(right, g.left, 0.06);
    EXPECT_NEAR(bottom, g.top, 0.06);
    EXPECT_EQ(FindSheetProduct(p.code), &p) << "codes are unique";
  }
  for (const char* code :
       {"L7159", "L7160", "L7161", "L7162", "L7163", "L7165", "L7173", "L7651", "J8160", "J8161",
        "J8162", "J8163", "5160", "5161", "5162", "5163", "5167", "8160"}) {
    EXPECT_NE(FindSheetProduct(code), nullptr) << code;
  }
  EXPECT_EQ(FindSheetProduct("l7163"), FindSheetProduct("L7163"));
  EXPECT_EQ(FindSheetProduct("L7164x"), nullptr);
  // The US sheets in their inches: 5160 is 2 5/8 x 1 in, 3/16 in from the side, 1/2 in from the
  // top.
  const SheetGeometry& u = FindSheetProduct("5160")->geometry;
  EXPECT_EQ(u.paper, SheetPaper::kLetter);
  EXPECT_NEAR(u.label_width, 66.675, 1e-9);
  EXPECT_NEAR(u.left, 4.7625, 1e-9);
  EXPECT_NEAR(u.top, 12.7, 1e-9);
}

TEST(SheetProducts, SearchFindsByCodeMakerPaperAndSize) {
  auto found = [](const std::string& search) {
    std::vector<std::string> codes;
    for (const SheetProduct& p : SheetProducts())
      if (SheetProductMatches(p, search)) codes.push_back(p.code);
    return codes;
  };
  EXPECT_EQ(found("7163"), (std::vector<std::string>{"L7163"}));
  EXPECT_EQ(found("99.1 x 38.1"), (std::vector<std::string>{"L7163", "J8163"}));
  EXPECT_EQ(found("99,1x38,1"), (std::vector<std::string>{"L7163", "J8163"}));
  EXPECT_EQ(found("2.63 x 1 in").size(), 5u);  // 5160 and its four twins
  EXPECT_EQ(found("").size(), SheetProducts().size());
  for (const std::string& code : found("letter")) {
    EXPECT_EQ(FindSheetProduct(code)->geometry.paper, SheetPaper::kLetter) << code;
  }
  EXPECT_TRUE(found("no such sheet").empty());
}

TEST(SheetLayout, SavedSheetsReadBackAsTheyWereAndNonsenseIsRefused) {
  for (const SheetProduct& p : SheetProducts()) {
    SheetGeometry back;
    ASSERT_TRUE(ParseSheetGeometry(FormatSheetGeometry(p.geometry), &back)) << p.code;
    // Figures to a hundredth of a millimetre: the US sheets' thirds of an inch round.
    EXPECT_NEAR(back.top, p.geometry.top, 0.005) << p.code;
    EXPECT_NEAR(back.pitch_y, p.geometry.pitch_y, 0.005) << p.code;
    EXPECT_EQ(back.across, p.geometry.across);
  }
  EXPECT_EQ(FormatSheetGeometry(FindSheetProduct("L7163")->geometry),
            "A4;99.1;38.1;2;7;15.15;4.65;101.6;38.1;0");
  SheetGeometry kept = FindSheetProduct("5160")->geometry;
  for (const char* bad :
       {"", "A5;99.1;38.1;2;7;15.15;4.65;101.6;38.1;0", "A4;99.1;38.1;2;7;15.15;4.65;101.6;38.1",
        "A4;x;38.1;2;7;15.15;4.65;101.6;38.1;0", "A4;99.1;38.1;2;7;15.15;4.65;50;38.1;0"}) {
    SheetGeometry g = kept;
    EXPECT_FALSE(ParseSheetGeometry(bad, &g)) << bad;
    EXPECT_EQ(g, kept);
  }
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
