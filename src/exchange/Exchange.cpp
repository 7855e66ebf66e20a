// Import checks, field mapping and export for both CSV and vCard in one unit: both formats share
// the checker, the entry batch and the table access here, while each format's own text rules are
// in Csv.* and VCard.*.
#include "exchange/Exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/DbfFormat.h"
#include "data/DbfTable.h"
#include "data/EntryTableLayout.h"
#include "data/TableFile.h"
#include "exchange/CodePageText.h"
#include "exchange/Csv.h"
#include "exchange/VCard.h"

namespace quillory {
namespace {

enum Slot { kName1, kName2, kStreet, kArea, kTown, kPostcode, kPhone, kFax, kNotes1 };
constexpr int kNoteLines = 3;
// The properties that carry a field's exact value: X-QUILLORY-NAME1 ... X-QUILLORY-NOTES3.
constexpr std::string_view kExactPrefix = "X-QUILLORY-";
constexpr std::uint64_t kProgressEvery = 512;  // rows or cards between two progress calls

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// Lines of a text, at CRLF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n", start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::string JoinLines(std::string_view text, std::string_view separator) {
  std::string out;
  const std::vector<std::string_view> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

// The faults and reports of one check, and the one place that turns a value into the bytes of a
// field: the same rules for a CSV column and a vCard property.
class Checker {
 public:
  Checker(ImportCheck& check, const std::string& code_page, bool truncate)
      : check_(check), text_(code_page), truncate_(truncate) {}

  void Fault(std::string message) {
    if (check_.faults.size() < ImportCheck::kReportedFaults) {
      check_.faults.push_back(std::move(message));
    }
    ++check_.fault_count;
  }

  // The value as bytes of the table's code page, or a fault naming `where` (which names the
  // field too) and empty.
  std::optional<std::string> Convert(const std::string& where, std::string_view utf8) {
    // Line breaks and other control bytes are taken as they stand: a field of the table holds
    // any of them, other programs leave them there, and what the export writes of such a table
    // must come back unchanged.
    if (!IsValidUtf8(utf8)) return Refuse(where, "the text is not valid UTF-8");
    std::optional<std::string> bytes = text_.FromUtf8(utf8);
    if (!bytes) {
      return Refuse(where, "holds a character that the table's code page (" + text_.CodePage() +
                               ") cannot hold");
    }
    return bytes;
  }

  // Converts and checks the width; false after a fault.
  bool Put(const std::string& where, int field, std::string_view utf8, EntryValues& entry) {
    std::optional<std::string> bytes = Convert(where, utf8);
    if (!bytes) return false;
    const std::size_t width = static_cast<std::size_t>(kEntryFields[field].width);
    if (bytes->size() > width) {
      if (!truncate_) {
        Fault(where + ": " + std::to_string(bytes->size()) + " characters, longer than its " +
              std::to_string(width));
        ++check_.too_long;
        return false;
      }
      check_.shortened.push_back(where + ": shortened from " + std::to_string(bytes->size()) +
                                 " to " + std::to_string(width) + " characters");
      bytes->resize(width);
    }
    entry[field] = std::move(*bytes);
    return true;
  }

  // A note of any number of lines into NOTES1..NOTES3: each line a field, a line longer than the
  // field broken at its last blank that fits (or at the width when it has none).
  bool PutNotes(const std::string& where, std::string_view utf8, EntryValues& entry) {
    std::vector<std::string_view> lines = SplitLines(utf8);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) {
      lines.pop_back();
    }
    const std::size_t width = static_cast<std::size_t>(kEntryFields[kNotes1].width);
    std::vector<std::string> pieces;
    for (std::string_view line : lines) {
      std::optional<std::string> bytes = Convert(where, line);
      if (!bytes) return false;
      std::string_view rest = *bytes;
      while (rest.size() > width) {
        std::size_t cut = rest.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0) cut = width;
        pieces.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
      }
      pieces.emplace_back(rest);
    }
    if (pieces.size() > static_cast<std::size_t>(kNoteLines)) {
      const std::string what = std::to_string(pieces.size()) + " lines of up to " +
                               std::to_string(width) + " characters, the table holds " +
                               std::to_string(kNoteLines);
      if (!truncate_) {
        Fault(where + ": " + what);
        ++check_.too_long;
        return false;
      }
      check_.shortened.push_back(where + ": " + what + "; the rest left out");
      pieces.resize(kNoteLines);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) entry[kNotes1 + i] = std::move(pieces[i]);
    return true;
  }

