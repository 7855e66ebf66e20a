/*
 * Reads a font written as family, size and optional style words into a spec, and writes a spec as
 * such text. Both directions share one order of fields, and the two helpers that trim and split
 * run before any field is judged. The first fault ends parsing with a message, leaving the
 * caller's spec as it was.
 */
#include "labels/LabelFontSpec.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace quillory {

namespace {

std::string Trimmed(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Gives at least one part, even for empty text, and keeps empty ones: "Arial,12," yields "Arial",
// "12" and "".
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Without a further comma the count is far larger than the text, and substr stops at its end.
    parts.push_back(Trimmed(text.substr(start, comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

bool ParseLabelFont(const std::string& text, LabelFontSpec* spec, std::string* error) {
  const std::vector<std::string> parts = SplitCommas(text);
  const std::string form = " (write it as \"Family,points,bold,italic\")";
  if (parts.size() < 2 || parts[0].empty()) {
    *error = "the font '" + text + "' needs a family and a size" + form;
    return false;
  }
  LabelFontSpec out;
  out.family = parts[0];
  const std::string& size = parts[1];
  const char* end = size.data() + size.size();
  auto [ptr, fault] = std::from_chars(size.data(), end, out.points);
  // The limits are tested in negated form because from_chars accepts "nan", which fails every
  // comparison and would slip past a plain "less than" test.
  if (size.empty() || fault != std::errc() || ptr != end || !(out.points >= kMinFontPoints) ||
      !(out.points <= kMaxFontPoints)) {
    *error = "the font size '" + size + "' must be a number of points from 1 to 200";
    return false;
  }
  out.bold = false;
  for (size_t i = 2; i < parts.size(); ++i) {
    const std::string word = Lower(parts[i]);
    if (word == "bold") {
      out.bold = true;
    } else if (word == "italic") {
      out.italic = true;
    } else if (!word.empty()) {
      *error = "the font style '" + parts[i] + "' is neither bold nor italic" + form;
      return false;
    }
  }
  *spec = out;
  return true;
}

std::string FormatLabelFont(const LabelFontSpec& spec) {
  char size[32];
  // %g drops trailing zeros: 10.0 is written as "10" and 10.5 as "10.5".
  std::snprintf(size, sizeof size, "%g", spec.points);
  std::string text = spec.family + "," + size;
  if (spec.bold) text += ",bold";
  if (spec.italic) text += ",italic";
  return text;
}

}  // namespace quillory
