/*
 * Reads REGEDIT4 text into a Hive, edits it and writes it back. ParseHiveText joins continuation
 * lines, then sends key lines to Create or Remove, and value lines through ParseQuoted and
 * ParseData to SetValue or RemoveValue. The maps store positions in the vectors under upper-cased
 * names, so a removed entry is only flagged in its vector and dropped from its map. FormatHiveText
 * walks the vectors in order and skips what is flagged. StrToIntDef stands apart and reads a
 * number out of a text.
 */
#include "data/HiveText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "data/CodePage.h"

namespace quillory {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsAllBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c) || c == '\n'; });
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view text, std::size_t& pos) {
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    // A backslash before any other character stands for itself, so a hand-written "C:\temp" reads
    // the same as "C:\\temp".
    if (c == '\\' && pos + 1 < text.size() && (text[pos + 1] == '\\' || text[pos + 1] == '"')) {
      out += text[++pos];
    } else {
      out += c;
    }
  }
  return std::nullopt;  // no closing quote
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// An empty list is valid and gives no bytes, but an empty item is not: "41," fails because of what
// follows its comma.
std::optional<std::string> ParseHexBytes(std::string_view list) {
  std::string compact;
  for (char c : list) {
    if (c != ' ' && c != '\t') compact += c;
  }
  std::string bytes;
  if (compact.empty()) return bytes;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = compact.find(',', start);
    const std::string_view item =
        std::string_view(compact).substr(start, comma == std::string::npos ? comma : comma - start);
    if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0) return std::nullopt;
    bytes += static_cast<char>(HexDigit(item[0]) * 16 + HexDigit(item[1]));
    if (comma == std::string::npos) return bytes;
    start = comma + 1;
  }
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char b : bytes) {
    if (!out.empty()) out += ',';
    out += kDigits[static_cast<unsigned char>(b) >> 4];
    out += kDigits[static_cast<unsigned char>(b) & 0xF];
  }
  return out;
}

// The data after "=": fills value (name already set); false when it is no valid data. *remove
// is set for "-".
bool ParseData(std::string_view data, HiveValue& value, bool* remove) {
  *remove = data == "-";
  if (*remove) return true;
  if (!data.empty() && data.front() == '"') {
    std::size_t pos = 0;
    std::optional<std::string> text = ParseQuoted(data, pos);
    // The closing quote must be the last character of the data; anything after it makes the line
    // invalid.
    if (!text || pos != data.size()) return false;
    value.type = kHiveString;
    value.text = std::move(*text);
    return true;
  }
  if (StartsWithIgnoringCase(data, "dword:")) {
    const std::string_view digits = data.substr(6);
    // Eight hex digits are the most that fit 32 bits. Fewer are accepted, so "dword:a" gives 10.
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    value.type = kHiveDword;
    value.dword = number;
    return true;
  }
  int type = 0;
  std::string_view list;
  if (StartsWithIgnoringCase(data, "hex:")) {
    type = 3;
    list = data.substr(4);
  } else if (StartsWithIgnoringCase(data, "hex(")) {
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos) return false;
    // In "hex(2):41,00" the "):" is found at 5, so the digits are the one character at 4 and the
    // list starts at 7.
    const std::string_view digits = data.substr(4, close - 4);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), type, 16);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
      return false;
    list = data.substr(close + 2);
  } else {
    return false;
  }
  std::optional<std::string> bytes = ParseHexBytes(list);
  if (!bytes) return false;
  // The zero bytes at the end are the terminator, not text: "hex(1):61,0a,62,00" gives the three
  // bytes a, line feed, b.
  if (type == kHiveString) {
    while (!bytes->empty() && bytes->back() == '\0') bytes->pop_back();
    value.type = kHiveString;
    value.text = std::move(*bytes);
  } else {
    value.type = type;
    value.other_data = std::string(data);
  }
  return true;
}

std::string FormatData(const HiveValue& value) {
  if (value.type == kHiveDword) {
    std::string digits(8, '0');
    // Fills from the right, four bits a digit: for 26 (0x1a), i = 0 puts "a" at position 7 and i =
    // 1 puts "1" at position 6.
    for (int i = 0; i < 8; ++i) digits[7 - i] = "0123456789abcdef"[(value.dword >> (i * 4)) & 0xF];
    return "dword:" + digits;
  }
  if (value.type != kHiveString) return value.other_data;
  // A line break cannot stand inside a quoted string of this format; such a text is written as
  // the bytes of a string value so that it reads back unchanged.
  if (value.text.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) {
    // The zero byte added here is the terminator that ParseData takes off again.
    return "hex(1):" + HexBytes(value.text + '\0');
  }
  return Quote(value.text);
}

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

}  // namespace

