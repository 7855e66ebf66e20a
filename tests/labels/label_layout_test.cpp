/*
 * Checks the arithmetic that places labels on a sheet, from the settings through the row and
 * column pitches to each label's corner and the top of each text line. The pitches feed both the
 * full-page list of corners and the single-label corner, so a change to a pitch moves the results
 * of both. The remaining tests cover the clamping of typed settings and the confirmation texts.
 */
#include "labels/LabelLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory {
namespace {

TEST(LabelLayout, OpeningValuesGiveTheFourteenCornersColumnByColumn) {
  const LabelSettings s;  // H 100, W 300, A 2, D 7, VS 0, HS 2
  // Four times the width of 300 plus the spacing of 2 gives 1202; four times the height of 100
  // plus the fixed 40 gives 440.
  EXPECT_EQ(ColumnPitch(s), 1202);
  EXPECT_EQ(RowPitch(s), 440);
  const std::vector<LabelCorner> expected = {
      {0, 0},    {0, 440},    {0, 880},    {0, 1320},    {0, 1760},    {0, 2200},    {0, 2640},
      {1202, 0}, {1202, 440}, {1202, 880}, {1202, 1320}, {1202, 1760}, {1202, 2200}, {1202, 2640}};
  EXPECT_EQ(FullPageCorners(s), expected);
}

TEST(LabelLayout, PitchesCountWidthAndHeightFourTimesAndTheFortyOnlyInRows) {
  struct Case {
    int height, width, vs, hs, row_pitch, column_pitch;
  };
  // The third size, for example, gives rows of 4 * 100 + 7 + 40 = 447 and columns of 4 * 300 + 0 =
  // 1200.
  const Case cases[] = {
      {10, 10, 0, 0, 80, 40},  // the smallest label
      {1000, 1000, 99, 99, 4139, 4099},
      {100, 300, 7, 0, 447, 1200},
      {250, 10, 0, 5, 1040, 45},
  };
  for (const Case& c : cases) {
    LabelSettings s;
    s.height = c.height;
    s.width = c.width;
    s.vertical_spacing = c.vs;
    s.horizontal_spacing = c.hs;
    EXPECT_EQ(RowPitch(s), c.row_pitch) << c.height << " " << c.vs;
    EXPECT_EQ(ColumnPitch(s), c.column_pitch) << c.width << " " << c.hs;
  }
}

TEST(LabelLayout, OneAcrossOneDownIsOneLabelAtTheOrigin) {
  LabelSettings s;
  s.across = 1;
  s.down = 1;
  s.column = 5;  // ignored on a full page
  s.row = 9;
  EXPECT_EQ(FullPageCorners(s), (std::vector<LabelCorner>{{0, 0}}));
}

TEST(LabelLayout, SmallPitchesOnAFullPage) {
  LabelSettings s;
  s.height = 10;
  s.width = 10;
  s.vertical_spacing = 0;
  s.horizontal_spacing = 0;
  s.across = 3;
  s.down = 2;
  // The order matters: both rows of a column come before the next column.
  EXPECT_EQ(FullPageCorners(s),
            (std::vector<LabelCorner>{{0, 0}, {0, 80}, {40, 0}, {40, 80}, {80, 0}, {80, 80}}));
}

TEST(LabelLayout, SingleLabelIgnoresTheSheetSize) {
  struct Case {
    int column, row;
    LabelCorner corner;
  };
  // Column and row count from 1, so column 2, row 3 lies one column pitch and two row pitches from
  // the origin: 1202 and 880.
  const Case cases[] = {
      {1, 1, {0, 0}},
      {2, 3, {1202, 880}},
      {5, 12, {4 * 1202, 11 * 440}},  // beyond Number Across 2 and Number Down 7: still placed
      {99, 99, {98 * 1202, 98 * 440}},
  };
  for (const Case& c : cases) {
    LabelSettings s;
    s.column = c.column;
    s.row = c.row;
    EXPECT_EQ(SingleLabelCorner(s), c.corner) << c.column << "," << c.row;
  }
}

TEST(LabelLayout, LinesStandOneOwnTextHeightApart) {
  // Column 2, Row 3 with a text height of 100 dots: five lines from y 880 down.
  LabelSettings s;
  s.column = 2;
  s.row = 3;
  const LabelCorner corner = SingleLabelCorner(s);
  std::vector<std::int64_t> tops;
  for (int i = 0; i < 5; ++i) tops.push_back(LineTop(corner.y, i, 100));
  EXPECT_EQ(tops, (std::vector<std::int64_t>{880, 980, 1080, 1180, 1280}));
  // Each line uses its own height: an empty line (height 0) does not pull the next one up.
  EXPECT_EQ(LineTop(880, 4, 0), 880);
  EXPECT_EQ(LineTop(880, 5, 100), 1380);
  // No wrap-around for a very long pasted text.
  EXPECT_EQ(LineTop(0, 3'000'000, 1200), 3'600'000'000LL);
}

TEST(LabelLayout, ClampBringsEverySettingToItsNearestBound) {
  // Filled by position, so the order of the members matters. Each value lies outside its range,
  // alternately above and below.
  LabelSettings typed{1500, 5, 0, 21, -3, 100, 0, 500};
  const LabelSettings c = ClampToBounds(typed);
  EXPECT_EQ(c.height, 1000);
  EXPECT_EQ(c.width, 10);
  EXPECT_EQ(c.across, 1);
  EXPECT_EQ(c.down, 20);
  EXPECT_EQ(c.vertical_spacing, 0);
  EXPECT_EQ(c.horizontal_spacing, 99);
  EXPECT_EQ(c.column, 1);
  EXPECT_EQ(c.row, 99);
}

TEST(LabelLayout, ConfirmationTexts) {
  EXPECT_EQ(SingleLabelMessage(2, 3), "Printing Single Label at Column 2, Row 3");
  EXPECT_EQ(SingleLabelMessage(99, 1), "Printing Single Label at Column 99, Row 1");
  // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
  EXPECT_STREQ(kFullPageMessage, "Printing Full Page of Same Label");
}

}  // namespace
}  // namespace quillory