  std::string ToUtf8(std::string_view bytes) { return text_.ToUtf8(bytes); }
  // A checker by the same rules that reports into another check.
  Checker Alike(ImportCheck& check) const { return Checker(check, text_.CodePage(), truncate_); }

  void Accept(const EntryValues& entry) {
    // Once the file has a fault nothing of it is appended, so its entries need not be kept.
    if (check_.fault_count == 0) check_.entries.Add(entry);
  }

 private:
  std::optional<std::string> Refuse(const std::string& where, const std::string& why) {
    Fault(where + ": " + why);
    return std::nullopt;
  }

  ImportCheck& check_;
  CodePageText text_;
  bool truncate_;
};

// The column of each field of the CSV header: index into kEntryFields, or raises.
std::vector<int> MapHeader(const CsvRecord& header, const std::string& source) {
  std::vector<int> columns;
  std::array<bool, kEntryFieldCount> seen{};
  for (const std::string& title : header.fields) {
    const EntryField* field = FindEntryField(title);
    if (!field) {
      throw AppError(source + ": line " + std::to_string(header.line) + ": '" + Escaped(title) +
                     "' is not a field of the table (the fields are NAME1, NAME2, STREET, AREA, "
                     "TOWN, POSTCODE, PHONE, FAX, NOTES1, NOTES2, NOTES3)");
    }
    const int index = static_cast<int>(field - kEntryFields.data());
    if (seen[index]) {
      throw AppError(source + ": line " + std::to_string(header.line) + ": field " +
                     std::string(field->name) + " appears twice in the header");
    }
    seen[index] = true;
    columns.push_back(index);
  }
  return columns;
}

bool CheckCsv(std::string_view text, const std::string& source, Checker& checker,
              const ExchangeProgress& progress) {
  CsvReader reader(text, source);
  CsvRecord record;
  if (!reader.Next(record)) {
    checker.Fault(source + ": no header line with field names");
    return true;
  }
  const std::vector<int> columns = MapHeader(record, source);
  EntryValues entry;
  for (std::uint64_t row = 1; reader.Next(record); ++row) {
    if (progress && row % kProgressEvery == 0 && !progress(reader.Position(), text.size())) {
      return false;
    }
    const std::string where =
        source + ": row " + std::to_string(row) + " (line " + std::to_string(record.line) + ")";
    if (record.fields.size() != columns.size()) {
      checker.Fault(where + " has " + std::to_string(record.fields.size()) +
                    " fields, the header has " + std::to_string(columns.size()));
      continue;
    }
    for (std::string& value : entry) value.clear();
    bool good = true;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string field_where =
          where + ", field " + std::string(kEntryFields[columns[c]].name);
      good = checker.Put(field_where, columns[c], record.fields[c], entry) && good;
    }
    if (good) checker.Accept(entry);
  }
  return true;
}

// FN as a message shows it: one line, not too long.
std::string ShortName(std::string_view fn) {
  std::string name = JoinLines(fn, " ");
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  if (name.size() > 40) {
    std::size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut) + "...";
  }
  return name;
}

bool IsFaxTel(const VCardProperty& tel) { return tel.HasType("fax"); }

