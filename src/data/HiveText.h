#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The settings hive's REGEDIT4 text, without Qt, for quillory-table (which records settings on
// a first start) and anything else that must read or write the hive outside the program:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Mervane\Quillory]
//   "WndWidth"="600"            string; \ and " escaped with a backslash
//   "Flags"=dword:0000000a      32-bit number, 8 hex digits
//   "Notes"=hex(1):41,0a,42,00  a string holding a line break, as UTF-8 bytes ending in 00
//   @="..."                     the key's default value
//
// Other types (hex:, hex(N):) are kept as written. Lines beginning ";" are comments; a line
// ending in "\" continues on the next. A "[-KEY]" line removes a key, "name"=- a value.
// Text is UTF-8. Key paths and value names compare without regard to ASCII letter case (the
// program folds all of Unicode; the names it uses are ASCII).

constexpr int kHiveString = 1;  // value types, numbered as the registry numbers them
constexpr int kHiveDword = 4;

struct HiveValue {
  std::string name;  // empty for the key's default value ("@")
  int type = kHiveString;
  std::string text;         // kHiveString
  std::uint32_t dword = 0;  // kHiveDword
  std::string other_data;   // any other type: the data as the file wrote it ("hex(2):41,00")
  bool removed = false;     // taken out by a "name"=- line; kept as a gap so indexes stay valid
};

struct HiveKey {
  std::string path;  // full path with its root ("HKEY_CURRENT_USER\Software\Mervane")
  std::vector<HiveValue> values;
  std::map<std::string, std::size_t> value_index;  // folded name -> position in values
  bool removed = false;                            // taken out by a "[-KEY]" line

  const HiveValue* FindValue(std::string_view name) const;
  void SetValue(const HiveValue& value);
  void RemoveValue(std::string_view name);
};

// The whole hive, keys in file order; change it through its functions only, which keep the
// index. A key exists when it or a key below it is listed. A settings file can hold many
// thousands of keys, so every lookup goes through the index: the folded paths in sorted order,
// which also finds the keys below a path in O(log n).
struct Hive {
  std::vector<HiveKey> keys;
  std::map<std::string, std::size_t> index;  // folded path -> position in keys

  HiveKey* Find(std::string_view path);
  const HiveKey* Find(std::string_view path) const;
  bool Exists(std::string_view path) const;
  HiveKey& Create(std::string_view path);
  void Remove(std::string_view path);  // the key and every key below it
  const HiveValue* FindValue(std::string_view path, std::string_view name) const;
  void Set(std::string_view path, const HiveValue& value);  // creates the key when missing
};

// The text of a hive file's bytes: a UTF-8 byte order mark is dropped, and a file that is not
// UTF-8 is read as Windows-1252, as other tools may write it.
std::string DecodeHiveBytes(std::string_view bytes);

// Parses a hive's text; nullopt when it is no hive (no REGEDIT4 header, a malformed line).
// An empty text is an empty hive.
std::optional<Hive> ParseHiveText(std::string_view text);

// The hive as the program writes it: header, then each key and its values.
std::string FormatHiveText(const Hive& hive);

// A number stored as text, as the settings store reads it; `fallback` when the text is none.
// Decimal text (leading blanks and a sign allowed) must lie in the range of a 32-bit integer;
// hexadecimal digits after "0x" or "$" ("-$10" too) give a 32-bit pattern ("$FFFFFFFF" is -1).
int StrToIntDef(std::string_view text, int fallback);

}  // namespace quillory
