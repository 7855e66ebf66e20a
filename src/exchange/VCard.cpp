#include "exchange/VCard.h"

#include <algorithm>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "exchange/CodePageText.h"
#include "exchange/Substitutes.h"

namespace quillory {
namespace {

// Blanks and tabs by hand: find_first_not_of(" \t") searches the pair once for every byte.
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool IsBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlankOrTab); }

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlankOrTab(text[first])) ++first;
  while (last > first && IsBlankOrTab(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// "=XX" becomes the byte XX; an '=' that starts no such pair is kept, as mail readers do.
std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size()) {
      const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The position of the first `stop` that is not inside double quotes, or npos.
std::size_t FindUnquoted(std::string_view text, char stop, std::size_t from = 0) {
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == stop && !quoted) return i;
  }
  return std::string_view::npos;
}

// Splits at the separators that are not inside double quotes, into parts.
void SplitUnquoted(std::string_view text, char separator, std::vector<std::string_view>& parts) {
  parts.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = FindUnquoted(text, separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return;
    start = at + 1;
  }
}

// A parameter value without its quotes and with the ^ escapes of RFC 6868 undone, into out
// (whose room is kept from card to card).
void ParamValue(std::string_view raw, std::string& out) {
  raw = TrimBlanks(raw);
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
    raw = raw.substr(1, raw.size() - 2);
  out.clear();
  if (raw.find('^') == std::string_view::npos) {
    out.assign(raw);
    return;
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '^' && i + 1 < raw.size()) {
      const char next = raw[i + 1];
      if (next == 'n' || next == '^' || next == '\'') {
        out += next == 'n' ? '\n' : next == '\'' ? '"' : '^';
        ++i;
        continue;
      }
    }
    out += raw[i];
  }
}