// A TEL that a person answers: marked voice, or of no type that says otherwise (every version
// takes voice as the default; a cell phone is one).
bool IsVoiceTel(const VCardProperty& tel) {
  if (tel.HasType("voice")) return true;
  for (std::string_view other : {"fax", "pager", "modem", "bbs", "textphone", "video", "isdn"}) {
    if (tel.HasType(other)) return false;
  }
  return true;
}

// A telephone number as text: 4.0 may write it as a tel: URI with an extension parameter. A TEL
// that says VALUE=text is text, whatever it begins with.
std::string TelText(const VCardProperty& tel, bool v21) {
  std::string text = UnescapeText(tel.value, v21);
  if (const VCardParam* type = tel.Param("VALUE");
      type && !type->values.empty() && EqualsIgnoringCase(type->values[0], "text")) {
    return text;
  }
  if (text.size() < 4 || !EqualsIgnoringCase(std::string_view(text).substr(0, 4), "tel:")) {
    return text;
  }
  text.erase(0, 4);
  const std::size_t params = text.find(';');
  if (params == std::string::npos) return text;
  std::string extension;
  const std::size_t ext = ToUpperAscii(text).find(";EXT=", params);
  if (ext != std::string::npos) {
    const std::size_t end = text.find(';', ext + 5);
    extension = text.substr(ext + 5, end == std::string::npos ? end : end - (ext + 5));
  }
  text.erase(params);
  if (!extension.empty()) text += " x" + extension;
  return text;
}

const VCardProperty* ChooseAddress(const VCard& card) {
  const VCardProperty* first = nullptr;
  const VCardProperty* home_or_work = nullptr;
  for (const VCardProperty& p : card.properties) {
    if (p.name != "ADR") continue;
    if (p.HasType("pref")) return &p;
    if (!first) first = &p;
    if (!home_or_work && (p.HasType("home") || p.HasType("work"))) home_or_work = &p;
  }
  return home_or_work ? home_or_work : first;
}

const VCardProperty* FirstTel(const VCard& card, bool (*wanted)(const VCardProperty&),
                              const VCardProperty* other) {
  for (const VCardProperty& p : card.properties) {
    if (p.name == "TEL" && &p != other && wanted(p)) return &p;
  }
  return nullptr;
}

using FieldSet = std::array<bool, kEntryFieldCount>;

// The card's ordinary properties into an entry, except the fields in `skip`; false after a
// fault, which names `where`.
bool MapCard(const VCard& card, const std::string& where, Checker& checker, EntryValues& entry,
             const FieldSet& skip = {}) {
  const bool v21 = card.IsVersion21();
  const VCardProperty* fn = card.Find("FN");
  const std::string fn_text = fn && fn->fault.empty() ? UnescapeText(fn->value, v21) : "";
  bool good = true;
  // A value of a property into a field; a property that could not be decoded is a fault.
  auto put = [&](const VCardProperty& p, int field, const std::string& value) {
    if (skip[field]) return;
    const std::string at = where + ", " + p.name + " into " + std::string(kEntryFields[field].name);
    good = checker.Put(at, field, JoinLines(value, field <= kName2 ? " " : ", "), entry) && good;
  };
  auto decoded = [&](const VCardProperty* p) {
    if (!p) return false;
    if (p->fault.empty()) return true;
    checker.Fault(where + ", " + p->name + ": " + p->fault);
    good = false;
    return false;
  };

  const VCardProperty* n = card.Find("N");
  std::vector<std::string> name;
  if (decoded(n)) name = SplitStructured(n->value, v21, " ");
  name.resize(3);
  const bool has_family = name[0].find_first_not_of(' ') != std::string::npos;
  if (!skip[kName1]) {
    if (has_family) {
      put(*n, kName1, name[0]);
    } else if (const VCardProperty* org = card.Find("ORG"); decoded(org)) {
      put(*org, kName1, SplitStructured(org->value, v21, ", ")[0]);
    } else if (decoded(fn)) {
      put(*fn, kName1, fn_text);
    } else if (good) {
      checker.Fault(where + ": has no name (no N, ORG or FN)");
      good = false;
    }
  }
  std::string given = name[1];
  if (!name[2].empty()) given += (given.empty() ? "" : " ") + name[2];
  if (!given.empty()) put(*n, kName2, given);

  if (const VCardProperty* adr = ChooseAddress(card); decoded(adr)) {
    std::vector<std::string> address = SplitStructured(adr->value, v21, ", ");
    address.resize(7);
    put(*adr, kStreet, address[2]);
    put(*adr, kArea, address[1]);
    put(*adr, kTown, address[3]);
    put(*adr, kPostcode, address[5]);
  }
  const VCardProperty* fax = FirstTel(card, IsFaxTel, nullptr);
  if (const VCardProperty* voice = FirstTel(card, IsVoiceTel, fax); decoded(voice)) {
    put(*voice, kPhone, TelText(*voice, v21));
  }
  if (decoded(fax)) put(*fax, kFax, TelText(*fax, v21));

  std::string notes;
  const VCardProperty* first_note = nullptr;
  for (const VCardProperty& p : card.properties) {
    if (p.name != "NOTE" || !decoded(&p)) continue;
    if (first_note) notes += '\n';
    first_note = first_note ? first_note : &p;
    notes += UnescapeText(p.value, v21);
  }
  if (first_note && !(skip[kNotes1] && skip[kNotes1 + 1] && skip[kNotes1 + 2])) {
    good = checker.PutNotes(where + ", NOTE into NOTES1..NOTES3", notes, entry) && good;
  }
  return good;
}