// The pointer leads into values, so a SetValue that adds another value may leave it dangling.
const HiveValue* HiveKey::FindValue(std::string_view name) const {
  auto it = value_index.find(ToUpperAscii(name));
  return it == value_index.end() ? nullptr : &values[it->second];
}

void HiveKey::SetValue(const HiveValue& value) {
  // The size before the push is the position the new value will get. When the folded name is
  // already there, emplace changes nothing and the value is replaced at its old place, with the
  // new spelling of its name.
  auto [it, added] = value_index.emplace(ToUpperAscii(value.name), values.size());
  if (added) {
    values.push_back(value);
  } else {
    values[it->second] = value;
  }
}

void HiveKey::RemoveValue(std::string_view name) {
  auto it = value_index.find(ToUpperAscii(name));
  if (it == value_index.end()) return;
  // Erasing from the vector would shift the positions the index holds for later values. Setting
  // the same name again adds a new value at the end instead of reviving this one.
  values[it->second].removed = true;
  value_index.erase(it);
}

HiveKey* Hive::Find(std::string_view path) {
  auto it = index.find(ToUpperAscii(path));
  return it == index.end() ? nullptr : &keys[it->second];
}

const HiveKey* Hive::Find(std::string_view path) const {
  // The other Find only reads the index and hands out a pointer, so nothing in the const hive is
  // changed by the cast.
  return const_cast<Hive*>(this)->Find(path);
}

bool Hive::Exists(std::string_view path) const {
  // The root exists even in an empty hive, where the index has no entry for it.
  if (EqualsIgnoringCase(path, kRoot)) return true;
  const std::string folded = ToUpperAscii(path);
  if (index.count(folded) != 0) return true;
  const std::string prefix = folded + '\\';
  // The first path not sorting before the prefix is a key below, if there is one. With only
  // "ROOT\A\B" listed, "ROOT\A" exists by this test.
  auto below = index.lower_bound(prefix);
  return below != index.end() && below->first.compare(0, prefix.size(), prefix) == 0;
}

// The reference is good only until the next Create, which may move all the keys as the vector
// grows. A key already listed keeps the spelling of its path.
HiveKey& Hive::Create(std::string_view path) {
  auto [it, added] = index.emplace(ToUpperAscii(path), keys.size());
  if (added) keys.push_back(HiveKey{std::string(path), {}, {}, false});
  return keys[it->second];
}

void Hive::Remove(std::string_view path) {
  // The key itself need not be listed: a path known only from the keys below it still loses all of
  // those.
  const std::string folded = ToUpperAscii(path);
  if (auto exact = index.find(folded); exact != index.end()) {
    keys[exact->second].removed = true;
    index.erase(exact);
  }
  // The keys below it sort together after "PATH\"; a sibling such as "PATHD" or "PATH1" may sort
  // between the key and them.
  const std::string prefix = folded + '\\';
  auto it = index.lower_bound(prefix);
  while (it != index.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
    keys[it->second].removed = true;
    // The values of a removed key are not flagged one by one; skipping the key skips them.
    // Creating the path again starts a new, empty key at the end.
    it = index.erase(it);
  }
}

const HiveValue* Hive::FindValue(std::string_view path, std::string_view name) const {
  const HiveKey* key = Find(path);
  return key != nullptr ? key->FindValue(name) : nullptr;
}

void Hive::Set(std::string_view path, const HiveValue& value) { Create(path).SetValue(value); }

std::string DecodeHiveBytes(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // The choice is made for the whole text: a single byte sequence that is not UTF-8 makes all of
  // it be read as Windows-1252.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp1252ToUtf8(bytes);
}

