#include "exchange/Csv.h"

#include <algorithm>

#include "data/AppError.h"
#include "data/CodePage.h"

namespace quillory {

CsvReader::CsvReader(std::string_view text, std::string file_name, char separator)
    : text_(text), file_name_(std::move(file_name)), separator_(separator) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
}

void CsvReader::Fail(int line, const std::string& what) const {
  throw AppError(file_name_ + ": line " + std::to_string(line) + ": " + what);
}

bool CsvReader::AtLineEnd(std::size_t at) const {
  return at >= text_.size() || text_[at] == '\n' ||
         (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n');
}

void CsvReader::SkipLineEnd() {
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  ++line_;
}

bool CsvReader::Next(CsvRecord& record) {
  const std::size_t n = text_.size();
  while (pos_ < n && AtLineEnd(pos_)) SkipLineEnd();  // an empty line holds no record
  if (pos_ >= n) return false;
  record.fields.clear();
  record.lines.clear();
  record.line = line_;
  for (;;) {  // one field per pass
    std::string& field = record.fields.emplace_back();
    record.lines.push_back(line_);
    if (pos_ < n && text_[pos_] == '"') {
      const int opened_on = line_;
      ++pos_;
      for (;;) {
        if (pos_ >= n) Fail(opened_on, "a quoted field is not closed");
        if (text_[pos_] == '"') {
          if (pos_ + 1 < n && text_[pos_ + 1] == '"') {
            field += '"';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        // Up to the next quote in one piece; the line breaks in it still count as lines.
        std::size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos) quote = n;
        const std::string_view piece = text_.substr(pos_, quote - pos_);
        line_ += static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
        field += piece;
        pos_ = quote;
      }
      if (pos_ < n && text_[pos_] != separator_ && !AtLineEnd(pos_)) {
        Fail(line_, "text after the closing quote of a field");
      }
    } else {
      const std::size_t start = pos_;
      while (pos_ < n && text_[pos_] != separator_ && !AtLineEnd(pos_)) {
        if (text_[pos_] == '"') Fail(line_, "a quote inside a field that is not quoted");
        ++pos_;
      }
      field.assign(text_.substr(start, pos_ - start));
    }
    if (pos_ < n && text_[pos_] == separator_) {
      ++pos_;  // a comma at the very end of the text still ends an empty last field
      continue;
    }
    break;
  }
  if (pos_ < n) SkipLineEnd();
  return true;
}

void AppendCsvLine(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (f) out += ',';
    const std::string& value = fields[f];
    // Quoted also for any other control byte, so that a reader that trims or splits at them
    // is told plainly where the value begins and ends.
    const bool quote =
        std::any_of(value.begin(), value.end(),
                    [](char c) { return IsControlByte(c) || c == ',' || c == '"'; }) ||
        (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quote) {
      out += value;
      continue;
    }
    out += '"';
    for (char c : value) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += '\n';
}

}  // namespace quillory
