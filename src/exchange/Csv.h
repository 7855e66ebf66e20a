#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// One record of a CSV file: its fields, and the line of the file on which it and each field
// starts (1-based), so that a message can point the user at the place in an editor.
struct CsvRecord {
  std::vector<std::string> fields;
  std::vector<int> lines;  // of each field
  int line = 0;
};

// Reads CSV text (RFC 4180: comma separated, or by another separator, fields optionally in double quotes, "" for a quote
// inside quotes, line breaks allowed inside quotes) one record at a time, so that a large file
// is never held twice. Accepts CRLF and LF line ends and a UTF-8 byte order mark at the start;
// skips empty lines. A quote inside an unquoted field, text after a closing quote, or a quote
// left open raises AppError naming the line, because guessing at such a file would append wrong
// entries. The text must outlive the reader.
class CsvReader {
 public:
  CsvReader(std::string_view text, std::string file_name, char separator = ',');
  // Reads the next record into record; false at the end of the text.
  bool Next(CsvRecord& record);
  // How far the reader has come, in bytes of the text, for a progress bar.
  std::size_t Position() const { return pos_; }

 private:
  [[noreturn]] void Fail(int line, const std::string& what) const;
  bool AtLineEnd(std::size_t at) const;
  void SkipLineEnd();

  std::string_view text_;
  std::string file_name_;
  std::size_t pos_ = 0;
  int line_ = 1;
  char separator_ = ',';
};

// Appends one CSV line (ended by LF) to out. A field is quoted when it holds a comma, a quote, a
// line break or another control byte, or a blank at either end, so that every reader gets the
// exact text back.
void AppendCsvLine(std::string& out, const std::vector<std::string>& fields);

}  // namespace quillory
