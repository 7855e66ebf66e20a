#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Converts between the UTF-8 of exchange files and the bytes of a table's code page (the name
// Dataset::CodePage() gives). Windows-1252, what new tables use, goes through the data layer's
// own tables, UTF-8 (a table with a .cpg saying so) is checked and kept as it is; the DOS and
// other Windows code pages of older tables go through iconv.
class CodePageText {
 public:
  // Raises AppError when the code page is one this system cannot convert.
  explicit CodePageText(std::string code_page);
  ~CodePageText();
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;

  std::string ToUtf8(std::string_view table_bytes);
  // Empty when the text is not valid UTF-8 or holds a character the code page lacks.
  std::optional<std::string> FromUtf8(std::string_view utf8);

  const std::string& CodePage() const { return code_page_; }

 private:
  std::string code_page_;
  bool windows_1252_;
  bool utf8_;
  void* to_utf8_ = nullptr;    // iconv_t, for other code pages
  void* from_utf8_ = nullptr;  // iconv_t
};

// Text in a named character set (a CHARSET of vCard 2.1, a UTF-16 file) as UTF-8. Empty when the
// charset is unknown here or the bytes are not text in it; *why then says which (when given).
// Windows-1252 refuses the five bytes it leaves undefined, rather than passing them on.
std::optional<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset,
                                         std::string* why = nullptr);

}  // namespace quillory
