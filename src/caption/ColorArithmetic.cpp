#include "caption/ColorArithmetic.h"

#include "data/AppError.h"

namespace quillory {

namespace {

// The whole UTF-8 character that starts at text[pos], so that the message names what the user
// typed and not one byte of it.
std::string CharacterAt(std::string_view text, std::size_t pos) {
  std::size_t end = pos + 1;
  if ((static_cast<unsigned char>(text[pos]) & 0xC0) == 0xC0) {
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(pos, end - pos));
}

std::int64_t Channel(std::uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

// (g - t) * 10000 / 255 rounded to the nearest whole number. The fraction is a multiple of 1/51,
// never one half, so rounding half away from zero is as good as any rule.
std::int64_t StepBetween(std::int64_t g, std::int64_t t) {
  const std::int64_t n = (g - t) * 10000;
  return n >= 0 ? (n + 127) / 255 : -((-n + 127) / 255);
}

}  // namespace

ColorTriple ParseColorTriple(std::string_view text) {
  std::uint32_t numbers[3] = {0, 0, 0};
  // The position before the first character; every number continues where the last one stopped.
  std::size_t next = 0;
  for (std::uint32_t& number : numbers) {
    while (next < text.size()) {
      const std::size_t pos = next++;
      const char c = text[pos];
      if (c == ' ') break;  // a single space ends the number and is consumed
      if (c < '0' || c > '9') {
        throw AppError("'" + CharacterAt(text, pos) + "' is not a valid integer value");
      }
      number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
  }
  return {static_cast<std::int32_t>(numbers[0]), static_cast<std::int32_t>(numbers[1]),
          static_cast<std::int32_t>(numbers[2])};
}

std::uint32_t PackTriple(const ColorTriple& triple) {
  return (static_cast<std::uint32_t>(triple.red) & 0xFF) |
         ((static_cast<std::uint32_t>(triple.green) & 0xFF) << 8) |
         ((static_cast<std::uint32_t>(triple.blue) & 0xFF) << 16);
}

const char* SystemColorValueName(TColor color) {
  if (color <= clScrollBar || color > clInfoBk) return nullptr;
  return kSystemColorValueNames[color - kSystemColorFlag];
}

ColorTriple ColorToTriple(TColor color, const ColorTextReader& read,
                          const ColorTextSplitter& split) {
  std::string text;
  if (const char* name = SystemColorValueName(color)) text = read(name);
  if (!text.empty()) return split(text);
  return {static_cast<std::int32_t>(color & 0xFF), static_cast<std::int32_t>((color >> 8) & 0xFF),
          static_cast<std::int32_t>((color >> 16) & 0xFF)};
}

GradientTable GradientBetween(std::uint32_t gradient_rgb, std::uint32_t title_rgb) {
  GradientTable table{};
  constexpr int kShifts[3] = {0, 8, 16};
  std::int64_t step[3];
  std::int64_t acc[3];
  for (int c = 0; c < 3; ++c) {
    step[c] = StepBetween(Channel(gradient_rgb, kShifts[c]), Channel(title_rgb, kShifts[c]));
    acc[c] = Channel(gradient_rgb, kShifts[c]) * 10000;
  }
  table[0] = gradient_rgb;
  for (int i = 1; i <= 254; ++i) {
    std::uint32_t entry = 0;
    for (int c = 0; c < 3; ++c) {
      acc[c] -= step[c];
      // The accumulator never leaves 0..2,550,000, so the quotient is a byte.
      entry |= static_cast<std::uint32_t>(acc[c] / 10000) << kShifts[c];
    }
    table[i] = entry;
  }
  table[255] = title_rgb;
  return table;
}

GradientTable BuildGradient(TColor gradient, TColor title, const ColorTextReader& read,
                            const ColorTextSplitter& split) {
  const std::uint32_t t = PackTriple(ColorToTriple(title, read, split));
  const std::uint32_t g = PackTriple(ColorToTriple(gradient, read, split));
  return GradientBetween(g, t);
}

}  // namespace quillory