void AppendVCard(std::string& out, const EntryValues& v, bool exact);

// The values of a card's X-QUILLORY-<field> properties (UTF-8), the first of each field that
// holds such a value.
struct ExactValues {
  FieldSet given{};
  std::array<std::string, kEntryFieldCount> text;
  std::array<const VCardProperty*, kEntryFieldCount> property{};
  bool any = false;
};

ExactValues ExactValuesOf(const VCard& card) {
  ExactValues exact;
  for (const VCardProperty& p : card.properties) {
    if (!p.fault.empty() || p.name.size() <= kExactPrefix.size() ||
        p.name.compare(0, kExactPrefix.size(), kExactPrefix) != 0) {
      continue;
    }
    const EntryField* field = FindEntryField(std::string_view(p.name).substr(kExactPrefix.size()));
    if (!field) continue;
    const auto f = static_cast<std::size_t>(field - kEntryFields.data());
    if (exact.given[f]) continue;
    std::optional<std::string> text = TextOfExactValue(p.value);
    if (!text) continue;
    exact.given[f] = true;
    exact.text[f] = std::move(*text);
    exact.property[f] = &p;
    exact.any = true;
  }
  return exact;
}

// Whether the card's ordinary properties still say what this program's export of its exact
// values would say. When another program has changed the card since, they do not, and its
// changed ordinary values are what the user meant.
bool ExactValuesStillHold(const VCard& card, const ExactValues& exact, const std::string& where,
                          Checker& checker) {
  ImportCheck first;
  Checker first_checker = checker.Alike(first);
  EntryValues ordinary;
  MapCard(card, where, first_checker, ordinary);
  EntryValues candidate;  // UTF-8
  for (std::size_t f = 0; f < candidate.size(); ++f) {
    candidate[f] = exact.given[f] ? exact.text[f] : first_checker.ToUtf8(ordinary[f]);
  }
  std::string text;
  AppendVCard(text, candidate, false);
  VCardReader reader(text, "");
  VCard again;
  reader.Next(again);
  ImportCheck second;
  Checker second_checker = checker.Alike(second);
  EntryValues from_again;
  MapCard(again, where, second_checker, from_again);
  return from_again == ordinary && second.faults == first.faults;
}

