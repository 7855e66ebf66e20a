#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The local SQL dialect, just as far as the program uses it:
//   select * from TABLE
//   select * from TABLE where FIELD like STRING [escape STRING]
// Keywords and names in any letter case; STRING in double or single quotes (a quote doubled
// inside stands for itself); in the pattern % is any run of characters and _ one character.
// ESCAPE names one character (neither % nor _) that makes the % or _ after it, or itself, an
// ordinary character of the pattern; anything else after it is an error, as is a pattern that
// ends in it.
// TABLE is a plain name (letters, digits, '_', '-', '$' and at most one '.' for an extension),
// never a path, so no statement can reach anything but a table file of the folder.
struct SelectStatement {
  std::string table;
  std::optional<std::string> where_field;
  std::string like_pattern;
  std::optional<char> like_escape;
};

// Raises AppError "Invalid SQL statement: <reason>: <statement>" for anything else.
SelectStatement ParseSelect(std::string_view sql);

// LIKE: matches the whole value; `fold` maps a byte for comparison (case and accents).
bool LikeMatches(std::string_view value, std::string_view pattern,
                 unsigned char (*fold)(unsigned char), std::optional<char> escape = std::nullopt);

// LIKE over the characters that next(text, at) reads from text at byte `at` (advancing it) and
// folds: % any run of characters, _ exactly one. Greedy, with the last % as the one backtrack
// point. An escaped character (the escape byte and the one after it, checked by the parser)
// matches that one character. LikeMatches reads bytes; TextFold::Like reads UTF-8 characters.
template <typename Next>
bool LikeOver(std::string_view value, std::string_view pattern, std::optional<char> escape,
              Next next) {
  std::size_t v = 0, p = 0;
  std::size_t star_p = std::string_view::npos, star_v = 0;
  while (v < value.size()) {
    const bool escaped = escape && p + 1 < pattern.size() && pattern[p] == *escape;
    if (p < pattern.size() && !escaped && pattern[p] == '%') {
      star_p = p++;
      star_v = v;
      continue;
    }
    std::size_t value_after = v;
    std::size_t pattern_after = p + (escaped ? 1 : 0);
    bool same = false;
    if (p < pattern.size()) {
      if (!escaped && pattern[p] == '_') {
        next(value, value_after);
        ++pattern_after;
        same = true;
      } else {
        same = next(pattern, pattern_after) == next(value, value_after);
      }
    }
    if (same) {
      p = pattern_after;
      v = value_after;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      next(value, star_v);
      v = star_v;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%' &&
         !(escape && pattern[p] == *escape && p + 1 < pattern.size())) {
    ++p;
  }
  return p == pattern.size();
}

// When every value a pattern matches begins with one fixed byte: that byte, and whether the rest
// of the pattern matches any rest ("M%": 'M' and true; "M_": 'M' and false). nullopt for an
// empty pattern or one that begins with a wildcard.
struct LikeFirst {
  unsigned char byte;
  bool rest_is_any;
};
std::optional<LikeFirst> LikeFixedFirst(std::string_view pattern, std::optional<char> escape);

}  // namespace quillory
