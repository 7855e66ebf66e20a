/*
 * Checks the arithmetic that places a gradient strip of 256 bands and the captions on a window
 * title bar. LayoutStrip turns a window width into a bitmap size, a step and a band width, from
 * which BandLeft gives each band's left edge. Worked examples fix exact values, and a sweep over
 * widths checks that the bands leave no gap.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "caption/CaptionLayout.h"

namespace quillory {
namespace {

// The frame's sizes on this system: a 4-pixel frame and 18-pixel buttons.
constexpr CaptionMetrics kMetrics{4, 4, 22, 54, 16, 16};

struct LayoutCase {
  int window_width;
  int usable;
  int bitmap_width;
  // A float compared without tolerance: at 600 pixels it is (488 - 100) / 255, and the literal
  // spells out that single-precision value in full.
  float step;
  int band_width;
  std::vector<std::pair<int, int>> band_lefts;  // band, left edge
};

TEST(LayoutStrip, WorkedExamples) {
  const LayoutCase cases[] = {
      {600,
       538,
       488,
       1.52156865596771240234375f,
       2,
       {{0, 100},
        {1, 100},
        {2, 101},
        {3, 103},
        {4, 104},
        {5, 106},
        {6, 107},
        {7, 109},
        {250, 478},
        {251, 480},
        {252, 481},
        {253, 483},
        {254, 484},
        {255, 486}}},
      {440,
       378,
       328,
       0.894117653369903564453125f,
       1,
       {{0, 100}, {1, 100}, {2, 100}, {3, 101}, {4, 102}, {5, 103}, {255, 327}}},
      {263,
       201,
       151,
       0.20000000298023223876953125f,
       1,
       {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}, {5, 100}, {255, 150}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "W = " << c.window_width);
    const StripLayout layout = LayoutStrip(c.window_width, kMetrics);
    EXPECT_EQ(layout.usable, c.usable);
    EXPECT_TRUE(layout.painted);
    EXPECT_EQ(layout.bitmap_width, c.bitmap_width);
    EXPECT_EQ(layout.bitmap_height, 18);
    EXPECT_EQ(layout.step, c.step);  // exactly that single-precision number
    EXPECT_EQ(layout.band_width, c.band_width);
    for (auto [band, left] : c.band_lefts)
      EXPECT_EQ(layout.BandLeft(band), left) << "band " << band;
  }
}

TEST(LayoutStrip, TooNarrowPaintsNothing) {
  // At 262 the usable width is 200, which is still too narrow; 263 gives 201 and is the first
  // width painted.
  for (int width : {262, 200, 62, 0}) {
    const StripLayout layout = LayoutStrip(width, kMetrics);
    EXPECT_FALSE(layout.painted) << width;
  }
  EXPECT_EQ(LayoutStrip(262, kMetrics).usable, 200);
}

TEST(LayoutStrip, BandsCoverTheStripForEveryWidth) {
  for (int width = 263; width <= 3000; ++width) {
    const StripLayout layout = LayoutStrip(width, kMetrics);
    ASSERT_TRUE(layout.painted);
    const int bw = layout.band_width;
    // Band 1 hides band 0.
    ASSERT_EQ(layout.BandLeft(1), layout.BandLeft(0)) << width;
    for (int i = 0; i < 255; ++i) {
      // A band may start no later than the previous one ends, or a gap shows, and never further
      // left than the previous one.
      ASSERT_LE(layout.BandLeft(i + 1), layout.BandLeft(i) + bw) << width << " gap after " << i;
      ASSERT_GE(layout.BandLeft(i + 1), layout.BandLeft(i)) << width;
    }
    // The last band reaches the right edge, overshooting by at most one clipped pixel.
    const int end = layout.BandLeft(255) + bw;
    ASSERT_GE(end, layout.bitmap_width) << width;
    ASSERT_LE(end, layout.bitmap_width + 1) << width;
  }
}

TEST(TextPlacement, CaptionsFollowTheIcon) {
  // The window caption moves one for one with the product caption's width: 45 + 57 = 102.
  EXPECT_EQ(ProductCaptionLeft(kMetrics), 25);
  EXPECT_EQ(CaptionLeft(kMetrics, 57), 45 + 57);
  // An empty product caption: the window caption sits 20 pixels after where it would start.
  EXPECT_EQ(CaptionLeft(kMetrics, 0), 4 + 16 + 25);
}

TEST(TextPlacement, HalvesEachHeightSeparately) {
  // 18 / 2 - 13 / 2 is 9 - 6 = 3 in integer division. A text taller than the strip gets a negative
  // top, as 9 - 10 = -1 below.
  EXPECT_EQ(TextTop(18, 13), 3);  // not (18 - 13) / 2 = 2
  EXPECT_EQ(TextTop(18, 14), 2);
  EXPECT_EQ(TextTop(17, 13), 2);
  EXPECT_EQ(TextTop(18, 20), -1);
}

}  // namespace
}  // namespace quillory