std::optional<Hive> ParseHiveText(std::string_view text) {
  Hive hive;
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    // A text ending in a line feed gives one empty last line, which the loop below skips.
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  bool header_seen = false;
  std::size_t current = std::string::npos;  // index of the key being read
  bool current_removed = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A copy, because continuation lines are appended to it, while the entries of lines are views
    // into the text.
    std::string line(Trim(lines[i]));
    // Continuation lines (long hex lists).
    while (!line.empty() && line.back() == '\\' && line.front() != '[' && i + 1 < lines.size()) {
      // The backslash goes and the next line is joined without its indentation: "41,\" and "  42"
      // make "41,42". The loop then looks at the new end, so any number of lines can follow.
      line.pop_back();
      line += Trim(lines[++i]);
    }
    if (line.empty() || line.front() == ';') continue;
    if (!header_seen) {
      // Only blank lines and comments may come before the header, which must match in letter case
      // too.
      if (line != "REGEDIT4") return std::nullopt;
      header_seen = true;
      continue;
    }
    if (line.front() == '[') {
      // The least size of three refuses "[]", so the path is never empty when its first character
      // is read below.
      if (line.back() != ']' || line.size() < 3) return std::nullopt;
      std::string path = line.substr(1, line.size() - 2);
      current_removed = path.front() == '-';
      if (current_removed) {
        hive.Remove(std::string_view(path).substr(1));
        current = std::string::npos;
      } else {
        HiveKey& key = hive.Create(path);
        // Kept as a position, since a pointer to the key could dangle after a later Create.
        current = static_cast<std::size_t>(&key - hive.keys.data());
      }
      continue;
    }
    // These lines are skipped unparsed, so a malformed one does not make the whole text invalid.
    if (current_removed) continue;                          // values under a removed key
    if (current == std::string::npos) return std::nullopt;  // a value before any key
    HiveValue value;
    std::size_t pos = 0;
    // The name stays empty, which is how the default value is stored and looked up.
    if (line.front() == '@') {
      pos = 1;
    } else {
      std::optional<std::string> name = ParseQuoted(line, pos);
      if (!name) return std::nullopt;
      value.name = std::move(*name);
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    bool remove = false;
    if (!ParseData(Trim(std::string_view(line).substr(pos + 1)), value, &remove)) {
      return std::nullopt;
    }
    HiveKey& key = hive.keys[current];
    if (remove) {
      key.RemoveValue(value.name);
    } else {
      key.SetValue(value);
    }
  }
  // A file with nothing in it holds no keys; any other text must have begun with the header.
  if (!header_seen && !IsAllBlank(text)) return std::nullopt;
  return hive;
}

std::string FormatHiveText(const Hive& hive) {
  std::string out = "REGEDIT4\n";
  for (const HiveKey& key : hive.keys) {
    if (key.removed) continue;
    out += "\n[" + key.path + "]\n";
    for (const HiveValue& value : key.values) {
      if (value.removed) continue;
      out += (value.name.empty() ? std::string("@") : Quote(value.name)) + '=' + FormatData(value) +
             '\n';
    }
  }
  return out;
}

int StrToIntDef(std::string_view s, int fallback) {
  auto hex = [](std::string_view digits, std::uint64_t* out) {
    if (digits.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : digits) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return false;
      v = v * 16 + static_cast<std::uint64_t>(digit);
      // Tested after each digit, so v cannot overflow its 64 bits however long the text is, while
      // leading zeros are allowed in any number.
      if (v > 0xFFFFFFFFull) return false;
    }
    *out = v;
    return true;
  };
  // This form is recognised only at the very start: " 0x10" and "-0x10" go on to the decimal loop,
  // which stops at the x and gives the fallback.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    std::uint64_t v = 0;
    return hex(s.substr(2), &v) ? static_cast<int>(static_cast<std::uint32_t>(v)) : fallback;
  }
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i < s.size() && s[i] == '$') {
    std::uint64_t v = 0;
    if (!hex(s.substr(i + 1), &v)) return fallback;
    std::uint32_t bits = static_cast<std::uint32_t>(v);
    // Negated as unsigned, where wrapping is defined: "-$10" gives 0xFFFFFFF0, which is -16.
    if (negative) bits = 0u - bits;
    return static_cast<int>(bits);
  }
  // Nothing but blanks, or a sign without digits, is no number.
  if (i >= s.size()) return fallback;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return fallback;
    v = v * 10 + (s[i] - '0');
    // One more than the largest int is let through here because the sign is not applied yet:
    // "-2147483648" is valid, and "2147483648" is refused by the range test below. Stopping here
    // also keeps v from overflowing on long texts.
    if (v > 2147483648LL) return fallback;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return fallback;
  return static_cast<int>(v);
}

}  // namespace quillory
