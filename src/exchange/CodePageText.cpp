#include "exchange/CodePageText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "exchange/Substitutes.h"

namespace quillory {
namespace {

iconv_t Open(const std::string& to, const std::string& from) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw AppError("The table's code page " + (to == "UTF-8" ? from : to) +
                   " cannot be converted on this system");
  }
  return cd;
}

// Runs one whole conversion; nullopt on an invalid or unconvertible sequence.
std::optional<std::string> Convert(void* handle, std::string_view in) {
  iconv_t cd = static_cast<iconv_t>(handle);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(in.size() * 4 + 4, '\0');
  char* in_ptr = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

CodePageText::CodePageText(std::string code_page)
    : code_page_(std::move(code_page)),
      windows_1252_(EqualsIgnoringCase(code_page_, "windows-1252")),
      utf8_(IsUtf8(code_page_)) {
  if (!windows_1252_ && !utf8_) {
    to_utf8_ = Open("UTF-8", code_page_);
    from_utf8_ = Open(code_page_, "UTF-8");
  }
}

CodePageText::~CodePageText() {
  if (to_utf8_) iconv_close(static_cast<iconv_t>(to_utf8_));
  if (from_utf8_) iconv_close(static_cast<iconv_t>(from_utf8_));
}

std::string CodePageText::ToUtf8(std::string_view table_bytes) {
  if (windows_1252_) return Cp1252ToUtf8(table_bytes);
  if (utf8_) {
    if (IsValidUtf8(table_bytes)) return std::string(table_bytes);
    // Another program's stray byte shows as a replacement character; the rest stays exact.
    std::string out;
    for (std::size_t at = 0; at < table_bytes.size();) {
      const char32_t cp = DecodeUtf8(table_bytes, at);
      AppendUtf8(out, cp >= 0xDC80 && cp <= 0xDCFF ? 0xFFFD : cp);
    }
    return out;
  }
  // Every byte of the DOS and Windows code pages has a character, so this does not fail on
  // them; should an odd byte turn up, show it as a replacement character rather than stop.
  if (auto text = Convert(to_utf8_, table_bytes)) return *text;
  std::string out;
  for (char c : table_bytes) {
    auto one = Convert(to_utf8_, std::string_view(&c, 1));
    out += one ? *one : "\xEF\xBF\xBD";
  }
  return out;
}

std::optional<std::string> CodePageText::FromUtf8(std::string_view utf8) {
  // ASCII is the same bytes in every code page a table may have: most values of an import are
  // only that, and need no conversion.
  if (IsAscii(utf8)) return std::string(utf8);
  if (windows_1252_) {
    bool ok = false;
    std::string bytes = Utf8ToCp1252(utf8, &ok);
    if (!ok) return std::nullopt;
    return bytes;
  }
  if (utf8_) {
    if (!IsValidUtf8(utf8)) return std::nullopt;
    return std::string(utf8);  // every character has its bytes: nothing to substitute
  }
  return Convert(from_utf8_, utf8);
}

std::optional<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset,
                                         std::string* why) {
  auto fail = [&](std::string text) -> std::optional<std::string> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  const std::string name(charset);
  if (EqualsIgnoringCase(name, "UTF-8") || EqualsIgnoringCase(name, "US-ASCII") ||
      EqualsIgnoringCase(name, "ASCII")) {
    if (!IsValidUtf8(bytes)) return fail("the text is not valid " + ShortName(name));
    return std::string(bytes);
  }
  if (EqualsIgnoringCase(name, "windows-1252") || EqualsIgnoringCase(name, "cp1252")) {
    for (unsigned char byte : bytes) {
      if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        return fail("byte " + std::string(hex) + " is no character of " + name);
      }
    }
    return Cp1252ToUtf8(bytes);
  }
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return fail("the charset " + ShortName(name) + " is unknown");
  }
  std::optional<std::string> text = Convert(cd, bytes);
  iconv_close(cd);
  if (!text) return fail("the text is not valid " + name);
  return text;
}

}  // namespace quillory