// text in upper case (ASCII letters only) into out, reusing its room.
void AssignUpperAscii(std::string& out, std::string_view text) {
  // A card's properties mostly have the names and parameters of the card before: overwritten in
  // place, without a call to assign.
  if (out.size() != text.size()) out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

bool IsEncodingName(std::string_view word) {
  static constexpr std::string_view kNames[] = {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"};
  for (std::string_view name : kNames) {
    if (EqualsIgnoringCase(word, name)) return true;
  }
  return false;
}

// Whether a property line's parameters ask for quoted-printable: its soft line breaks must be
// joined before the line can be parsed.
bool DeclaresQuotedPrintable(std::string_view line) {
  const std::string_view head = line.substr(0, FindUnquoted(line, ':'));
  constexpr std::string_view kName = "QUOTED-PRINTABLE";
  for (std::size_t at = 0; at + kName.size() <= head.size(); ++at) {
    if ((head[at] == 'Q' || head[at] == 'q') &&
        EqualsIgnoringCase(head.substr(at, kName.size()), kName)) {
      return true;
    }
  }
  return false;
}

}  // namespace

const VCardParam* VCardProperty::Param(std::string_view wanted) const {
  for (const VCardParam& param : params) {
    if (EqualsIgnoringCase(param.name, wanted)) return &param;
  }
  return nullptr;
}

bool VCardProperty::HasType(std::string_view type) const {
  // Lengths are compared first: most of the comparisons of a large import fail on them, without
  // a call. The reader writes parameter names in upper case.
  if (type.size() == 4 && EqualsIgnoringCase(type, "pref") && Param("PREF")) return true;
  for (const VCardParam& param : params) {
    if (param.name != "TYPE") continue;
    for (const std::string& value : param.values) {
      const std::string_view trimmed = TrimBlanks(value);
      if (trimmed.size() == type.size() && EqualsIgnoringCase(trimmed, type)) return true;
    }
  }
  return false;
}

const VCardProperty* VCard::Find(std::string_view name) const {
  for (const VCardProperty& property : properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

VCardReader::VCardReader(std::string_view text, std::string file_name)
    : text_(text), file_name_(std::move(file_name)) {
  const bool le = text_.substr(0, 2) == "\xFF\xFE", be = text_.substr(0, 2) == "\xFE\xFF";
  if (le || be) {
    std::string why;
    auto utf8 = ConvertToUtf8(text_.substr(2), le ? "UTF-16LE" : "UTF-16BE", &why);
    if (!utf8) throw AppError(file_name_ + ": " + why);
    utf8_ = std::move(*utf8);
    text_ = utf8_;
  }
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
}

void VCardReader::Fail(int line, const std::string& what) const {
  throw AppError(file_name_ + ": line " + std::to_string(line) + ": " + what);
}

bool VCardReader::NextLine(Line& line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = FindLineBreak(text_, pos_);
  if (end == std::string_view::npos) end = text_.size();
  line.text = text_.substr(pos_, end - pos_);
  line.number = ++line_;
  pos_ = end;
  if (pos_ < text_.size() && text_[pos_++] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') {
    ++pos_;
  }
  return true;
}

VCardReader VCardReader::Part(std::size_t from, std::size_t to, int lines_before,
                              int cards_before) const {
  VCardReader part;
  part.text_ = text_.substr(0, to);
  part.file_name_ = file_name_;
  part.pos_ = from;
  part.line_ = lines_before;
  part.cards_ = cards_before;
  return part;
}

bool VCardReader::NextCardLines(int& number, int& first_line) {
  Line line;
  do {
    if (!NextLine(line)) return false;
  } while (IsBlank(line.text));
  if (!EqualsIgnoringCase(TrimBlanks(line.text), "BEGIN:VCARD")) {
    Fail(line.number, "text outside a card (a card begins with BEGIN:VCARD)");
  }
  number = ++cards_;
  first_line = line.number;

  std::vector<Line>& lines = lines_;
  lines.clear();
  int depth = 0;
  for (;;) {
    if (!NextLine(line)) {
      ended_in_a_card_ = true;
      Fail(first_line, "card " + std::to_string(number) + " has no END:VCARD");
    }
    // Only a line that starts with a blank, B or E can be BEGIN:VCARD or END:VCARD.
    const char first = line.text.empty() ? '\0' : line.text[0];
    if (first != ' ' && first != '\t' && first != 'B' && first != 'b' && first != 'E' &&
        first != 'e') {
      if (depth == 0) lines.push_back(line);
      continue;
    }
    const std::string_view trimmed = TrimBlanks(line.text);
    if (EqualsIgnoringCase(trimmed, "BEGIN:VCARD")) {
      ++depth;
    } else if (EqualsIgnoringCase(trimmed, "END:VCARD")) {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0) {
      lines.push_back(line);
    }
  }
  return true;
}

bool VCardReader::Next(VCard& card) {
  if (!NextCardLines(card.number, card.line)) return false;
  card.version.clear();
  const std::vector<Line>& lines = lines_;
  for (const Line& l : lines) {
    if (StartsWithIgnoringCase(l.text, "VERSION:")) {
      card.version = std::string(TrimBlanks(l.text.substr(8)));
      break;
    }
  }
  const bool v21 = card.IsVersion21();

  std::size_t used = 0;  // of card.properties
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (IsBlank(lines[i].text)) continue;
    const int first_line = lines[i].number;
    std::string_view logical = lines[i].text;  // the line itself unless it continues
    // Whether the parameters ask for quoted-printable matters only at a line that ends in '=':
    // asked then, once.
    int qp_asked = -1;
    auto qp = [&, head = logical] {
      if (qp_asked < 0) qp_asked = DeclaresQuotedPrintable(head) ? 1 : 0;
      return qp_asked == 1;
    };
    auto continues = [&](std::string_view so_far, std::string_view next) {
      return (!so_far.empty() && so_far.back() == '=' && qp()) ||
             (!next.empty() && (next[0] == ' ' || next[0] == '\t'));
    };
    if (i + 1 < lines.size() && continues(logical, lines[i + 1].text)) {
      logical_.assign(logical);
      while (i + 1 < lines.size()) {
        const std::string_view next = lines[i + 1].text;
        if (!logical_.empty() && logical_.back() == '=' && qp()) {
          logical_.pop_back();  // a soft line break of quoted-printable
          logical_ += next;
        } else if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
          // 2.1 folds only where a blank already was, so the blank stays; 3.0 and 4.0 add one.
          logical_ += v21 ? next : next.substr(1);
        } else {
          break;
        }
        ++i;
      }
      logical = logical_;
    }
    // The card's earlier properties are reused for their room.
    if (used == card.properties.size()) card.properties.emplace_back();
    VCardProperty& property = card.properties[used++];
    property.value.clear();
    property.fault.clear();
    ParseProperty(logical, first_line, v21, property);
    property.line = first_line;
  }
  card.properties.resize(used);
  return true;
}

void VCardReader::ParseProperty(std::string_view logical, int line, bool v21,
                                VCardProperty& property) {
  const std::size_t colon = FindUnquoted(logical, ':');
  if (colon == std::string::npos) Fail(line, "not a property (NAME:value) inside a card");
  const std::string_view head = logical.substr(0, colon);
  std::vector<std::string_view>& parts = parts_;
  SplitUnquoted(head, ';', parts);
  std::string_view name = TrimBlanks(parts[0]);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    name = name.substr(dot + 1);
  }
  if (name.empty()) Fail(line, "a property without a name");
  AssignUpperAscii(property.name, name);
  // The property's earlier parameters (of an earlier card) are reused for their room.
  std::size_t used = 0;
  for (std::size_t k = 1; k < parts.size(); ++k) {
    const std::string_view part = TrimBlanks(parts[k]);
    if (part.empty()) continue;
    if (used == property.params.size()) property.params.emplace_back();
    VCardParam& param = property.params[used++];
    const std::size_t equals = FindUnquoted(part, '=');
    if (equals == std::string_view::npos) {
      param.name.assign(IsEncodingName(part) ? "ENCODING" : "TYPE");
      param.values.resize(1);
      param.values[0].assign(part);
    } else {
      AssignUpperAscii(param.name, TrimBlanks(part.substr(0, equals)));
      SplitUnquoted(part.substr(equals + 1), ',', values_);
      param.values.resize(values_.size());
      for (std::size_t v = 0; v < values_.size(); ++v) ParamValue(values_[v], param.values[v]);
    }
  }
  property.params.resize(used);

  const std::string_view raw = logical.substr(colon + 1);
  // Most properties: text as it stands, neither encoded nor in another character set.
  if (!property.Param("ENCODING") && !property.Param("CHARSET") && IsValidUtf8(raw)) {
    property.value.assign(raw);
    return;
  }
  std::string bytes(raw);
  if (const VCardParam* encoding = property.Param("ENCODING");
      encoding && !encoding->values.empty()) {
    const std::string& how = encoding->values[0];
    if (EqualsIgnoringCase(how, "QUOTED-PRINTABLE")) {
      bytes = DecodeQuotedPrintable(bytes);
    } else if (EqualsIgnoringCase(how, "B") || EqualsIgnoringCase(how, "BASE64")) {
      property.fault = "holds binary data (base64), not text";
      return;
    }
  }
  const VCardParam* charset = property.Param("CHARSET");
  if (charset && !charset->values.empty()) {
    std::string why;
    if (auto text = ConvertToUtf8(bytes, charset->values[0], &why)) {
      property.value = std::move(*text);
    } else {
      property.fault = why;
    }
  } else if (IsValidUtf8(bytes)) {
    property.value = std::move(bytes);
  } else if (v21) {
    // 2.1 was written by programs whose 8-bit text, when no CHARSET says otherwise, is the
    // Windows code page; bytes that are not UTF-8 cannot be meant as UTF-8.
    std::string why;
    if (auto text = ConvertToUtf8(bytes, "windows-1252", &why)) {
      property.value = std::move(*text);
    } else {
      property.fault = why;
    }
  } else {
    property.fault = "the text is not valid UTF-8 and no CHARSET names its character set";
  }
}

