#include "data/LocalSql.h"

#include <cctype>

#include "data/AppError.h"
#include "data/CodePage.h"

namespace quillory {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view sql) : sql_(sql) {}

  SelectStatement Parse() {
    SelectStatement s;
    Keyword("select");
    SkipBlanks();
    if (!Take('*')) Fail("expected * after SELECT");
    Keyword("from");
    s.table = Name("a table name after FROM", true);
    if (AtEnd()) return s;
    Keyword("where");
    s.where_field = Name("a field name after WHERE", false);
    Keyword("like");
    s.like_pattern = String();
    if (!AtEnd()) Fail("unexpected text after the pattern");
    return s;
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) {
    throw AppError("Invalid SQL statement: " + reason + ": " + std::string(sql_));
  }

  void SkipBlanks() {
    while (at_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[at_]))) ++at_;
  }

  bool AtEnd() {
    SkipBlanks();
    if (at_ < sql_.size() && sql_[at_] == ';') {
      ++at_;
      SkipBlanks();
    }
    return at_ == sql_.size();
  }

  bool Take(char c) {
    if (at_ < sql_.size() && sql_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  static bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '$';
  }

  std::string Word() {
    SkipBlanks();
    const std::size_t start = at_;
    while (at_ < sql_.size() && NameChar(sql_[at_])) ++at_;
    return std::string(sql_.substr(start, at_ - start));
  }

  void Keyword(std::string_view keyword) {
    const std::size_t start = at_;
    std::string word = Word();
    if (!EqualsIgnoringCase(word, keyword)) {
      at_ = start;
      Fail("expected " + ToUpperAscii(keyword));
    }
  }

  std::string Name(const std::string& what, bool allow_extension) {
    std::string name = Word();
    if (name.empty()) Fail("expected " + what);
    if (allow_extension && at_ < sql_.size() && sql_[at_] == '.') {
      ++at_;
      const std::size_t start = at_;
      while (at_ < sql_.size() && NameChar(sql_[at_])) ++at_;
      if (at_ == start) Fail("expected a plain table name");
      name += "." + std::string(sql_.substr(start, at_ - start));
    }
    if (at_ < sql_.size() && !std::isspace(static_cast<unsigned char>(sql_[at_])) &&
        sql_[at_] != ';') {
      Fail("expected a plain name, not '" + std::string(1, sql_[at_]) + "'");
    }
    return name;
  }

  std::string String() {
    SkipBlanks();
    if (at_ >= sql_.size() || (sql_[at_] != '"' && sql_[at_] != '\'')) {
      Fail("expected a quoted pattern after LIKE");
    }
    const char quote = sql_[at_++];
    std::string text;
    for (;;) {
      if (at_ >= sql_.size()) Fail("the pattern has no closing quote");
      const char c = sql_[at_++];
      if (c == quote) {
        if (at_ < sql_.size() && sql_[at_] == quote) {
          text += quote;
          ++at_;
          continue;
        }
        return text;
      }
      text += c;
    }
  }

  std::string_view sql_;
  std::size_t at_ = 0;
};

}  // namespace

SelectStatement ParseSelect(std::string_view sql) { return Parser(sql).Parse(); }

bool LikeMatches(std::string_view value, std::string_view pattern,
                 unsigned char (*fold)(unsigned char)) {
  // Greedy match with one backtrack point: the last % seen.
  std::size_t v = 0, p = 0;
  std::size_t star_p = std::string_view::npos, star_v = 0;
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      star_p = p++;
      star_v = v;
    } else if (p < pattern.size() &&
               (pattern[p] == '_' || fold(static_cast<unsigned char>(pattern[p])) ==
                                         fold(static_cast<unsigned char>(value[v])))) {
      ++p;
      ++v;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      v = ++star_v;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

}  // namespace quillory
