#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/Colors.h"

namespace quillory {

// The colour arithmetic behind the title-bar gradient: splitting a system colour's text
// ("212 208 200") into numbers, telling RGB values from system colour constants, and building a
// 256-entry gradient table. Plain functions without a window system; the caption component's
// virtual operations call them, handing in its own readers so that a subclass's replacement is
// used on every path.

// Three numbers as a colour text gives them: red, green, blue. Not limited to 0..255; whoever
// packs them keeps the low 8 bits.
struct ColorTriple {
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
  friend bool operator==(const ColorTriple&, const ColorTriple&) = default;
};

// Reads three whole numbers from text (UTF-8). Each number runs until one space (code 32) or the
// end of the text, so two spaces in a row give a 0 for the number between them, a leading space
// makes the first number 0, missing numbers are 0 and anything after the third is ignored.
// Digits accumulate modulo 2^32. Any other character raises AppError
// "'%s' is not a valid integer value" naming that character.
ColorTriple ParseColorTriple(std::string_view text);

// The RGB value of the low 8 bits of each number.
std::uint32_t PackTriple(const ColorTriple& triple);

// The value name under "Control Panel\Colors" of one of the 24 system colour constants
// clBackground .. clInfoBk ("ActiveTitle" for clActiveCaption); nullptr for every other colour,
// clScrollBar included.
const char* SystemColorValueName(TColor color);

// How ColorToTriple reads a system colour's text by its value name and splits a text.
using ColorTextReader = std::function<std::string(const std::string& value_name)>;
using ColorTextSplitter = std::function<ColorTriple(const std::string& text)>;

// A colour's three numbers: a listed system colour constant by its registry text when that text
// is not empty; otherwise the colour's own bytes (so a listed constant without a text gives its
// index as red, and clScrollBar gives 0, 0, 0). The registry is read only for a listed constant.
ColorTriple ColorToTriple(TColor color, const ColorTextReader& read,
                          const ColorTextSplitter& split);

// 256 RGB values from the gradient colour (entry 0) to the title colour (entry 255).
using GradientTable = std::array<std::uint32_t, 256>;

// The table between two RGB values. Each channel moves by a fixed step of (G - T) * 10000 / 255,
// rounded to the nearest whole number, from G * 10000 down an accumulator whose whole part /10000
// gives entries 1..254; entry 255 is the title colour itself, so the last step is at most 1.
GradientTable GradientBetween(std::uint32_t gradient_rgb, std::uint32_t title_rgb);

// The table for two colours of any kind, each resolved through ColorToTriple first.
GradientTable BuildGradient(TColor gradient, TColor title, const ColorTextReader& read,
                            const ColorTextSplitter& split);

}  // namespace quillory