std::string UnescapeText(std::string_view value, bool v21) {
  if (value.find('\\') == std::string_view::npos &&
      (v21 || value.find(',') == std::string_view::npos)) {
    return std::string(value);  // nothing to undo
  }
  std::vector<std::string> one = SplitStructured(value, v21, ",");
  std::string out;
  // A text value has no components: its semicolons are text (escaped or not).
  for (std::size_t i = 0; i < one.size(); ++i) {
    if (i) out += ';';
    out += one[i];
  }
  return out;
}

std::vector<std::string> SplitStructured(std::string_view value, bool v21,
                                         std::string_view list_separator) {
  std::vector<std::string> components;
  SplitStructured(value, v21, list_separator, components);
  return components;
}

void SplitStructured(std::string_view value, bool v21, std::string_view list_separator,
                     std::vector<std::string>& components) {
  components.resize(1);
  components[0].clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    std::string& current = components.back();
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      if (!v21 && (next == 'n' || next == 'N')) {
        current += '\n';
      } else if (next == '\\' || next == ',' || next == ';' || (!v21 && next == ':')) {
        current += next;
      } else {
        current += c;
        current += next;
      }
    } else if (c == ';') {
      components.emplace_back();
    } else if (c == ',' && !v21) {
      current += list_separator;
      // "a, b" written without escaping its comma: one blank between, not two.
      if (!list_separator.empty() && list_separator.back() == ' ') {
        while (i + 1 < value.size() && value[i + 1] == ' ') ++i;
      }
    } else {
      // Up to the next character with a meaning, in one piece.
      std::size_t end = i + 1;
      while (end < value.size() && value[end] != '\\' && value[end] != ';' &&
             (v21 || value[end] != ',')) {
        ++end;
      }
      current.append(value, i, end - i);
      i = end - 1;
    }
  }
}

void VCardWriter::Begin(std::string_view version) {
  out_ += "BEGIN:VCARD\r\nVERSION:";
  out_ += version;
  out_ += "\r\n";
}

void VCardWriter::End() { out_ += "END:VCARD\r\n"; }

void VCardWriter::Property(std::string_view name, std::string_view params,
                           const std::vector<std::string_view>& components) {
  std::string line(name);
  line += params;
  line += ':';
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i) line += ';';
    line += EscapeText(components[i]);
  }
  Fold(line);
}

void VCardWriter::Fold(const std::string& line) {
  constexpr std::size_t kOctets = 75;
  std::size_t start = 0;
  bool first = true;
  while (line.size() - start > (first ? kOctets : kOctets - 1)) {
    std::size_t cut = start + (first ? kOctets : kOctets - 1);
    while (cut > start + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (!first) out_ += ' ';
    out_.append(line, start, cut - start);
    out_ += "\r\n";
    start = cut;
    first = false;
  }
  if (!first) out_ += ' ';
  out_.append(line, start, std::string::npos);
  out_ += "\r\n";
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\n";
    } else if (IsControlByte(c) && c != '\t') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string ExactValue(std::string_view text) {
  return HexEscaped(text, "%", [](char c) {
    return IsControlByte(c) || c == ' ' || c == '%' || c == '\\' || c == ',' || c == ';';
  });
}

std::optional<std::string> TextOfExactValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    const int high = i + 2 < value.size() ? HexDigit(value[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(value[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!IsValidUtf8(out)) return std::nullopt;
  return out;
}

}  // namespace quillory
