#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// How the text of a table is compared: the one place that says which characters count as the
// same for the letter tabs, LIKE and Find. Letter case is ignored in every code page; the accents
// of letters too in Windows-1252 tables (é is E) and in UTF-8 tables, for every script there
// (é is E, Ł is L, ά and Α are alike, σ, ς and Σ are alike, й is И). Other single-byte code pages
// fold ASCII letters only, as they always did.
class TextFold {
 public:
  // For a table's code page (DbfLayout::code_page, Dataset::CodePage()).
  explicit TextFold(std::string_view code_page);

  bool Utf8() const { return utf8_; }
  // The text folded, in the same code page: two texts are alike when their folds are equal.
  std::string Fold(std::string_view text) const;
  // LIKE over whole characters: % any run of them, _ exactly one; `escape` as in LikeMatches.
  bool Like(std::string_view value, std::string_view pattern,
            std::optional<char> escape = std::nullopt) const;

  // The table index's key of a value's first character (the value as stored, `size` bytes,
  // padding included): never 0. In a single-byte table the folded first byte; in a UTF-8 table
  // the folded character when it is ASCII (é gives 'E'), else one of 0x80..0xFF that several
  // characters may share.
  std::uint8_t FirstKey(const unsigned char* value, std::size_t size) const;
  // Whether every value of a key begins with one and the same folded character, so that the
  // values a pattern "<that character>%" matches are exactly the key's.
  bool KeyIsExact(std::uint8_t key) const { return !utf8_ || key < 0x80; }
  // The folded first character of a value, as bytes of the code page (empty for an empty value).
  std::string FirstCharacter(std::string_view value) const;

  // The byte folding of a single-byte table (ASCII letters only for UTF-8).
  const std::uint8_t* ByteTable() const { return bytes_; }

 private:
  bool utf8_;
  const std::uint8_t* bytes_;
};

// A character's fold in UTF-8 tables: its base letter in upper case ('é' -> 'E', 'ς' -> 'Σ').
char32_t FoldCodePoint(char32_t cp);

}  // namespace quillory
