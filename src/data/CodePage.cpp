/*
 * Converts text between Windows-1252 and UTF-8, checks and decodes UTF-8, translates between code
 * page names, language driver bytes and .cpg text, and folds bytes for matching. Both conversions
 * rest on kHigh, the one table for bytes 0x80 to 0x9F: CodePointOf indexes it by byte,
 * Utf8ToCp1252 searches it by code point. DecodeUtf8 and AppendUtf8 are a pair that carries
 * malformed bytes through unchanged, while IsValidUtf8 and Utf8ToCp1252 reject them. The
 * case-blind comparisons and ToUpperAscii go through the ASCII fold table, so they leave accented
 * letters alone.
 */
#include "data/CodePage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quillory {
namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t CodePointOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    char32_t cp = kHigh[byte - 0x80];
    return cp ? cp : byte;  // undefined bytes keep their C1 code point
  }
  return byte;
}

// Base letters of Windows-1252 bytes 0xC0..0xFF after folding to upper case.
constexpr std::string_view kAccentBase =
    "AAAAAAACEEEEIIIIDNOOOOO\xD7OUUUUY\xDESAAAAAAACEEEEIIIIDNOOOOO\xF7OUUUUY\xDEY";

// Starts from the identity, so a byte no rule names folds to itself. With accents, 0xE9 (é) takes
// entry 0x29 of kAccentBase, which is E. The multiplication and division signs map to themselves,
// and the small thorn maps to the capital one.
std::array<std::uint8_t, 256> MakeFoldTable(bool accents) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  if (accents) {
    for (int i = 0xC0; i <= 0xFF; ++i) table[i] = static_cast<std::uint8_t>(kAccentBase[i - 0xC0]);
    table[0x8A] = table[0x9A] = 'S';  // Š š
    table[0x8E] = table[0x9E] = 'Z';  // Ž ž
    table[0x8C] = table[0x9C] = 'O';  // Œ œ
    table[0x9F] = 'Y';                // Ÿ
  }
  return table;
}

const std::array<std::uint8_t, 256> kFoldAccents = MakeFoldTable(true);
const std::array<std::uint8_t, 256> kFoldAscii = MakeFoldTable(false);

}  // namespace

// U+00E9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and its low six bits are 0x29. The range 0xDC80 to
// 0xDCFF must be tested before the three-byte case, which would otherwise encode a stray byte as a
// surrogate.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
    out += static_cast<char>(cp & 0xFF);  // a byte DecodeUtf8 found in no character
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The caller must pass `at` below text.size(), because the lead byte is read unchecked. Each call
// advances by at least one byte, so a loop over the text ends.
char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  }
  // Leads 0xC0, 0xC1, 0xF5 and above, and lone continuation bytes, leave extra at 0 and fail here,
  // as does a character cut off by the end of the text.
  bool good = extra > 0 && at + extra < text.size();
  for (int k = 1; good && k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    good = (next & 0xC0) == 0x80;
    cp = (cp << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // The smallest value for each length refuses overlong forms: 0xE0 0x80 0x80 decodes to 0, below
  // 0x800.
  if (good && (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
    good = false;
  }
  // Only the lead byte is consumed, so the bytes after it are decoded afresh. A lone 0xE9 gives
  // 0xDCE9, which AppendUtf8 turns back into 0xE9.
  if (!good) {
    ++at;
    return 0xDC00 | lead;
  }
  at += 1 + extra;
  return cp;
}

bool IsUndefinedInCp1252(char32_t cp) { return cp >= 0x80 && cp < 0xA0 && kHigh[cp - 0x80] == 0; }

namespace {

// The length of text's leading run of ASCII bytes, up to a multiple of eight.
std::size_t AsciiWords(std::string_view text) {
  std::size_t i = 0;
  // memcpy reads the word without needing aligned text. The mask picks the top bit of all eight
  // bytes, so byte order does not matter; the caller checks the remaining bytes one by one.
  for (std::uint64_t word; i + sizeof word <= text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & 0x8080808080808080ULL) break;
  }
  return i;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (std::size_t i = AsciiWords(text); i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  // A leading run of ASCII, most of an address book's text, eight bytes at a time.
  for (std::size_t i = AsciiWords(text); i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = lead;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F;
      } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F;
      } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07;
      } else {
        return false;
      }
    }
    // A lead byte always has extra of at least 1 here, so the last continuation byte must lie
    // inside the text: a three-byte lead at index 4 of 6 bytes would need index 6 and is refused.
    if (i + extra >= text.size() + (extra == 0)) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Cannot fail: a byte without a character in the code page is encoded as its own value, 0x81 as
// U+0081.
std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size() + cp1252.size() / 4);
  for (unsigned char byte : cp1252) AppendUtf8(out, CodePointOf(byte));
  return out;
}