void CheckCard(const VCard& card, const std::string& source, Checker& checker) {
  const VCardProperty* fn = card.Find("FN");
  const std::string fn_text =
      fn && fn->fault.empty() ? UnescapeText(fn->value, card.IsVersion21()) : "";
  const std::string where = source + ": card " + std::to_string(card.number) + " (" +
                            (fn_text.empty() ? "" : ShortName(fn_text) + ", ") + "line " +
                            std::to_string(card.line) + ")";
  EntryValues entry;
  const ExactValues exact = ExactValuesOf(card);
  if (!exact.any || !ExactValuesStillHold(card, exact, where, checker)) {
    if (MapCard(card, where, checker, entry)) checker.Accept(entry);
    return;
  }
  bool good = MapCard(card, where, checker, entry, exact.given);
  for (std::size_t f = 0; f < exact.given.size(); ++f) {
    if (!exact.given[f]) continue;
    const std::string at =
        where + ", " + exact.property[f]->name + " into " + std::string(kEntryFields[f].name);
    good = checker.Put(at, static_cast<int>(f), exact.text[f], entry) && good;
  }
  if (good) checker.Accept(entry);
}

bool CheckVCards(std::string_view text, const std::string& source, Checker& checker,
                 const ExchangeProgress& progress) {
  VCardReader reader(text, source);
  VCard card;
  while (reader.Next(card)) {
    CheckCard(card, source, checker);
    if (progress && card.number % kProgressEvery == 0 &&
        !progress(reader.Position(), reader.Size())) {
      return false;
    }
  }
  if (card.number == 0) checker.Fault(source + ": no cards (BEGIN:VCARD ... END:VCARD)");
  return true;
}

// Whether the ordinary properties of an entry's card would bring a field back changed, so that
// the card must carry its exact value too: a control byte (written as a blank, or a line break
// that the import joins or splits at), a line break in any note (which moves the lines after it
// into the next note), or a firm's name missing beside Christian names (the import would take FN).
FieldSet FieldsNeedingExactValues(const EntryValues& v) {
  auto controlled = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
  };
  FieldSet need{};
  bool broken_note = false;
  for (int f = 0; f < kEntryFieldCount; ++f) {
    need[f] = controlled(v[f]);
    if (f >= kNotes1 && v[f].find_first_of("\r\n") != std::string::npos) broken_note = true;
  }
  if (broken_note) {
    for (int i = 0; i < kNoteLines; ++i) need[kNotes1 + i] = true;
  }
  if (v[kName1].empty() && !v[kName2].empty()) need[kName1] = true;
  return need;
}

// One entry (UTF-8, record order) as a vCard 4.0. An entry without Christian names is written as
// an organisation, so that other programs list a firm as a firm; the import reads it back into
// the same fields. With `exact`, a value the ordinary properties cannot carry unchanged is given
// again, exactly, in an X-QUILLORY-<field> property, which other programs keep or ignore.
void AppendVCard(std::string& out, const EntryValues& v, bool exact) {
  VCardWriter card(out);
  card.Begin();
  if (v[kName2].empty()) {
    card.Property("FN", "", {v[kName1]});
    if (!v[kName1].empty()) card.Property("ORG", "", {v[kName1]});
  } else {
    card.Property("FN", "", {v[kName1].empty() ? v[kName2] : v[kName2] + " " + v[kName1]});
    card.Property("N", "", {v[kName1], v[kName2], "", "", ""});
  }
  if (!v[kStreet].empty() || !v[kArea].empty() || !v[kTown].empty() || !v[kPostcode].empty()) {
    card.Property("ADR", "", {"", v[kArea], v[kStreet], v[kTown], "", v[kPostcode], ""});
  }
  if (!v[kPhone].empty()) card.Property("TEL", ";VALUE=text;TYPE=voice", {v[kPhone]});
  if (!v[kFax].empty()) card.Property("TEL", ";VALUE=text;TYPE=fax", {v[kFax]});
  int last_note = kNoteLines - 1;
  while (last_note >= 0 && v[kNotes1 + last_note].empty()) --last_note;
  if (last_note >= 0) {
    std::string note;
    for (int i = 0; i <= last_note; ++i) {
      if (i) note += '\n';
      note += v[kNotes1 + i];
    }
    card.Property("NOTE", "", {note});
  }
  if (exact) {
    const FieldSet need = FieldsNeedingExactValues(v);
    for (int f = 0; f < kEntryFieldCount; ++f) {
      if (!need[f]) continue;
      // ExactValue leaves nothing for the writer to escape.
      card.Property(std::string(kExactPrefix) + std::string(kEntryFields[f].name), "",
                    {ExactValue(v[f])});
    }
  }
  card.End();
}

