/*
 * Checks the path from a colour constant to a gradient table. ColorToTriple takes a colour apart,
 * asking a reader for the text of a listed system colour and a splitter to parse it; PackTriple
 * joins three numbers into one value, and GradientBetween fills 256 entries between two such
 * values. BuildGradient runs the whole chain. A fake store stands in for reader and splitter and
 * records their calls, so the tests can also check what was not read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "caption/ColorArithmetic.h"
#include "data/AppError.h"

namespace quillory {
namespace {

struct ParseCase {
  const char* text;
  ColorTriple expected;
  const char* error;  // the message, or nullptr when the text parses
};

TEST(ParseColorTriple, FollowsTheSpaceRules) {
  // Every single space ends a number and an empty piece counts as 0, so "10  20 30" gives 10, 0,
  // 20 and the 30 is never reached. "1 2 3 x" parses because reading stops at the space after the
  // third number, while in "1 2 3x" the x still belongs to it.
  const ParseCase cases[] = {
      {"0 0 128", {0, 0, 128}, nullptr},
      {"212 208 200", {212, 208, 200}, nullptr},
      {"", {0, 0, 0}, nullptr},
      {"12 34", {12, 34, 0}, nullptr},
      {"1 2 3 4", {1, 2, 3}, nullptr},
      {"1 2 3 ", {1, 2, 3}, nullptr},
      {"1 2 3 x", {1, 2, 3}, nullptr},  // after the third number nothing is read
      {"10  20 30", {10, 0, 20}, nullptr},
      {" 1 2 3", {0, 1, 2}, nullptr},
      {"   ", {0, 0, 0}, nullptr},
      {"300 0 0", {300, 0, 0}, nullptr},
      {"007 08 9", {7, 8, 9}, nullptr},
      // Digits accumulate modulo 2^32 and the result is read as a signed 32-bit number.
      {"4294967295 4294967296 4294967297", {-1, 0, 1}, nullptr},
      {"2147483648", {-2147483647 - 1, 0, 0}, nullptr},
      {"1a 2 3", {}, "'a' is not a valid integer value"},
      {"1\t2 3", {}, "'\t' is not a valid integer value"},
      {"1 2 3x", {}, "'x' is not a valid integer value"},
      {"-1 2 3", {}, "'-' is not a valid integer value"},
      {"1,2,3", {}, "',' is not a valid integer value"},
      {"\xC3\xA9 1 2", {}, "'\xC3\xA9' is not a valid integer value"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
    if (c.error == nullptr) {
      EXPECT_EQ(ParseColorTriple(c.text), c.expected);
    } else {
      // Caught by hand, not with EXPECT_THROW, because the text of the message is compared too.
      try {
        ParseColorTriple(c.text);
        ADD_FAILURE() << "no error raised";
      } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
  }
}

TEST(PackTriple, KeepsTheLowEightBitsOfEachNumber) {
  // Red goes into the lowest byte and blue into the third: 212, 208, 200 are D4, D0, C8, read from
  // right to left in the result.
  EXPECT_EQ(PackTriple({212, 208, 200}), 0x00C8D0D4u);
  EXPECT_EQ(PackTriple({300, 256, -1}), 0x00FF002Cu);  // 300 gives red 44
}

// Records what ColorToTriple reads and splits, answering from a small table of texts.
struct FakeStore {
  std::vector<std::string> reads;
  std::vector<std::string> splits;
  // Answers every name with an empty text until a test replaces it. It is a plain function
  // pointer, so only lambdas without captures fit.
  std::string (*answer)(const std::string&) = [](const std::string&) { return std::string(); };

  // The returned function holds `this`, so the store has to outlive it.
  ColorTextReader Reader() {
    return [this](const std::string& name) {
      reads.push_back(name);
      return answer(name);
    };
  }
  ColorTextSplitter Splitter() {
    return [this](const std::string& text) {
      splits.push_back(text);
      // The real parser does the splitting, so the results are true triples and only the calls are
      // recorded.
      return ParseColorTriple(text);
    };
  }
};

TEST(ColorToTriple, RgbValuesAndScrollBarNeverReadTheStore) {
  FakeStore store;
  EXPECT_EQ(ColorToTriple(clBlue, store.Reader(), store.Splitter()), (ColorTriple{0, 0, 255}));
  EXPECT_EQ(ColorToTriple(0x00123456, store.Reader(), store.Splitter()),
            (ColorTriple{0x56, 0x34, 0x12}));
  EXPECT_EQ(ColorToTriple(clScrollBar, store.Reader(), store.Splitter()), (ColorTriple{0, 0, 0}));
  // Beyond the last system colour: just bytes.
  EXPECT_EQ(ColorToTriple(0x80000019, store.Reader(), store.Splitter()), (ColorTriple{0x19, 0, 0}));
  EXPECT_TRUE(store.reads.empty());
  EXPECT_TRUE(store.splits.empty());
}

TEST(ColorToTriple, ListedConstantWithoutTextGivesItsIndexAsRed) {
  FakeStore store;
  // Without a text the low bytes of the constant itself are used, here 15. The empty text must not
  // reach the splitter, which would turn it into 0, 0, 0.
  EXPECT_EQ(ColorToTriple(clBtnFace, store.Reader(), store.Splitter()), (ColorTriple{15, 0, 0}));
  EXPECT_EQ(store.reads, std::vector<std::string>{"ButtonFace"});
  EXPECT_TRUE(store.splits.empty());
}

TEST(ColorToTriple, ListedConstantWithTextIsSplit) {
  FakeStore store;
  store.answer = [](const std::string& name) {
    return name == "ActiveTitle" ? std::string("0 0 300") : std::string();
  };
  // 300 comes back unreduced; numbers are cut to eight bits only when PackTriple joins them.
  EXPECT_EQ(ColorToTriple(clActiveCaption, store.Reader(), store.Splitter()),
            (ColorTriple{0, 0, 300}));
  EXPECT_EQ(store.splits, std::vector<std::string>{"0 0 300"});
}

TEST(SystemColorValueName, NamesTheTwentyFourListedConstants) {
  // A null pointer means there is no text to look up. That holds for the scroll bar, for the value
  // after clInfoBk and for plain RGB colours.
  EXPECT_EQ(SystemColorValueName(clScrollBar), nullptr);
  EXPECT_STREQ(SystemColorValueName(clBackground), "Background");
  EXPECT_STREQ(SystemColorValueName(clActiveCaption), "ActiveTitle");
  EXPECT_STREQ(SystemColorValueName(clCaptionText), "TitleText");
  EXPECT_STREQ(SystemColorValueName(clAppWorkSpace), "AppWorkspace");
  EXPECT_STREQ(SystemColorValueName(clBtnHighlight), "ButtonHilight");
  EXPECT_STREQ(SystemColorValueName(cl3DDkShadow), "ButtonDkShadow");
  EXPECT_STREQ(SystemColorValueName(clInfoBk), "InfoWindow");
  EXPECT_EQ(SystemColorValueName(clInfoBk + 1), nullptr);
  EXPECT_EQ(SystemColorValueName(clBlue), nullptr);
}

int Red(std::uint32_t rgb) { return rgb & 0xFF; }
int Blue(std::uint32_t rgb) { return (rgb >> 16) & 0xFF; }

TEST(GradientBetween, WorkedExamples) {
  const GradientTable down = GradientBetween(0x0000FF, 0x000000);  // red 255 to 0
  EXPECT_EQ(Red(down[0]), 255);
  for (int i = 1; i <= 254; ++i) EXPECT_EQ(Red(down[i]), 255 - i) << i;
  EXPECT_EQ(Red(down[255]), 0);

  const GradientTable up = GradientBetween(0x000000, 0x0000FF);  // red 0 to 255
  for (int i = 0; i <= 255; ++i) EXPECT_EQ(Red(up[i]), i) << i;

  // 127 levels spread over 255 steps, so most values appear twice in a row.
  const GradientTable blue = GradientBetween(clBlue, 0x800000);  // blue 255 to 128
  const int blue_head[] = {255, 254, 254, 253, 253, 252};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Blue(blue[i]), blue_head[i]) << i;
  EXPECT_EQ(Blue(blue[127]), 191);
  const int blue_tail[] = {130, 130, 129, 129, 128, 128};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Blue(blue[250 + i]), blue_tail[i]) << 250 + i;

  // 254 levels over 255 steps leave one value to repeat, and it is the last: entries 254 and 255
  // are both 1.
  const GradientTable near_black = GradientBetween(0x0000FF, 0x000001);  // red 255 to 1
  const int red_head[] = {255, 254, 253, 252};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Red(near_black[i]), red_head[i]) << i;
  const int red_tail[] = {5, 4, 3, 2, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Red(near_black[250 + i]), red_tail[i]) << 250 + i;
}

// Every pair of channel values, each channel with a different pair in the same table.
TEST(GradientBetween, InvariantsHoldForEveryPairOfChannelValues) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The channels run between different pairs at once, so a mix-up of channels would show. For
      // a = 10 and b = 20 red goes from 10 to 20, green from 20 to 10 and blue from 245 to 90.
      const std::uint32_t g = a | (b << 8) | ((255 - a) << 16);
      const std::uint32_t t = b | (a << 8) | (((a * 7 + b) & 0xFF) << 16);
      const GradientTable table = GradientBetween(g, t);
      ASSERT_EQ(table[0], g);
      ASSERT_EQ(table[255], t);
      for (int shift : {0, 8, 16}) {
        const int g_c = (g >> shift) & 0xFF;
        const int t_c = (t >> shift) & 0xFF;
        int previous = g_c;
        for (int i = 1; i <= 255; ++i) {
          const int value = (table[i] >> shift) & 0xFF;
          ASSERT_EQ(table[i] >> 24, 0u);
          ASSERT_GE(value, std::min(g_c, t_c)) << a << " " << b << " entry " << i;
          ASSERT_LE(value, std::max(g_c, t_c)) << a << " " << b << " entry " << i;
          // Each channel moves in one direction only. Equal ends take the first branch, where the
          // bounds above already hold the value constant.
          if (g_c >= t_c) {
            ASSERT_LE(value, previous);
          } else {
            ASSERT_GE(value, previous);
          }
          previous = value;
        }
        // Entry 255 must be exactly the target, so the entry before it has to be within 1 or the
        // last band would show a jump.
        ASSERT_LE(std::abs(static_cast<int>((table[254] >> shift) & 0xFF) - t_c), 1)
            << a << " " << b;
      }
    }
  }
}

TEST(GradientBetween, EqualColoursGiveEqualEntries) {
  for (std::uint32_t colour : {0x000000u, 0xFFFFFFu, 0x800000u, 0x123456u}) {
    const GradientTable table = GradientBetween(colour, colour);
    for (std::uint32_t entry : table) ASSERT_EQ(entry, colour);
  }
}

TEST(BuildGradient, ResolvesBothColoursFirst) {
  FakeStore store;
  store.answer = [](const std::string& name) {
    return name == "ButtonFace" ? std::string("1 2 3") : std::string();
  };
  // The title colour is resolved before the gradient colour.
  const GradientTable table = BuildGradient(clBtnFace, clInfoBk, store.Reader(), store.Splitter());
  // The second argument is read first although it supplies the last entry of the table; the first
  // argument supplies entry 0.
  EXPECT_EQ(store.reads, (std::vector<std::string>{"InfoWindow", "ButtonFace"}));
  // "1 2 3" is red 1, green 2, blue 3, which packs to 0x030201.
  EXPECT_EQ(table[0], 0x030201u);
  EXPECT_EQ(table[255], 24u);  // InfoWindow has no text: its index as red
}

}  // namespace
}  // namespace quillory
