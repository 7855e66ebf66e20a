/*
 * Turns comma-separated text into a font choice and back. Parsing cuts the text into trimmed
 * pieces, takes the first two as family and size and the rest as style words, and fills a local
 * copy that reaches the caller only once every piece has passed. Formatting writes the same order,
 * naming a style only when it is set.
 */
#include "labels/LabelFontChoice.h"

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
  // For all-blank text this end falls before begin, so the comparison below gives an empty string
  // instead of a reversed range.
  auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    pieces.push_back(Trimmed(text.substr(start, comma - start)));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}

}  // namespace

bool ParseLabelFont(const std::string& text, LabelFontChoice* choice, std::string* error) {
  const std::vector<std::string> pieces = SplitCommas(text);
  const std::string form = " (write it as \"Family,points,bold,italic\")";
  if (pieces.size() < 2 || pieces[0].empty()) {
    *error = "the font '" + text + "' needs a family and a size" + form;
    return false;
  }
  LabelFontChoice out;
  out.family = pieces[0];
  const std::string& size = pieces[1];
  const char* end = size.data() + size.size();
  // "10pt" reads as 10 but leaves ptr at the "p", short of end, so it is refused.
  auto [ptr, fault] = std::from_chars(size.data(), end, out.points);
  if (size.empty() || fault != std::errc() || ptr != end || !(out.points >= kMinFontPoints) ||
      !(out.points <= kMaxFontPoints)) {
    *error = "the font size '" + size + "' must be a number of points from 1 to 200";
    return false;
  }
  // The struct starts out bold; cleared here, "Arial,12" comes out regular and only the word
  // itself sets bold.
  out.bold = false;
  for (size_t i = 2; i < pieces.size(); ++i) {
    const std::string word = Lower(pieces[i]);
    if (word == "bold") {
      out.bold = true;
    } else if (word == "italic") {
      out.italic = true;
    } else if (!word.empty()) {
      *error = "the font style '" + pieces[i] + "' is neither bold nor italic" + form;
      return false;
    }
  }
  *choice = out;
  return true;
}

std::string FormatLabelFont(const LabelFontChoice& choice) {
  char size[32];
  std::snprintf(size, sizeof size, "%g", choice.points);
  std::string text = choice.family + "," + size;
  if (choice.bold) text += ",bold";
  if (choice.italic) text += ",italic";
  return text;
}

}  // namespace quillory