struct Stopped {};  // thrown through the engine's append to leave it without appending

// A file being written under a temporary name beside its final one.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path) : path_(path), temp_(path + ".XXXXXX") {
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) throw AppError("Cannot create " + path_ + ": " + std::strerror(errno));
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view data) {
    while (!data.empty()) {
      const ssize_t put = ::write(fd_, data.data(), data.size());
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) Fail();
      data.remove_prefix(static_cast<std::size_t>(put));
    }
  }
  // Flushed, given the old file's permissions (or the usual ones), then renamed over it.
  void Commit() {
    struct stat old {};
    mode_t mode;
    if (::stat(path_.c_str(), &old) == 0) {
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) Fail();
    if (::close(fd_) != 0) {
      fd_ = -1;
      Fail();
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), path_.c_str()) != 0) Fail();
    committed_ = true;
  }

 private:
  [[noreturn]] void Fail() const {
    throw AppError("Cannot write " + path_ + ": " + std::strerror(errno));
  }
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

std::shared_ptr<DbfTable> OpenTableFile(const std::string& folder) {
  const std::string path = FindTableFile(folder, std::string(kTableFileName));
  if (path.empty()) throw AppError(MissingTableMessage(folder, std::string(kTableFileName)));
  return DbfTable::Open(path);
}

}  // namespace

std::optional<ExchangeFormat> ExchangeFormatNamed(std::string_view name) {
  if (EqualsIgnoringCase(name, "csv")) return ExchangeFormat::kCsv;
  if (EqualsIgnoringCase(name, "vcard") || EqualsIgnoringCase(name, "vcf")) {
    return ExchangeFormat::kVCard;
  }
  return std::nullopt;
}

ExchangeFormat ExchangeFormatOf(std::string_view file_name, std::string_view text) {
  if (EndsWithIgnoringCase(file_name, ".csv")) return ExchangeFormat::kCsv;
  if (EndsWithIgnoringCase(file_name, ".vcf") || EndsWithIgnoringCase(file_name, ".vcard")) {
    return ExchangeFormat::kVCard;
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && text.size() - start >= 11 &&
      EqualsIgnoringCase(text.substr(start, 11), "BEGIN:VCARD")) {
    return ExchangeFormat::kVCard;
  }
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    return ExchangeFormat::kVCard;  // UTF-16 is what some programs export their cards in
  }
  return ExchangeFormat::kCsv;
}

void EntryBatch::Add(const EntryValues& entry) {
  for (const std::string& value : entry) {
    text_ += value;
    ends_.push_back(text_.size());
  }
}

void EntryBatch::Get(std::size_t index, EntryValues& entry) const {
  std::size_t k = index * kEntryFieldCount;
  std::size_t start = k == 0 ? 0 : ends_[k - 1];
  for (std::string& value : entry) {
    value.assign(text_, start, ends_[k] - start);
    start = ends_[k++];
  }
}

