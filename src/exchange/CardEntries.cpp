// vCards into entries and entries into vCards: the mapping between a card's properties and the
// eleven fields, and the exact values that let an export come back unchanged.
#include "exchange/CardEntries.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "data/CodePage.h"
#include "data/EntryRecord.h"
#include "exchange/VCard.h"

namespace quillory {
namespace {

// The properties that carry a field's exact value: X-QUILLORY-NAME1 ... X-QUILLORY-NOTES3.
constexpr std::string_view kExactPrefix = "X-QUILLORY-";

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
  if (!StartsWithIgnoringCase(text, "tel:")) return text;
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
bool MapCard(const VCard& card, const std::string& where, EntryChecker& checker, EntryValues& entry,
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
  std::string given = name[1];
  if (!name[2].empty()) given += (given.empty() ? "" : " ") + name[2];
  bool name_from_fn = false;
  if (!skip[kName1]) {
    if (has_family) {
      put(*n, kName1, name[0]);
    } else if (const VCardProperty* org = card.Find("ORG"); decoded(org)) {
      put(*org, kName1, SplitStructured(org->value, v21, ", ")[0]);
    } else if (decoded(fn)) {
      put(*fn, kName1, fn_text);
      name_from_fn = true;
    } else if (good) {
      checker.Fault(where + ": has no name (no N, ORG or FN)");
      good = false;
    }
  }
  // A contact known by a given name only (a phone's "Mum"): FN is that name, and it is listed
  // once, under its letter, not twice.
  const bool given_is_fn = name_from_fn && JoinLines(fn_text, " ") == JoinLines(given, " ");
  if (!given.empty() && !given_is_fn) put(*n, kName2, given);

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

// The values of a card's X-QUILLORY-<field> properties (UTF-8), the first of each field that
// holds such a value.
struct ExactValues {
  FieldSet given{};
  std::array<std::string, kEntryFieldCount> text;

  bool Any() const {
    return std::any_of(given.begin(), given.end(), [](bool g) { return g; });
  }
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
  }
  return exact;
}

// Whether the card's ordinary properties still say what this program's export of its exact
// values would say. When another program has changed the card since, they do not, and its
// changed ordinary values are what the user meant.
bool ExactValuesStillHold(const VCard& card, const ExactValues& exact, const std::string& where,
                          EntryChecker& checker) {
  ImportCheck first;
  EntryChecker first_checker = checker.Alike(first);
  EntryValues ordinary;
  MapCard(card, where, first_checker, ordinary);
  EntryValues candidate;  // UTF-8
  for (std::size_t f = 0; f < candidate.size(); ++f) {
    candidate[f] = exact.given[f] ? exact.text[f] : first_checker.ToUtf8(ordinary[f]);
  }
  std::string text;
  CardForm form;
  form.version = card.version == "4.0" ? VCardVersion::k40 : VCardVersion::k30;
  AppendVCard(text, candidate, form);
  VCardReader reader(text, "");
  VCard again;
  reader.Next(again);
  ImportCheck second;
  EntryChecker second_checker = checker.Alike(second);
  EntryValues from_again;
  MapCard(again, where, second_checker, from_again);
  return from_again == ordinary && second.faults == first.faults;
}

void CheckCard(const VCard& card, const std::string& source, EntryChecker& checker) {
  const VCardProperty* fn = card.Find("FN");
  const std::string fn_text =
      fn && fn->fault.empty() ? UnescapeText(fn->value, card.IsVersion21()) : "";
  const std::string where = source + ": card " + std::to_string(card.number) + " (" +
                            (fn_text.empty() ? "" : ShortName(fn_text) + ", ") + "line " +
                            std::to_string(card.line) + ")";
  EntryValues entry;
  const ExactValues exact = ExactValuesOf(card);
  if (!exact.Any() || !ExactValuesStillHold(card, exact, where, checker)) {
    if (MapCard(card, where, checker, entry)) checker.Accept(entry);
    return;
  }
  bool good = MapCard(card, where, checker, entry, exact.given);
  for (std::size_t f = 0; f < exact.given.size(); ++f) {
    if (!exact.given[f]) continue;
    const std::string name(kEntryFields[f].name);
    const std::string at = where + ", " + std::string(kExactPrefix) + name + " into " + name;
    good = checker.Put(at, static_cast<int>(f), exact.text[f], entry) && good;
  }
  if (good) checker.Accept(entry);
}

// Whether the ordinary properties of an entry's card would bring a field back changed, so that
// the card must carry its exact value too: a control byte (written as a blank, or a line break
// that the import joins or splits at), a line break in any note (which moves the lines after it
// into the next note), a surname missing beside Christian names (the import would take FN for
// it, and then the Christian names as FN's own), or, in 3.0, which has no VALUE=text for TEL, a
// number that begins with "tel:" (which the import takes for a URI).
FieldSet FieldsNeedingExactValues(const EntryValues& v, VCardVersion version) {
  FieldSet need{};
  bool broken_note = false;
  for (int f = 0; f < kEntryFieldCount; ++f) {
    need[f] = std::any_of(v[f].begin(), v[f].end(), IsControlByte);
    if (f >= kNotes1 && v[f].find_first_of("\r\n") != std::string::npos) broken_note = true;
  }
  if (broken_note) {
    for (int i = 0; i < kNoteLines; ++i) need[kNotes1 + i] = true;
  }
  if (v[kName1].empty() && !v[kName2].empty()) need[kName1] = need[kName2] = true;
  if (version == VCardVersion::k30) {
    for (int f : {kPhone, kFax}) need[f] = need[f] || StartsWithIgnoringCase(v[f], "tel:");
  }
  return need;
}

// The words of a name, upper case, without the dots and commas around them ("Co.," is "CO").
std::vector<std::string> NameWords(std::string_view name) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < name.size()) {
    const std::size_t end = std::min(name.find(' ', start), name.size());
    std::string_view word = name.substr(start, end - start);
    while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.remove_suffix(1);
    if (!word.empty()) words.push_back(ToUpperAscii(word));
    start = end + 1;
  }
  return words;
}

