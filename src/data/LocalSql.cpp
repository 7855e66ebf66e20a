/*
 * Parses the small SQL dialect and answers questions about LIKE patterns. Parser walks the
 * statement once from left to right, with at_ as the next unread byte, and any mismatch ends in
 * Fail, which throws. An escape in the pattern is checked here but left in place, so the pattern
 * and its escape character must be passed on together to LikeMatches or LikeFixedFirst.
 */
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
    s.like_pattern = String("expected a quoted pattern after LIKE");
    if (AtEnd()) return s;
    const std::size_t after_pattern = at_;
    if (!EqualsIgnoringCase(Word(), "escape")) {
      at_ = after_pattern;
      Fail("unexpected text after the pattern");
    }
    const std::string escape = String("expected a quoted character after ESCAPE");
    if (escape.size() != 1) Fail("the ESCAPE string must be one character");
    if (escape[0] == '%' || escape[0] == '_') Fail("% and _ cannot be the escape character");
    s.like_escape = escape[0];
    for (std::size_t i = 0; i < s.like_pattern.size(); ++i) {
      if (s.like_pattern[i] != escape[0]) continue;
      const char next = i + 1 < s.like_pattern.size() ? s.like_pattern[i + 1] : '\0';
      // With ! as the escape character, "10!%" passes, while "10!a" and "10!" are refused.
      if (i + 1 == s.like_pattern.size() || (next != '%' && next != '_' && next != escape[0])) {
        Fail("the escape character must be followed by %, _ or itself");
      }
      // Steps over the escaped character, so that in "!!%" the second ! does not count as an
      // escape of the % after it.
      ++i;
    }
    if (!AtEnd()) Fail("unexpected text after the escape character");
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

  // Gives an empty string, without an error, when no name character comes next; the callers turn
  // that into their own message.
  std::string Word() {
    SkipBlanks();
    const std::size_t start = at_;
    while (at_ < sql_.size() && NameChar(sql_[at_])) ++at_;
    return std::string(sql_.substr(start, at_ - start));
  }

  void Keyword(std::string_view keyword) {
    const std::size_t start = at_;
    std::string word = Word();
    // The whole word is compared, so "selects" is not taken for "select" with something after it.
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
    // This is what keeps paths out: "vesk.dbf" passes, but "a/b" stops at the slash and "a.b.c" at
    // its second dot.
    if (at_ < sql_.size() && !std::isspace(static_cast<unsigned char>(sql_[at_])) &&
        sql_[at_] != ';') {
      Fail("expected a plain name, not '" + std::string(1, sql_[at_]) + "'");
    }
    return name;
  }

  std::string String(const char* what) {
    SkipBlanks();
    if (at_ >= sql_.size() || (sql_[at_] != '"' && sql_[at_] != '\'')) Fail(what);
    const char quote = sql_[at_++];
    std::string text;
    for (;;) {
      if (at_ >= sql_.size()) Fail("the pattern has no closing quote");
      const char c = sql_[at_++];
      if (c == quote) {
        // A doubled quote adds one quote and goes on: 'it''s' gives it's. The other kind of quote
        // needs no doubling.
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

  // A view, so the statement's text must outlive the parser.
  std::string_view sql_;
  std::size_t at_ = 0;
};

}  // namespace

SelectStatement ParseSelect(std::string_view sql) { return Parser(sql).Parse(); }

bool LikeMatches(std::string_view value, std::string_view pattern,
                 unsigned char (*fold)(unsigned char), std::optional<char> escape) {
  // LikeOver reads both the value and the pattern through this function, so both sides are folded
  // alike, one byte at a time.
  return LikeOver(value, pattern, escape, [fold](std::string_view text, std::size_t& at) {
    return fold(static_cast<unsigned char>(text[at++]));
  });
}

std::optional<LikeFirst> LikeFixedFirst(std::string_view pattern, std::optional<char> escape) {
  if (pattern.empty()) return std::nullopt;
  std::size_t rest = 1;
  unsigned char first = static_cast<unsigned char>(pattern[0]);
  // An escaped wildcard is a fixed first byte: "!%A" with ! as the escape gives '%'. The byte is
  // returned as the pattern has it, not folded.
  if (escape && pattern[0] == *escape && pattern.size() > 1) {
    first = static_cast<unsigned char>(pattern[1]);
    rest = 2;
  } else if (first == '%' || first == '_') {
    return std::nullopt;
  }
  // At least one % must follow: "M" alone matches nothing longer than itself and gives false,
  // "M%%" gives true.
  const bool rest_is_any =
      rest < pattern.size() && pattern.find_first_not_of('%', rest) == std::string_view::npos;
  return LikeFirst{first, rest_is_any};
}

}  // namespace quillory