ImportCheck CheckImport(std::string_view text, const std::string& source, ExchangeFormat format,
                        const std::string& code_page, const ImportOptions& options,
                        const ExchangeProgress& progress) {
  ImportCheck check;
  Checker checker(check, code_page, options.truncate);
  try {
    const bool finished = format == ExchangeFormat::kCsv
                              ? CheckCsv(text, source, checker, progress)
                              : CheckVCards(text, source, checker, progress);
    check.cancelled = !finished;
  } catch (const AppError& error) {
    checker.Fault(error.what());  // the file's shape: nothing after it can be trusted
  }
  if (!check.Ok()) check.entries = EntryBatch();
  return check;
}

bool AppendEntryBatch(const std::string& folder, const EntryBatch& entries,
                      const ExchangeProgress& progress) {
  std::size_t next = 0;
  try {
    AppendEntries(folder, [&](EntryValues& values) {
      if (next == entries.Size()) return false;
      if (progress && next % kProgressEvery == 0 && !progress(next, entries.Size())) {
        throw Stopped();
      }
      entries.Get(next++, values);
      return true;
    });
  } catch (const Stopped&) {
    return false;
  }
  return true;
}

std::string TableCodePage(const std::string& folder) {
  return CodePageOfLanguageDriver(OpenTableFile(folder)->Layout().language_driver);
}

bool ExportEntries(const std::string& folder, const std::vector<std::uint32_t>& records,
                   ExchangeFormat format, const std::function<void(std::string_view)>& write,
                   const ExchangeProgress& progress) {
  const std::shared_ptr<DbfTable> table = OpenTableFile(folder);
  const DbfLayout& layout = table->Layout();
  const std::vector<int> slots = MatchEntryFields(layout, "Query1");
  CodePageText text(CodePageOfLanguageDriver(layout.language_driver));
  std::string out;
  if (format == ExchangeFormat::kCsv) {
    std::vector<std::string> header;
    for (const EntryField& field : kEntryFields) header.emplace_back(field.name);
    AppendCsvLine(out, header);
  }
  std::string record;
  EntryValues values;
  std::vector<std::string> csv_values(kEntryFieldCount);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (progress && i % kProgressEvery == 0 && !progress(i, records.size())) return false;
    if (!table->ReadRecord(records[i], record) || record[0] == kDbfDeleted) continue;
    for (int f = 0; f < kEntryFieldCount; ++f) {
      const DbfField& field = layout.fields[slots[f]];
      values[f] = text.ToUtf8(TrimFieldValue(std::string_view(record).substr(
          static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width))));
    }
    if (format == ExchangeFormat::kCsv) {
      std::copy(values.begin(), values.end(), csv_values.begin());
      AppendCsvLine(out, csv_values);
    } else {
      AppendVCard(out, values, true);
    }
    if (out.size() >= (1u << 20)) {
      write(out);
      out.clear();
    }
  }
  if (!out.empty()) write(out);
  return true;
}

bool ExportEntriesToFile(const std::string& folder, const std::vector<std::uint32_t>& records,
                         ExchangeFormat format, const std::string& path,
                         const ExchangeProgress& progress) {
  TemporaryFile file(path);
  if (!ExportEntries(
          folder, records, format, [&](std::string_view text) { file.Write(text); }, progress)) {
    return false;
  }
  file.Commit();
  return true;
}

std::string ReadImportFile(const std::string& path) {
  // The whole file is checked before anything is appended, so it is held in memory: an endless
  // input (a device, a pipe that never ends) is stopped at the limit, not read until memory
  // runs out.
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    file.open(path, std::ios::binary);
    if (!file) throw AppError("Cannot open " + path);
    in = &file;
  }
  std::string text;
  std::vector<char> chunk(1 << 16);
  while (*in) {
    in->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::size_t got = static_cast<std::size_t>(in->gcount());
    if (text.size() + got > kMaxImportBytes) {
      throw AppError("Cannot import " + path + ": it holds more than " +
                     std::to_string(kMaxImportBytes >> 20) + " MB");
    }
    text.append(chunk.data(), got);
  }
  if (in->bad()) throw AppError("Cannot read " + path);
  return text;
}

}  // namespace quillory