constexpr std::string_view kLegalForms[] = {
    "LTD", "LIMITED", "PLC",  "LLP",  "LLC",  "INC", "INCORPORATED", "CORP",  "CORPORATION",
    "CO",  "COMPANY", "BROS", "GMBH", "AG",   "KG",  "OHG",          "GBR",   "E.V",
    "EV",  "SA",      "S.A",  "SAS",  "SARL", "SRL", "SPA",          "S.P.A", "BV",
    "B.V", "NV",      "N.V",  "AB",   "OY",   "OYJ", "APS",          "ASA",   "KFT",
    "SRO", "S.R.O",   "PTY",  "PVT",  "SP.J", "O.O", "S.L",          "SL",    "LDA"};

// Words that name a kind of business, taken for a firm only beside other words: "Church" alone
// is a surname, "St Mary's Church" is not.
constexpr std::string_view kBusinessWords[] = {
    "ACADEMY",     "ACCOUNTANTS", "AGENCY",     "ASSOCIATES",  "ASSOCIATION", "BAKERY",
    "BANK",        "BUILDERS",    "CAFE",       "CAF\xC3\xA9", "CAF\xC3\x89", "CENTER",
    "CENTRE",      "CHEMIST",     "CHURCH",     "CLINIC",      "CLUB",        "COLLEGE",
    "CONSULTANTS", "CONSULTING",  "COUNCIL",    "DENTAL",      "DENTISTS",    "DESIGN",
    "ELECTRICAL",  "ESTATES",     "FOUNDATION", "GARAGE",      "GROUP",       "HEATING",
    "HOLDINGS",    "HOSPITAL",    "HOTEL",      "INDUSTRIES",  "INSTITUTE",   "INSURANCE",
    "LIBRARY",     "LOGISTICS",   "MOTORS",     "MUSEUM",      "OFFICE",      "PARTNERS",
    "PHARMACY",    "PLUMBING",    "PRACTICE",   "PRINTING",    "PROPERTIES",  "RESTAURANT",
    "SCHOOL",      "SERVICES",    "SOCIETY",    "SOLICITORS",  "SOLUTIONS",   "STORES",
    "STUDIO",      "SUPPLIES",    "SURGERY",    "SYSTEMS",     "TAXIS",       "THEATRE",
    "TRANSPORT",   "TRAVEL",      "TRUST",      "UNIVERSITY",  "VETS"};

