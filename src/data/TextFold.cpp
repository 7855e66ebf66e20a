/*
 * Folds text so that values differing only in letter case, or in accents where the code page
 * allows, compare equal. The constructor settles the mode once: single-byte text goes through a
 * 256-way byte table, UTF-8 text is decoded, folded by code point and encoded again. Fold,
 * FirstKey and Like share these foldings, so index keys and matches agree on what is alike.
 */
#include "data/TextFold.h"

#include "data/CodePage.h"
#include "data/LocalSql.h"

namespace quillory {
namespace {

#include "data/UnicodeFoldTable.inc"

// Both ends are exclusive, and the tables are indexed by distance from the block's start: é (0xE9)
// reads kFold0080[0x69]. The asserts keep those look-ups inside the tables.
constexpr char32_t kFirstBlock = 0x80, kFirstBlockEnd = 0x600;
constexpr char32_t kSecondBlock = 0x1E00, kSecondBlockEnd = 0x2000;
static_assert(sizeof kFold0080 / sizeof kFold0080[0] == kFirstBlockEnd - kFirstBlock);
static_assert(sizeof kFold1E00 / sizeof kFold1E00[0] == kSecondBlockEnd - kSecondBlock);

// The key of a folded character that is not ASCII: many characters share each of 128 keys.
std::uint8_t WideKey(char32_t folded) { return static_cast<std::uint8_t>(0x80 | (folded & 0x7F)); }

}  // namespace

char32_t FoldCodePoint(char32_t cp) {
  if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 0x20 : cp;
  if (cp < kFirstBlockEnd) return kFold0080[cp - kFirstBlock];
  if (cp >= kSecondBlock && cp < kSecondBlockEnd) return kFold1E00[cp - kSecondBlock];
  return cp;  // scripts without letter case or accents (Chinese, ...) stand for themselves
}

TextFold::TextFold(std::string_view code_page)
    : utf8_(IsUtf8(code_page)), bytes_(FoldTable(code_page == kWindows1252)) {}

std::string TextFold::Fold(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  if (!utf8_) {
    for (const char c : text) out += static_cast<char>(bytes_[static_cast<unsigned char>(c)]);
    return out;
  }
  // DecodeUtf8 moves `at` on, so the loop has no step of its own. The result may differ in length:
  // é takes two bytes, its fold E one.
  for (std::size_t at = 0; at < text.size();) AppendUtf8(out, FoldCodePoint(DecodeUtf8(text, at)));
  return out;
}

std::string TextFold::FirstCharacter(std::string_view value) const {
  if (value.empty()) return {};
  if (!utf8_)
    return std::string(1, static_cast<char>(bytes_[static_cast<unsigned char>(value[0])]));
  std::size_t at = 0;
  std::string out;
  AppendUtf8(out, FoldCodePoint(DecodeUtf8(value, at)));
  return out;
}

std::uint8_t TextFold::FirstKey(const unsigned char* value, std::size_t size) const {
  // An empty value or a leading zero byte counts as a blank.
  const std::uint8_t first = size == 0 || value[0] == 0 ? ' ' : value[0];
  if (!utf8_ || first < 0x80) {
    const std::uint8_t key = bytes_[first];
    // Key 0 marks a deleted record in the index, so a live one gets 1 instead.
    return key == 0 ? 1 : key;
  }
  std::size_t at = 0;
  const char32_t folded =
      FoldCodePoint(DecodeUtf8(std::string_view(reinterpret_cast<const char*>(value), size), at));
  // For example, 中 (U+4E2D) folds to itself and gets 0x80 | 0x2D = 0xAD.
  return folded < 0x80 ? static_cast<std::uint8_t>(folded) : WideKey(folded);
}

bool TextFold::Like(std::string_view value, std::string_view pattern,
                    std::optional<char> escape) const {
  if (!utf8_) {
    return LikeOver(value, pattern, escape, [this](std::string_view text, std::size_t& at) {
      return static_cast<char32_t>(bytes_[static_cast<unsigned char>(text[at++])]);
    });
  }
  return LikeOver(value, pattern, escape, [](std::string_view text, std::size_t& at) {
    return FoldCodePoint(DecodeUtf8(text, at));
  });
}

}  // namespace quillory
