#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

// Text of a table is kept as bytes of the table's code page. These helpers convert the
// Windows-1252 bytes that new tables use to and from UTF-8 (for the command-line tool, which
// has no Qt), name the code page of a table's language driver byte, and fold text for the
// case- and accent-blind matching of LIKE.

// UTF-8 to Windows-1252. A character the code page cannot hold, or malformed UTF-8, makes *ok
// false (when ok is given) and the result is then not to be used: nothing is replaced silently.
// The C1 controls U+0081, U+008D, U+008F, U+0090 and U+009D count as characters it cannot hold:
// their bytes are undefined in Windows-1252, and readers that decode strictly refuse a whole
// table that holds one.
std::string Utf8ToCp1252(std::string_view utf8, bool* ok);
// Whether a code point is one of those five.
bool IsUndefinedInCp1252(char32_t cp);
// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Windows-1252 to UTF-8. The five bytes that Windows-1252 leaves undefined pass as U+0081 etc.,
// so that reading never loses a byte another program wrote.
std::string Cp1252ToUtf8(std::string_view cp1252);

// The code page named by a table header's language driver byte (offset 29), as a name ICU and
// Qt know: "windows-1252", "IBM437", "IBM850", "IBM852", "windows-1250", "windows-1251".
// An empty or unknown byte reads as windows-1252.
std::string CodePageOfLanguageDriver(std::uint8_t ldid);

// Folds one byte for matching: ASCII letters to upper case and, when accents is true (the
// Windows-1252 tables), accented Windows-1252 letters to their base letter ("é" -> "E").
// Other bytes are returned unchanged.
std::uint8_t FoldByte(std::uint8_t byte, bool accents);
// The same as a table of 256 bytes, for loops over many records.
const std::uint8_t* FoldTable(bool accents);

// ASCII-only case-blind comparison, for field and file names.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);
std::string ToUpperAscii(std::string_view text);

// Whether a byte is a C0 control or DEL: the same bytes in UTF-8 and in every code page tables
// use.
constexpr bool IsControlByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
}
// The value of a hexadecimal digit (either case), or -1.
int HexDigit(char c);
// The text with every byte for which escape() holds written as prefix and two upper-case
// hexadecimal digits ("\x0A", "%0A").
std::string HexEscaped(std::string_view text, std::string_view prefix, bool (*escape)(char));

}  // namespace quillory
