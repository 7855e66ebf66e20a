// vCards into entries and entries into vCards: the mapping between a card's properties and the
// eleven fields, and the exact values that let an export come back unchanged.
#include "exchange/CardEntries.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/EntryRecord.h"
#include "exchange/ContactFields.h"
#include "exchange/VCard.h"

namespace quillory {
namespace {

// The properties that carry a field's exact value: X-QUILLORY-NAME1 ... X-QUILLORY-NOTES3.
constexpr std::string_view kExactPrefix = "X-QUILLORY-";
// The names of properties without a field that a check lists at most.
constexpr std::size_t kListedUnread = 100;
// Threads that check the parts of a large file at most: beyond them the parts' work is no
// longer what a large import waits for.
constexpr std::size_t kCheckThreads = 8;

bool IsFaxTel(const VCardProperty& tel) { return tel.HasType("fax"); }

// A TEL that a person answers: marked voice, or of no type that says otherwise (every version
// takes voice as the default; a cell phone is one).
bool IsVoiceTel(const VCardProperty& tel) {
  if (tel.HasType("voice")) return true;
  // Views made at compile time: a braced list of literals would measure each one per call.
  static constexpr std::string_view kOthers[] = {"fax",       "pager", "modem", "bbs",
                                                 "textphone", "video", "isdn"};
  for (std::string_view other : kOthers) {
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

// The properties this mapping reads, and those that only describe the card itself: neither is
// listed as not imported.
bool IsReadOrAboutTheCard(std::string_view name) {
  static constexpr std::string_view kKnown[] = {
      "N",   "FN",  "ORG",  "ADR",   "TEL",          "NOTE",   "EMAIL", "VERSION", "PRODID",
      "UID", "REV", "KIND", "LABEL", "CLIENTPIDMAP", "SOURCE", "NAME",  "PROFILE", "X-ABUID"};
  for (std::string_view known : kKnown) {
    if (name == known) return true;
  }
  return name.compare(0, kExactPrefix.size(), kExactPrefix) == 0;
}

Place TelPlace(const VCardProperty& tel) {
  if (tel.HasType("cell")) return Place::kMobile;
  if (tel.HasType("home")) return Place::kHome;
  if (tel.HasType("work")) return Place::kWork;
  return Place::kOther;
}

// The values of a card as a contact (the mapping CheckImport describes).
void CardValues(const VCard& card, std::vector<ContactValue>& values) {
  const bool v21 = card.IsVersion21();
  values.clear();
  static thread_local std::vector<std::string> parts;  // kept for its room, as values is
  auto add = [&](const VCardProperty& p, Role role, std::string value, Place place = Place::kOther,
                 int group = 0) {
    ContactValue& v = values.emplace_back();
    v.role = role;
    v.place = place;
    v.group = group;
    v.origin = p.name;
    v.line = p.line;
    v.fault = p.fault;
    v.value = std::move(value);
  };
  int group = 0;
  for (const VCardProperty& p : card.properties) {
    ++group;
    // Compared as a view: its length first, and no strlen of the literal at run time.
    const std::string_view name = p.name;
    if (!p.fault.empty()) {
      // Only a property the mapping would take is a fault; which one, the mapping decides.
      const Role role = name == "N"      ? Role::kSurname
                        : name == "ORG"  ? Role::kCompany
                        : name == "FN"   ? Role::kDisplayName
                        : name == "NOTE" ? Role::kNotes
                                         : Role::kNone;
      if (role != Role::kNone) add(p, role, "");
      if (name == "ADR") add(p, Role::kStreet, "", Place::kOther, group);
      if (name == "TEL") add(p, IsFaxTel(p) ? Role::kFax : Role::kPhone, "", TelPlace(p));
      continue;
    }
    if (name == "N") {
      std::vector<std::string>& names = parts;
      SplitStructured(p.value, v21, " ", names);
      names.resize(3);
      add(p, Role::kSurname,
          names[0].find_first_not_of(' ') == std::string::npos ? "" : std::move(names[0]));
      add(p, Role::kGiven, std::move(names[1]));
      add(p, Role::kMiddle, std::move(names[2]));
    } else if (name == "FN") {
      add(p, Role::kDisplayName, UnescapeText(p.value, v21));
    } else if (name == "ORG") {
      SplitStructured(p.value, v21, ", ", parts);
      add(p, Role::kCompany, std::move(parts[0]));
    } else if (name == "ADR") {
      std::vector<std::string>& address = parts;
      SplitStructured(p.value, v21, ", ", address);
      address.resize(7);
      const Place place = p.HasType("pref")   ? Place::kPreferred
                          : p.HasType("home") ? Place::kHome
                          : p.HasType("work") ? Place::kWork
                                              : Place::kOther;
      add(p, Role::kStreet, std::move(address[2]), place, group);
      add(p, Role::kStreet2, std::move(address[1]), place, group);
      add(p, Role::kStreet2, std::move(address[0]), place, group);  // a post office box
      add(p, Role::kTown, std::move(address[3]), place, group);
      add(p, Role::kRegion, std::move(address[4]), place, group);
      add(p, Role::kPostcode, std::move(address[5]), place, group);
      add(p, Role::kCountry, std::move(address[6]), place, group);
    } else if (name == "TEL") {
      const Role role = IsFaxTel(p)     ? Role::kFax
                        : IsVoiceTel(p) ? Role::kPhone
                                        : Role::kOtherNumber;
      add(p, role, TelText(p, v21), p.HasType("pager") ? Place::kPager : TelPlace(p));
    } else if (name == "NOTE") {
      add(p, Role::kNotes, UnescapeText(p.value, v21));
    } else if (name == "EMAIL") {
      add(p, Role::kEmail, UnescapeText(p.value, v21));
    }
  }
}

// The card's ordinary properties into an entry, except the fields in `skip`; false after a
// fault.
bool MapCard(const VCard& card, EntryChecker& checker, EntryValues& entry,
             const FieldSet& skip = {}) {
  // Kept from card to card for its room: a file of many cards is read without an allocation
  // for each card's list.
  static thread_local std::vector<ContactValue> values;
  CardValues(card, values);
  return PutContact(values, checker, entry, skip, true, card.line);
}

// The values of a card's X-QUILLORY-<field> properties (UTF-8), the first of each field that
// holds such a value.
struct ExactValues {
  FieldSet given{};
  std::array<std::string, kEntryFieldCount> text;
  std::array<int, kEntryFieldCount> line{};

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
    exact.line[f] = p.line;
  }
  return exact;
}

// Whether the card's ordinary properties still say what this program's export of its exact
// values would say. When another program has changed the card since, they do not, and its
// changed ordinary values are what the user meant.
bool ExactValuesStillHold(const VCard& card, const ExactValues& exact, EntryChecker& checker) {
  ImportCheck first;
  EntryChecker first_checker = checker.Alike(first);
  EntryValues ordinary;
  MapCard(card, first_checker, ordinary);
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
  MapCard(again, second_checker, from_again);
  // The same fields refused both times: a value the card's own properties could not give (a
  // character the table lacks) must not be given by the exact values instead.
  return from_again == ordinary && second_checker.RefusedFields() == first_checker.RefusedFields();
}

// unread gets the names of the properties listed as not imported as they are written, beside
// check.not_imported, which lists them as messages show them.
void CheckCard(const VCard& card, EntryChecker& checker, ImportCheck& check,
               std::vector<std::string>& unread) {
  const VCardProperty* fn = card.Find("FN");
  std::string name = fn && fn->fault.empty() ? UnescapeText(fn->value, card.IsVersion21()) : "";
  if (name.empty()) {
    if (const VCardProperty* n = card.Find("N"); n && n->fault.empty()) {
      std::vector<std::string> parts = SplitStructured(n->value, card.IsVersion21(), " ");
      parts.resize(2);
      name = parts[1].empty() ? parts[0] : parts[0].empty() ? parts[1] : parts[1] + " " + parts[0];
    }
  }
  for (const VCardProperty& p : card.properties) {
    if (!IsReadOrAboutTheCard(p.name) &&
        std::find(check.not_imported.begin(), check.not_imported.end(), p.name) ==
            check.not_imported.end() &&
        check.not_imported.size() < kListedUnread) {
      check.not_imported.push_back(ShortName(p.name));
      unread.push_back(p.name);
    }
  }
  checker.BeginEntry("card", static_cast<std::uint64_t>(card.number), card.line, name);
  EntryValues entry;
  const ExactValues exact = ExactValuesOf(card);
  if (!exact.Any() || !ExactValuesStillHold(card, exact, checker)) {
    MapCard(card, checker, entry);
    checker.Accept(entry);
    return;
  }
  MapCard(card, checker, entry, exact.given);
  for (std::size_t f = 0; f < exact.given.size(); ++f) {
    if (!exact.given[f]) continue;
    checker.Put(static_cast<int>(f), std::string(kExactPrefix) + std::string(kEntryFields[f].name),
                exact.line[f], exact.text[f], entry);
  }
  checker.Accept(entry);
}

// A part of a vCard file, checked on its own: the bytes of the reader's text it covers, the
// lines and cards before it, and what the check of its cards found.
struct CardPart {
  std::size_t from = 0, to = 0;
  int lines = 0, cards = 0;  // its own, as its bytes count them (CheckInParts)
  int lines_before = 0, cards_before = 0;
  int lines_read = 0, cards_read = 0;  // its own, as its check read them
  bool in_a_card = false;              // its text ended inside a card
  ImportCheck check;
  std::vector<std::string> unread;   // beside check.not_imported (CheckCard)
  std::atomic<std::size_t> done{0};  // bytes checked, for progress
};

void AddReport(ImportReport& to, ImportReport& from) {
  for (std::string& line : from.lines) {
    if (to.lines.size() == ImportReport::kReportedLines) break;
    to.lines.push_back(std::move(line));
  }
  to.count += from.count;
}

// A part's findings after those of the parts before it, as one check of both would have them.
void AddPart(ImportCheck& to, CardPart& part) {
  ImportCheck& from = part.check;
  // A check keeps entries while it has no fault, or when faulty ones are left out; the part's
  // are those it kept while it had none.
  if (to.fault_count == 0 || to.skip_faulty) to.entries.Add(std::move(from.entries));
  for (std::string& fault : from.faults) {
    if (to.faults.size() == ImportCheck::kReportedFaults) break;
    to.faults.push_back(std::move(fault));
  }
  to.fault_count += from.fault_count;
  to.too_long += from.too_long;
  to.foreign += from.foreign;
  to.faulty_entries += from.faulty_entries;
  to.shape_fault = to.shape_fault || from.shape_fault;
  to.cancelled = to.cancelled || from.cancelled;
  AddReport(to.shortened, from.shortened);
  AddReport(to.compacted, from.compacted);
  AddReport(to.substituted, from.substituted);
  AddReport(to.existing, from.existing);
  AddReport(to.unkept_extras, from.unkept_extras);
  for (std::size_t k = 0; k < to.extras.size(); ++k) to.extras[k] += from.extras[k];
  to.kept_extras += from.kept_extras;
  // The rule of CheckCard over the names as written: a part's own list holds every name the
  // whole list can still take from it.
  for (std::size_t i = 0; i < part.unread.size(); ++i) {
    if (to.not_imported.size() == kListedUnread) break;
    if (std::find(to.not_imported.begin(), to.not_imported.end(), part.unread[i]) ==
        to.not_imported.end()) {
      to.not_imported.push_back(std::move(from.not_imported[i]));
    }
  }
}

// Checks the cards of a part into its check; a fault of the file's shape ends it.
void CheckPart(const VCardReader& whole, CardPart& part, const EntryChecker& like,
               const std::atomic<bool>& stop) {
  EntryChecker checker = like.ForCheck(part.check);
  VCardReader reader = whole.Part(part.from, part.to, part.lines_before, part.cards_before);
  part.check.entries.Reserve(static_cast<std::size_t>(part.cards), (part.to - part.from) / 2);
  try {
    VCard card;
    while (reader.Next(card)) {
      CheckCard(card, checker, part.check, part.unread);
      if (card.number % kProgressEvery == 0) {
        part.done.store(reader.Position() - part.from, std::memory_order_relaxed);
        if (stop.load(std::memory_order_relaxed)) {
          part.check.cancelled = true;
          return;
        }
      }
    }
  } catch (const AppError& error) {
    checker.ShapeFault(error.what());
    part.in_a_card = reader.EndedInACard();
  }
  part.lines_read = reader.Lines() - part.lines_before;
  part.cards_read = reader.Cards() - part.cards_before;
  part.done.store(part.to - part.from, std::memory_order_relaxed);
}

// Runs work(i) for i in [0, count) on up to `threads` threads, the calling one waiting; while
// it waits it calls tick every 20 ms, and stops calling it once it returns false.
void RunParts(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work,
              const std::function<bool()>& tick = {}) {
  std::atomic<std::size_t> next{0};
  std::atomic<unsigned> running{threads};
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr failure;  // the first, raised again on the calling thread
  auto worker = [&] {
    try {
      for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      next = count;  // the others stop too
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) finished.notify_one();
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  {
    std::unique_lock<std::mutex> lock(mutex);
    bool ticking = static_cast<bool>(tick);
    while (running > 0) {
      if (!ticking) {
        finished.wait(lock, [&] { return running == 0; });
        break;
      }
      if (finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; })) {
        break;
      }
      lock.unlock();
      ticking = tick();
      lock.lock();
    }
  }
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// Lines "BEGIN:VCARD" as a writer of cards spells them: how many cards a part of a file holds
// unless one of them holds another, or the file spells them otherwise.
std::size_t CountCardStarts(std::string_view text) {
  constexpr std::string_view kBegin = "BEGIN:VCARD";
  std::size_t count = 0;
  for (std::size_t at = text.find(kBegin); at != std::string_view::npos;
       at = text.find(kBegin, at + kBegin.size())) {
    const std::size_t end = at + kBegin.size();
    count += (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') &&
             (end == text.size() || text[end] == '\r' || text[end] == '\n');
  }
  return count;
}

// Checks the cards of the parts that begin at starts (lines "BEGIN:VCARD") on `threads`
// threads, each part into a check of its own, and adds their checks to `check` in the file's
// order; false when progress asked to stop. A part's first line and card number are what the
// parts before it hold as their bytes count them, which the check of those parts then
// confirms. Nullopt, with nothing added, when it does not (a card holds another, the file
// spells BEGIN:VCARD otherwise) or when a part ends inside a card (one that holds another
// that starts a part): the parts were then no whole cards.
std::optional<bool> CheckInParts(const VCardReader& reader, const std::vector<std::size_t>& starts,
                                 unsigned threads, const EntryChecker& checker, ImportCheck& check,
                                 const ExchangeProgress& progress) {
  const std::string_view whole = reader.Text();
  std::vector<CardPart> parts(starts.size());
  RunParts(parts.size(), threads, [&](std::size_t i) {
    CardPart& part = parts[i];
    part.from = starts[i];
    part.to = i + 1 < starts.size() ? starts[i + 1] : whole.size();
    const std::string_view text = whole.substr(part.from, part.to - part.from);
    part.lines = static_cast<int>(CountLineBreaks(text));
    part.cards = static_cast<int>(CountCardStarts(text));
  });
  for (std::size_t i = 1; i < parts.size(); ++i) {
    parts[i].lines_before = parts[i - 1].lines_before + parts[i - 1].lines;
    parts[i].cards_before = parts[i - 1].cards_before + parts[i - 1].cards;
  }
  std::atomic<bool> stop{false};
  std::function<bool()> tick;
  if (progress) {
    tick = [&] {
      std::uint64_t done = 0;
      for (const CardPart& part : parts) done += part.done.load(std::memory_order_relaxed);
      if (progress(done, whole.size())) return true;
      stop = true;
      return false;
    };
  }
  RunParts(
      parts.size(), threads, [&](std::size_t i) { CheckPart(reader, parts[i], checker, stop); },
      tick);
  // A stop asked for after the last look is still a stop: the user pressed Cancel while the
  // check was running.
  if (stop || (progress && !progress(whole.size(), whole.size()))) return false;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const CardPart& part = parts[i];
    if (part.in_a_card) return std::nullopt;
    if (part.check.shape_fault) break;  // a fault of the file itself, where it stands
    if (part.lines_read != part.lines || part.cards_read != part.cards) return std::nullopt;
  }
  for (CardPart& part : parts) {
    AddPart(check, part);
    if (part.check.shape_fault) break;  // nothing after it can be trusted
  }
  return true;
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
                 ImportCheck& check, const ExchangeProgress& progress, std::size_t part_bytes,
                 std::size_t* parts) {
  if (parts) *parts = 1;
  const VCardReader reader(text, source);
  const std::string_view whole = reader.Text();
  // Parts start at a line "BEGIN:VCARD" about part_bytes apart.
  std::vector<std::size_t> starts = {0};
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (part_bytes > 0 && cores > 1) {
    for (std::size_t at = part_bytes; at < whole.size(); at = starts.back() + part_bytes) {
      const std::size_t begin = whole.find("\nBEGIN:VCARD", at - 1);
      if (begin == std::string_view::npos) break;
      starts.push_back(begin + 1);
    }
  }
  if (starts.size() > 1) {
    const auto threads =
        static_cast<unsigned>(std::min<std::size_t>({starts.size(), cores, kCheckThreads}));
    if (const std::optional<bool> finished =
            CheckInParts(reader, starts, threads, checker, check, progress)) {
      if (parts) *parts = starts.size();
      return *finished;
    }
  }
  // On the calling thread, which may call progress itself. A card is at least four lines; its
  // values are less than its text.
  check.entries.Reserve(CountLines(whole) / 4, whole.size() / 2);
  VCard card;
  VCardReader cards = reader.Part(0, whole.size(), 0, 0);
  std::vector<std::string> unread;
  while (cards.Next(card)) {
    CheckCard(card, checker, check, unread);
    if (progress && card.number % kProgressEvery == 0 &&
        !progress(cards.Position(), cards.Size())) {
      return false;
    }
  }
  if (card.number == 0) checker.ShapeFault(source + ": no cards (BEGIN:VCARD ... END:VCARD)");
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