template <std::size_t N>
bool Holds(const std::string_view (&list)[N], const std::string& word) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

}  // namespace

bool IsFirmName(std::string_view name) {
  if (name.find_first_of("&+0123456789") != std::string_view::npos) return true;
  const std::vector<std::string> words = NameWords(name);
  for (const std::string& word : words) {
    if (Holds(kLegalForms, word)) return true;
    if (words.size() > 1 && Holds(kBusinessWords, word)) return true;
  }
  return false;
}

bool CheckVCards(std::string_view text, const std::string& source, EntryChecker& checker,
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

void AppendVCard(std::string& out, const EntryValues& v, const CardForm& form) {
  static constexpr std::string_view kProductId = "-//Quillory//Quillory//EN";
  const bool v4 = form.version == VCardVersion::k40;
  VCardWriter card(out);
  card.Begin(v4 ? "4.0" : "3.0");
  card.Property("PRODID", "", {kProductId});
  if (!form.uid.empty()) {
    card.Property("UID", "", {v4 ? "urn:uuid:" + std::string(form.uid) : std::string(form.uid)});
  }
  if (v[kName2].empty() && IsFirmName(v[kName1])) {
    if (v4) card.Property("KIND", "", {"org"});
    card.Property("FN", "", {v[kName1]});
    if (!v4) card.Property("N", "", {"", "", "", "", ""});  // 3.0 has every card give one
    card.Property("ORG", "", {v[kName1]});
  } else {
    const std::string full_name = v[kName1].empty()   ? v[kName2]
                                  : v[kName2].empty() ? v[kName1]
                                                      : v[kName2] + " " + v[kName1];
    card.Property("FN", "", {full_name});
    card.Property("N", "", {v[kName1], v[kName2], "", "", ""});
  }
  if (!v[kStreet].empty() || !v[kArea].empty() || !v[kTown].empty() || !v[kPostcode].empty()) {
    card.Property("ADR", v4 ? ";TYPE=home" : ";TYPE=HOME",
                  {"", v[kArea], v[kStreet], v[kTown], "", v[kPostcode], ""});
  }
  // A number as 4.0's text rather than a tel: URI, so that it stays as the user wrote it; 3.0's
  // TEL is always such text. HOME as well as VOICE, because some readers keep only a number of
  // a place (home, work, cell). The fax of a 3.0 card is FAX alone: the readers of 3.0 that
  // keep a number only with a place take a HOME fax for the telephone number, and lose both.
  if (!v[kPhone].empty()) {
    card.Property("TEL", v4 ? ";VALUE=text;TYPE=home,voice" : ";TYPE=HOME,VOICE", {v[kPhone]});
  }
  if (!v[kFax].empty()) {
    card.Property("TEL", v4 ? ";VALUE=text;TYPE=home,fax" : ";TYPE=FAX", {v[kFax]});
  }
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
  if (form.exact) {
    const FieldSet need = FieldsNeedingExactValues(v, form.version);
    for (int f = 0; f < kEntryFieldCount; ++f) {
      if (!need[f]) continue;
      // ExactValue leaves nothing for the writer to escape.
      card.Property(std::string(kExactPrefix) + std::string(kEntryFields[f].name), "",
                    {ExactValue(v[f])});
    }
  }
  card.End();
}

}  // namespace quillory
