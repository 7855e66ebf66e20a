#include "exchange/EntryChecker.h"

#include "data/CodePage.h"
#include "data/EntryRecord.h"

namespace quillory {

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

void EntryChecker::Fault(std::string message) {
  if (check_.faults.size() < ImportCheck::kReportedFaults) {
    check_.faults.push_back(std::move(message));
  }
  ++check_.fault_count;
}

std::optional<std::string> EntryChecker::Convert(const std::string& where, std::string_view utf8) {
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

bool EntryChecker::Put(const std::string& where, int field, std::string_view utf8,
                       EntryValues& entry) {
  std::optional<std::string> bytes = Convert(where, utf8);
  if (!bytes) return false;
  const std::size_t width = static_cast<std::size_t>(kEntryFields[field].width);
  if (bytes->size() > width) {
    // Widths are bytes; in a UTF-8 table a character takes one to four of them, so the
    // message counts bytes there, and a cut never splits a character.
    const std::string unit = IsUtf8(text_.CodePage()) ? " bytes" : " characters";
    if (!truncate_) {
      Fault(where + ": " + std::to_string(bytes->size()) + unit + ", longer than its " +
            std::to_string(width));
      ++check_.too_long;
      return false;
    }
    const std::size_t cut = CharacterCut(*bytes, width, text_.CodePage());
    check_.shortened.push_back(where + ": shortened from " + std::to_string(bytes->size()) +
                               " to " + std::to_string(cut) + unit);
    bytes->resize(cut);
  }
  entry[field] = std::move(*bytes);
  return true;
}

bool EntryChecker::PutNotes(const std::string& where, std::string_view utf8, EntryValues& entry) {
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
      if (cut == std::string_view::npos || cut == 0)
        cut = CharacterCut(rest, width, text_.CodePage());
      pieces.emplace_back(rest.substr(0, cut));
      rest.remove_prefix(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
    }
    pieces.emplace_back(rest);
  }
  if (pieces.size() > static_cast<std::size_t>(kNoteLines)) {
    const std::string what = std::to_string(pieces.size()) + " lines of up to " +
                             std::to_string(width) +
                             (IsUtf8(text_.CodePage()) ? " bytes" : " characters") +
                             ", the table holds " + std::to_string(kNoteLines);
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

std::optional<std::string> EntryChecker::Refuse(const std::string& where, const std::string& why) {
  Fault(where + ": " + why);
  return std::nullopt;
}

}  // namespace quillory
