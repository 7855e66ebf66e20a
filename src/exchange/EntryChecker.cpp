#include "exchange/EntryChecker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "data/CodePage.h"
#include "data/EntryRecord.h"
#include "exchange/Substitutes.h"

namespace quillory {
namespace {

bool IsNumberField(int field) { return field == kPhone || field == kFax; }

int ExtraRank(ExtraKind kind) {
  switch (kind) {
    case ExtraKind::kEmail:
      return 0;
    case ExtraKind::kNumber:
      return 1;
    case ExtraKind::kOrganisation:
      return 2;
    case ExtraKind::kAddress:
      return 3;
    case ExtraKind::kCountry:
      return 4;
    case ExtraKind::kRegion:
      return 5;
  }
  return 5;
}

// A telephone number without what only makes it readable: blanks (of any width), dashes, dots,
// slashes and brackets. A "(0)" after the country code is the trunk prefix that an
// international number leaves out, so it goes as a whole.
std::string CompactNumber(std::string_view utf8) {
  std::string number(utf8);
  if (!number.empty() && number[0] == '+') {
    for (std::size_t at; (at = number.find("(0)")) != std::string::npos;) number.erase(at, 3);
  }
  std::string out;
  for (std::size_t at = 0; at < number.size();) {
    std::size_t length = 1;
    const char32_t cp = CodePointAt(number, at, &length);
    const bool drop = cp == ' ' || cp == '-' || cp == '.' || cp == '/' || cp == '(' || cp == ')' ||
                      cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
                      (cp >= 0x2010 && cp <= 0x2013);
    if (!drop) out.append(number, at, length);
    at += length;
  }
  return out;
}

}  // namespace

namespace {

// Sixteen bytes, compared at once: one memchr for each line of a file of short lines costs
// more than its search, and a loop over the bytes is not made into such comparisons here.
using Bytes16 = signed char __attribute__((vector_size(16)));

Bytes16 BytesAt(const char* at) {
  Bytes16 bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// The bytes at `at` (at least 1) that `marks` marks, given them and the byte before each: each
// lane of what marks returns is -1 (marked) or 0. What is left over goes byte by byte.
template <typename Marks>
std::size_t CountMarked(std::string_view text, std::size_t& at, Marks marks) {
  std::size_t count = 0;
  while (at + sizeof(Bytes16) <= text.size()) {
    Bytes16 sums = {};  // each lane counts up to 255 sixteens
    for (int k = 0; k < 255 && at + sizeof(Bytes16) <= text.size(); ++k, at += sizeof(Bytes16)) {
      sums -= marks(BytesAt(text.data() + at), BytesAt(text.data() + at - 1));
    }
    for (std::size_t lane = 0; lane < sizeof(Bytes16); ++lane) {
      count += static_cast<unsigned char>(sums[lane]);
    }
  }
  return count;
}

}  // namespace

std::size_t CountLines(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t at = 1;
  const Bytes16 lf = Bytes16{} + '\n';
  std::size_t count = (text[0] == '\n') +
                      CountMarked(text, at, [&](Bytes16 bytes, Bytes16) { return bytes == lf; });
  for (; at < text.size(); ++at) count += text[at] == '\n';
  return count;
}

std::size_t CountLineBreaks(std::string_view text) {
  // Every CR, and every LF that no CR comes just before.
  if (text.empty()) return 0;
  std::size_t at = 1;
  const Bytes16 cr = Bytes16{} + '\r', lf = Bytes16{} + '\n';
  std::size_t count = (text[0] == '\r' || text[0] == '\n') +
                      CountMarked(text, at, [&](Bytes16 bytes, Bytes16 before) {
                        return (bytes == cr) | ((bytes == lf) & ~(before == cr));
                      });
  for (; at < text.size(); ++at) {
    count += text[at] == '\r' || (text[at] == '\n' && text[at - 1] != '\r');
  }
  return count;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = FindLineBreak(text, start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::string JoinLines(std::string_view text, std::string_view separator) {
  if (FindLineBreak(text) == std::string_view::npos) return std::string(text);
  std::string out;
  const std::vector<std::string_view> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

EntryChecker::EntryChecker(ImportCheck& check, const std::string& code_page,
                           const ImportOptions& options, std::string source)
    : check_(check), text_(code_page), options_(options), source_(std::move(source)) {
  check_.skip_faulty = options.skip_faulty;
}

EntryChecker::EntryChecker(ImportCheck& check, const EntryChecker& like)
    : EntryChecker(check, like.text_.CodePage(), like.options_, like.source_) {
  options_.keep_extras = false;
  options_.existing = nullptr;
  BeginEntry(like.unit_, like.number_, like.line_, like.name_);
}

EntryChecker EntryChecker::Alike(ImportCheck& check) const { return EntryChecker(check, *this); }

void EntryChecker::BeginEntry(std::string_view unit, std::uint64_t number, int line,
                              std::string_view name) {
  unit_ = unit;
  number_ = number;
  line_ = line;
  name_.assign(name);  // shortened only for a message: most entries never need one
  faulty_ = false;
  refused_ = {};
  extras_.clear();
  extra_counts_ = {};
  reports_.clear();
}

void EntryChecker::Report(ImportReport& report, std::string line) {
  reports_.emplace_back(&report, std::move(line));
}

std::string EntryChecker::At(int line) const {
  return source_ + ": line " + std::to_string(line) + ": ";
}

std::string EntryChecker::EntryName() const {
  return unit_ + " " + std::to_string(number_) + (name_.empty() ? "" : ", " + ShortName(name_));
}

std::string EntryChecker::Subject(int field, std::string_view origin) const {
  std::string subject;
  if (field >= 0) {
    subject = std::string(kEntryFields[field].name);
    if (!origin.empty() && origin != kEntryFields[field].name) {
      subject += " (from " + ShortName(origin) + ")";
    }
  } else {
    subject = ShortName(origin);
  }
  return subject + " of " + EntryName();
}

void EntryChecker::Fault(std::string message) {
  if (check_.faults.size() < ImportCheck::kReportedFaults) {
    check_.faults.push_back(std::move(message));
  }
  ++check_.fault_count;
  faulty_ = true;
}

void EntryChecker::ShapeFault(std::string message) {
  Fault(std::move(message));
  check_.shape_fault = true;
}

void EntryChecker::EntryFault(int line, const std::string& what) {
  Fault(At(line) + EntryName() + " " + what);
}

void EntryChecker::ValueFault(int field, std::string_view origin, int line,
                              const std::string& what) {
  Fault(At(line) + Subject(field, origin) + ": " + what);
  if (field >= 0) refused_[field] = true;
}

std::optional<std::string> EntryChecker::Convert(int field, std::string_view origin, int line,
                                                 std::string_view utf8, bool report,
                                                 std::string* substituted) {
  // Line breaks and other control bytes are taken as they stand: a field of the table holds
  // any of them, other programs leave them there, and what the export writes of such a table
  // must come back unchanged.
  if (std::optional<std::string> bytes = text_.FromUtf8(utf8)) return bytes;
  if (!IsValidUtf8(utf8)) {
    if (report) ValueFault(field, origin, line, "the text is not valid UTF-8");
    return std::nullopt;
  }
  // Character by character, to name the one the code page lacks or to put a stand-in for it.
  std::string replaced;
  std::string lacking;  // the first character without a stand-in
  std::size_t lacking_count = 0;
  bool used = false;  // any stand-in
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 1;
    const char32_t cp = CodePointAt(utf8, at, &length);
    const std::string_view character = utf8.substr(at, length);
    at += length;
    if (cp < 0x80 || text_.FromUtf8(character)) {
      replaced += character;
      continue;
    }
    std::optional<std::string> stand_in;
    if (options_.substitute && at < utf8.size()) {
      std::size_t next_length = 1;
      const char32_t next = CodePointAt(utf8, at, &next_length);
      if (std::optional<std::string_view> pair = SubstituteForPair(cp, next)) {
        at += next_length;
        used = true;
        replaced += *pair;
        continue;
      }
    }
    if (options_.substitute) {
      if (std::optional<std::string_view> nearest = SubstituteFor(cp)) {
        if (text_.FromUtf8(*nearest)) {
          stand_in = std::string(*nearest);
        } else {
          // A stand-in the code page lacks too (ö in a code page without it): its own stand-in.
          std::string plainer;
          for (std::size_t k = 0; k < nearest->size();) {
            std::size_t n = 1;
            const char32_t inner = CodePointAt(*nearest, k, &n);
            std::optional<std::string_view> second =
                inner < 0x80 ? std::nullopt : SubstituteFor(inner);
            plainer += second ? *second : nearest->substr(k, n);
            k += n;
          }
          if (text_.FromUtf8(plainer)) stand_in = std::move(plainer);
        }
      }
    }
    if (!stand_in) {
      if (lacking.empty()) lacking = std::string(character);
      ++lacking_count;
      continue;
    }
    used = true;
    replaced += *stand_in;
  }
  if (!lacking.empty()) {
    if (report) {
      const bool mendable = !options_.substitute && SubstituteFor(CodePointAt(lacking, 0, nullptr));
      std::string what = CharacterName(lacking) + " in " + Subject(field, origin);
      if (lacking_count > 1) what += " (and " + std::to_string(lacking_count - 1) + " more)";
      Fault(At(line) + what + ": not in the table's code page (" + text_.CodePage() + ")" +
            (options_.substitute ? ", and nothing near it is" : ""));
      if (field >= 0) refused_[field] = true;
      if (mendable) ++check_.foreign;
    }
    return std::nullopt;
  }
  // Each substitution as the value was and as it is stored.
  if (substituted && used) {
    *substituted = "'" + ShortName(utf8) + "' stored as '" + ShortName(replaced) + "'";
  }
  return text_.FromUtf8(replaced);
}

bool EntryChecker::Put(int field, std::string_view origin, int line, std::string_view utf8,
                       EntryValues& entry) {
  // Most values of an import: ASCII, which is the same bytes in every code page, and short
  // enough. Nothing to convert, compact, cut or report; stored without a copy in between.
  if (utf8.size() <= static_cast<std::size_t>(kEntryFields[field].width) && IsAscii(utf8)) {
    entry[field].assign(utf8);
    return true;
  }
  std::string substituted;
  std::optional<std::string> bytes = Convert(field, origin, line, utf8, true, &substituted);
  if (!bytes) return false;
  const std::size_t width = static_cast<std::size_t>(kEntryFields[field].width);
  if (bytes->size() > width && IsNumberField(field)) {
    const std::string compact = CompactNumber(utf8);
    std::optional<std::string> compact_bytes =
        Convert(field, origin, line, compact, false, &substituted);
    if (!compact_bytes || compact_bytes->size() > width) {
      ValueFault(field, origin, line,
                 std::to_string(compact_bytes ? compact_bytes->size() : bytes->size()) +
                     " characters even without its blanks, dashes, dots and brackets, longer "
                     "than its " +
                     std::to_string(width) + " (a number is never shortened)");
      return false;
    }
    Report(check_.compacted, At(line) + Subject(field, origin) + ": '" + ShortName(utf8) +
                                 "' stored as '" + compact + "'");
    bytes = std::move(compact_bytes);
  }
  if (bytes->size() > width) {
    // Widths are bytes; in a UTF-8 table a character takes one to four of them, so the
    // message counts bytes there, and a cut never splits a character.
    const std::string unit = IsUtf8(text_.CodePage()) ? " bytes" : " characters";
    if (!options_.truncate) {
      ValueFault(
          field, origin, line,
          std::to_string(bytes->size()) + unit + ", longer than its " + std::to_string(width));
      ++check_.too_long;
      return false;
    }
    const std::size_t cut = CharacterCut(*bytes, width, text_.CodePage());
    Report(check_.shortened, At(line) + Subject(field, origin) + ": shortened from " +
                                 std::to_string(bytes->size()) + " to " + std::to_string(cut) +
                                 unit);
    bytes->resize(cut);
  }
  if (!substituted.empty()) {
    Report(check_.substituted, At(line) + Subject(field, origin) + ": " + substituted);
  }
  entry[field] = std::move(*bytes);
  return true;
}

bool EntryChecker::PutNotes(std::string_view origin, int line, std::string_view utf8,
                            EntryValues& entry) {
  std::vector<std::string_view> lines = SplitLines(utf8);
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) {
    lines.pop_back();
  }
  const std::size_t width = static_cast<std::size_t>(kEntryFields[kNotes1].width);
  std::vector<std::string> pieces;
  std::string substituted;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string used;
    std::optional<std::string> bytes =
        Convert(kNotes1, origin, line + static_cast<int>(i), lines[i], true, &used);
    if (!bytes) return false;
    if (!used.empty()) substituted += (substituted.empty() ? "" : ", ") + used;
    std::string_view rest = *bytes;
    while (rest.size() > width) {
      std::size_t cut = rest.rfind(' ', width);
      if (cut == std::string_view::npos || cut == 0)
        cut = CharacterCut(rest, width, text_.CodePage());
      pieces.emplace_back(rest.substr(0, cut));
      rest.remove_prefix(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
    }
    pieces.emplace_back(rest);
  }
  // Built only for a message: most notes need none.
  auto subject = [&] {
    return "NOTES1..NOTES3" +
           (origin.empty() ? std::string() : " (from " + ShortName(origin) + ")") + " of " +
           EntryName();
  };
  if (pieces.size() > static_cast<std::size_t>(kNoteLines)) {
    const std::string what = std::to_string(pieces.size()) + " lines of up to " +
                             std::to_string(width) +
                             (IsUtf8(text_.CodePage()) ? " bytes" : " characters") +
                             ", the table holds " + std::to_string(kNoteLines);
    if (!options_.truncate) {
      Fault(At(line) + subject() + ": " + what);
      refused_[kNotes1] = true;
      ++check_.too_long;
      return false;
    }
    Report(check_.shortened, At(line) + subject() + ": " + what + "; the rest left out");
    pieces.resize(kNoteLines);
  }
  if (!substituted.empty()) {
    Report(check_.substituted, At(line) + subject() + ": " + substituted);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) entry[kNotes1 + i] = std::move(pieces[i]);
  return true;
}

void EntryChecker::Extra(ExtraKind kind, std::string_view label, std::string_view utf8, int line) {
  ++extra_counts_[static_cast<std::size_t>(kind)];
  if (options_.keep_extras) {
    extras_.push_back({kind, std::string(label) + ": " + JoinLines(utf8, ", "), line});
  }
}

void EntryChecker::Accept(EntryValues& entry) {
  if (faulty_) {
    ++check_.faulty_entries;
    return;
  }
  if (options_.existing && options_.existing->Contains(entry)) {
    check_.existing.Add(At(line_) + EntryName() + ": the table has it already");
    return;
  }
  if (!extras_.empty()) {
    const std::size_t width = static_cast<std::size_t>(kEntryFields[kNotes1].width);
    // What a user reaches for first goes first: e-mail addresses, then numbers, then the rest.
    std::stable_sort(extras_.begin(), extras_.end(),
                     [](const PendingExtra& a, const PendingExtra& b) {
                       return ExtraRank(a.kind) < ExtraRank(b.kind);
                     });
    int free_line = 0;
    for (const auto& [kind, text, line] : extras_) {
      while (free_line < kNoteLines && !entry[kNotes1 + free_line].empty()) ++free_line;
      std::string used;
      std::optional<std::string> bytes =
          free_line < kNoteLines ? Convert(-1, "", line, text, false, &used) : std::nullopt;
      if (!bytes || bytes->size() > width) {
        const char* why = free_line == kNoteLines ? ": no room for '"
                          : bytes                 ? ": too long for a notes line: '"
                                                  : ": has characters the table cannot hold: '";
        check_.unkept_extras.Add(At(line) + EntryName() + why + ShortName(text) + "'");
        continue;
      }
      entry[kNotes1 + free_line] = std::move(*bytes);
      ++check_.kept_extras;
    }
  }
  // What the reports say is of the entries appended.
  for (auto& [report, line] : reports_) report->Add(std::move(line));
  for (int k = 0; k < kExtraKinds; ++k) check_.extras[k] += extra_counts_[k];
  // Once the file has a fault nothing of it is appended, unless faulty entries are to be left
  // out, so its entries need not be kept.
  if (check_.fault_count == 0 || options_.skip_faulty) check_.entries.Add(entry);
}

}  // namespace quillory
