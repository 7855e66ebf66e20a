#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Characters outside a table's code page: how a message names one, and what may stand in for it.
// The stand-ins are the letter without its marks for Latin letters (Ł as L, ő as ö, ß as ss
// where a code page lacks it), the usual Latin transliteration of Greek and Cyrillic (Ж as Zh,
// Ψ as Ps), and plain blanks, hyphens and quotes for their typographic kinds.

// The code point of the UTF-8 character at `at`, and its length in *length. The text must be
// valid UTF-8.
char32_t CodePointAt(std::string_view utf8, std::size_t at, std::size_t* length);

// "'Ł' (U+0141)": the character as it is and its code point, for a message.
std::string CharacterName(std::string_view utf8_character);

// What stands in for a pair of characters that transliterate together (Greek ου as ou, αυ as
// av, ευ as ev), or nullopt when the pair has no stand-in of its own.
std::optional<std::string_view> SubstituteForPair(char32_t first, char32_t second);

// What stands in for a character (UTF-8; may be empty for the Cyrillic hard and soft signs,
// which transliteration leaves out), or nullopt when nothing does.
std::optional<std::string_view> SubstituteFor(char32_t code_point);

// The position of the first CR or LF at or after `from`, or npos. (string_view's
// find_first_of("\r\n") searches the pair once for every byte, which a large file feels.)
inline std::size_t FindLineBreak(std::string_view text, std::size_t from = 0) {
  if (from >= text.size()) return std::string_view::npos;
  const std::size_t lf = text.find('\n', from);  // one memchr each, which the library vectorises
  const std::size_t cr =
      text.substr(0, lf == std::string_view::npos ? text.size() : lf).find('\r', from);
  return cr != std::string_view::npos ? cr : lf;
}

// A text from a file as a message shows it: one line, at most 40 bytes (and "..."), control
// characters escaped (\xNN) or, for the C1 ones, blanks, so that nothing in it moves a
// terminal's cursor or cuts a message short.
std::string ShortName(std::string_view utf8);

// Text folded for comparing names: letters in lower case and without their marks, Greek and
// Cyrillic transliterated, so that "Müller", "MULLER" and "Muller" are alike. UTF-8 in and out.
std::string FoldedForMatching(std::string_view utf8);

}  // namespace quillory