// Stops at the first character it cannot convert, so a failed call returns the part converted up
// to there. Passing null for ok gives up the only sign of that.
std::string Utf8ToCp1252(std::string_view utf8, bool* ok) {
  std::string out;
  out.reserve(utf8.size());
  bool good = true;
  for (std::size_t i = 0; i < utf8.size() && good;) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    int extra = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      extra = 3;
    } else {
      good = false;
      break;
    }
    if (i + extra >= utf8.size() && extra > 0) {  // cut off inside a character
      good = false;
      break;
    }
    for (int k = 1; k <= extra; ++k) {
      unsigned char cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) {
        good = false;
        break;
      }
      cp = (cp << 6) | (cont & 0x3F);
    }
    if (!good) break;
    // Overlong forms and surrogates are malformed.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      good = false;
      break;
    }
    i += 1 + extra;
    // ASCII and U+00A0 to U+00FF have the same value as their byte; the others must be found in
    // kHigh.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    int found = -1;
    // The euro sign U+20AC is entry 0 and becomes byte 0x80. The zero entries never match, since
    // cp is at least 0x80 here, so U+0081 is refused.
    for (int k = 0; k < 32; ++k) {
      if (kHigh[k] == cp) {
        found = k;
        break;
      }
    }
    if (found < 0) {
      good = false;
      break;
    }
    out += static_cast<char>(0x80 + found);
  }
  if (ok) *ok = good;
  return out;
}

std::string CodePageOfLanguageDriver(std::uint8_t ldid) {
  switch (ldid) {
    case 0x01:
      return "IBM437";
    case 0x02:
      return "IBM850";
    case 0x64:
      return "IBM852";
    case 0xC8:
      return "windows-1250";
    case 0xC9:
      return "windows-1251";
    default:  // 0x03, 0x57, 0x58, 0x59, none or unknown
      return "windows-1252";
  }
}

std::string CodePageOfCpg(std::string_view text) {
  // The file may carry a byte order mark, blanks and a line break around the name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string name;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') name += c;
  }
  name = ToUpperAscii(name);
  if (name == "UTF-8" || name == "UTF8" || name == "65001") return std::string(kUtf8);
  // At most one prefix is removed, after blanks are gone and letters are upper case: "ansi 1251"
  // becomes "ANSI1251", then "1251", and returns "windows-1251".
  for (std::string_view prefix : {"ANSI", "WINDOWS-", "CP", "IBM", "OEM"}) {
    if (name.rfind(prefix, 0) == 0) {
      name.erase(0, prefix.size());
      break;
    }
  }
  if (name == "1252") return std::string(kWindows1252);
  if (name == "1250" || name == "1251") return "windows-" + name;
  if (name == "437" || name == "850" || name == "852") return "IBM" + name;
  return {};
}

std::string CpgTextOf(std::string_view code_page) {
  if (IsUtf8(code_page)) return std::string(kUtf8);
  std::string number;
  // Keeps just the digits: "windows-1251" gives "1251" and "IBM850" gives "850", both of which
  // CodePageOfCpg reads back.
  for (const char c : code_page) {
    if (c >= '0' && c <= '9') number += c;
  }
  return number;
}

std::size_t CharacterCut(std::string_view text, std::size_t size, std::string_view code_page) {
  if (text.size() <= size) return text.size();
  if (!IsUtf8(code_page)) return size;
  // Back over continuation bytes to the lead byte of the character that would be split.
  std::size_t cut = size;
  // text[cut] is the first byte that would be left out. For "aé" (0x61 0xC3 0xA9) and size 2 it is
  // 0xA9, so the cut moves to 1. Three steps back suffice for a four-byte character; if no lead
  // byte is found by then, the text is not UTF-8 and is cut at size.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 && size - cut < 3) {
    --cut;
  }
  return (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 ? size : cut;
}

std::uint8_t FoldByte(std::uint8_t byte, bool accents) {
  return accents ? kFoldAccents[byte] : kFoldAscii[byte];
}

const std::uint8_t* FoldTable(bool accents) {
  return accents ? kFoldAccents.data() : kFoldAscii.data();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldByte(static_cast<std::uint8_t>(a[i]), false) !=
        FoldByte(static_cast<std::uint8_t>(b[i]), false))
      return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // The length test comes first because the unsigned subtraction would wrap for a suffix longer
  // than the text.
  return text.size() >= suffix.size() &&
         EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string HexEscaped(std::string_view text, std::string_view prefix, bool (*escape)(char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!escape(c)) {
      out += c;
      continue;
    }
    // char may be signed, so a byte from 0x80 up would shift to a negative index without this
    // conversion.
    const auto byte = static_cast<unsigned char>(c);
    out += prefix;
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(FoldByte(static_cast<std::uint8_t>(c), false));
  return out;
}

}  // namespace quillory
