#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// vCard text (versions 2.1, 3.0 and 4.0) as this program reads and writes it.
//
// Reading turns a file into cards, one at a time; each card is a list of properties with their
// parameters and their values in UTF-8. What the transfer took away is undone here: folded lines
// are joined (in 2.1 the blank that starts a continuation is part of the value, in 3.0 and 4.0
// it is not), quoted-printable is decoded (its soft line breaks included) and a CHARSET
// parameter of 2.1 is applied; 2.1 text without one that is not UTF-8 is read as Windows-1252.
// Backslash escapes are left in the value, because only the caller knows which properties are
// structured (UnescapeText, SplitStructured).

// One parameter: its name in upper case and its values. A bare 2.1 parameter ("HOME", "FAX",
// "QUOTED-PRINTABLE") is read as TYPE=... or ENCODING=... as 2.1 means it.
struct VCardParam {
  std::string name;
  std::vector<std::string> values;
};

struct VCardProperty {
  std::string name;  // upper case, without a group ("item1.TEL" is TEL)
  std::vector<VCardParam> params;
  std::string value;  // UTF-8, escapes still in; empty when fault is set
  // Why the value could not be decoded (an unknown charset, bytes that are not UTF-8, a
  // base64 value); empty when it could.
  std::string fault;
  int line = 0;  // where the property starts in the file, from 1

  const VCardParam* Param(std::string_view name) const;
  // Whether TYPE holds type (letter case ignored), in any of the ways the versions write it.
  bool HasType(std::string_view type) const;
};

struct VCard {
  int number = 0;       // counted from 1 in the file
  int line = 0;         // of its BEGIN:VCARD
  std::string version;  // as written: "2.1", "3.0", "4.0"; empty when the card has none
  std::vector<VCardProperty> properties;

  bool IsVersion21() const { return version == "2.1" || version == "2.0"; }
  // The first property of that name, or nullptr.
  const VCardProperty* Find(std::string_view name) const;
};

// Reads the cards of a vCard file one at a time; the text must outlive the reader. Takes UTF-8
// with or without a byte order mark, and UTF-16 with one; LF, CRLF or CR line ends; empty lines
// between cards. Text outside a card, a card without END:VCARD or a line inside a card that is
// no property raise AppError naming the line: such a file is not understood well enough to
// import any of it. A card nested in another (a 2.1 AGENT) is skipped with its host.
class VCardReader {
 public:
  VCardReader(std::string_view text, std::string file_name);
  // Reads the next card; false at the end of the text.
  bool Next(VCard& card);
  // Whether Next failed because the text ended inside a card.
  bool EndedInACard() const { return ended_in_a_card_; }
  // How far the reader has come, in bytes of the text, for a progress bar.
  std::size_t Position() const { return pos_; }
  std::size_t Size() const { return text_.size(); }
  // Lines and cards read so far.
  int Lines() const { return line_; }
  int Cards() const { return cards_; }

  // The text as this reader reads it: converted to UTF-8, without its byte order mark.
  std::string_view Text() const { return text_; }
  // A reader of the bytes [from, to) of Text(), which must start a line, counting lines and
  // cards on from those before it: where this reader would be after the card that ends before
  // `from`, it reads the cards up to `to` as this one would. It views this reader's text.
  VCardReader Part(std::size_t from, std::size_t to, int lines_before, int cards_before) const;

 private:
  struct Line {
    std::string_view text;
    int number;
  };
  VCardReader() = default;
  bool NextLine(Line& line);
  // The physical lines of the next card into lines_ (without those of nested cards); false at
  // the end of the text.
  bool NextCardLines(int& number, int& first_line);
  [[noreturn]] void Fail(int line, const std::string& what) const;
  void ParseProperty(std::string_view logical, int line, bool v21, VCardProperty& property);

  std::vector<Line> lines_;               // the current card's, kept for their room
  std::string logical_;                   // a property folded over several lines, joined
  std::vector<std::string_view> parts_;   // of the property being read
  std::vector<std::string_view> values_;  // of the parameter being read
  std::string utf8_;                      // the text converted from UTF-16, when it was that
  std::string_view text_;
  std::string file_name_;
  std::size_t pos_ = 0;
  bool ended_in_a_card_ = false;
  int line_ = 0;
  int cards_ = 0;
};

// A text value with its escapes undone: "\n" and "\N" are line breaks, "\\" "\," "\;" "\:" the
// character itself. 2.1 knows only "\;" and "\\" (and "\,", which its writers use); any other
// backslash is kept as written.
std::string UnescapeText(std::string_view value, bool v21);

// The components of a structured value (N, ADR, ORG) split at the semicolons that are not
// escaped, each unescaped. In 3.0 and 4.0 a comma that is not escaped separates the values of a
// list within a component; they are joined with list_separator.
std::vector<std::string> SplitStructured(std::string_view value, bool v21,
                                         std::string_view list_separator);
// The same into components, whose room a caller reading many cards keeps.
void SplitStructured(std::string_view value, bool v21, std::string_view list_separator,
                     std::vector<std::string>& components);

// Writes vCard 3.0 (RFC 2426) or 4.0 (RFC 6350), which share their text rules: CRLF line ends,
// lines folded at 75 bytes without splitting a UTF-8 character, the same escapes.
class VCardWriter {
 public:
  explicit VCardWriter(std::string& out) : out_(out) {}
  void Begin(std::string_view version);  // BEGIN:VCARD and VERSION:<version>
  void End();
  // One property; `params` is written as it is (";TYPE=voice"), the components are escaped and
  // joined with ';' (one component for a text value).
  void Property(std::string_view name, std::string_view params,
                const std::vector<std::string_view>& components);

 private:
  void Fold(const std::string& line);
  std::string& out_;
};

// The exact text of a value as this program's X-QUILLORY-<field> properties carry it, for values
// the ordinary properties cannot bring back unchanged: UTF-8 with every control byte, blank,
// '%', backslash, comma and semicolon written as %XX, so that no reader or writer of vCards
// that keeps unknown properties has anything in it to unescape, fold away or trim.
std::string ExactValue(std::string_view text);
// The text back; empty when `value` is no such value (a '%' without two hex digits, or bytes that
// are not UTF-8).
std::optional<std::string> TextOfExactValue(std::string_view value);

// A text escaped for a vCard 3.0 or 4.0 value: backslash, comma, semicolon and line breaks (CR, LF
// or CRLF, each as one "\n"). The other control bytes, which a vCard value may not hold, are
// written as blanks (a tab stays); ExactValue keeps them where a value must come back unchanged.
std::string EscapeText(std::string_view text);

}  // namespace quillory
