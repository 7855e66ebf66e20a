#pragma once

#include <cstddef>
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
// Whether every byte is below 0x80 (eight at a time: most text of an address book is ASCII).
bool IsAscii(std::string_view text);
// One character of UTF-8 text at `at` (advanced past it). A byte that begins no well-formed
// character gives 0xDC00 + the byte and advances by one, so that it stands only for itself.
char32_t DecodeUtf8(std::string_view text, std::size_t& at);
// The UTF-8 of one character; a 0xDC80..0xDCFF from DecodeUtf8 gives its byte back.
void AppendUtf8(std::string& out, char32_t cp);
// Windows-1252 to UTF-8. The five bytes that Windows-1252 leaves undefined pass as U+0081 etc.,
// so that reading never loses a byte another program wrote.
std::string Cp1252ToUtf8(std::string_view cp1252);

// The names of the two code pages new tables are made in.
inline constexpr std::string_view kWindows1252 = "windows-1252";
inline constexpr std::string_view kUtf8 = "UTF-8";
inline bool IsUtf8(std::string_view code_page) { return code_page == kUtf8; }

// The code page a .cpg file beside a table names, the way dBase readers that honour one read it:
// "UTF-8", "UTF8" or "65001"; a Windows or DOS code page by number ("1252", "ANSI 1251",
// "CP850", "windows-1250", "IBM437"). The result is a name CodePageOfLanguageDriver also gives
// (or "UTF-8"); empty when the text names no code page this program can hold text in.
std::string CodePageOfCpg(std::string_view text);
// What a .cpg file holds for a code page: "UTF-8", or the Windows/DOS number ("1252").
std::string CpgTextOf(std::string_view code_page);

// How many bytes of text fit into `size` bytes without cutting a character of the code page in
// two: in UTF-8 the cut moves back to the start of the character it would split; in a
// single-byte code page it is min(size, text.size()).
std::size_t CharacterCut(std::string_view text, std::size_t size, std::string_view code_page);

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
