#pragma once

#include <string>
#include <string_view>

#include "exchange/EntryChecker.h"
#include "exchange/Exchange.h"

namespace quillory {

// The bytes of a vCard file a thread checks at a time, when the file has more.
inline constexpr std::size_t kVCardPartBytes = std::size_t{1} << 20;

// Checks every card of a vCard file into entries (the mapping CheckImport describes); false when
// progress asked to stop. A file of more than part_bytes is checked in parts of about that on
// several threads (none when 0); the check is the same as one pass gives, its faults, reports
// and entries in the file's order.
// *parts gets how many parts were checked at once (1: the file went through one pass).
bool CheckVCards(std::string_view text, const std::string& source, EntryChecker& checker,
                 ImportCheck& check, const ExchangeProgress& progress,
                 std::size_t part_bytes = kVCardPartBytes, std::size_t* parts = nullptr);

// Whether an entry's name without Christian names (UTF-8) is a firm's rather than a person's
// surname. The table has no field that says which, so the name decides: a legal form ("Ltd",
// "GmbH", "& Co."), an ampersand or a digit, or, beside other words, a word that names a kind of
// business ("Plumbing", "Surgery", "Hotel"). "Smith", "van der Berg" and "O'Neill" are surnames.
bool IsFirmName(std::string_view name);

// How AppendVCard writes a card.
struct CardForm {
  VCardVersion version = VCardVersion::k30;
  std::string_view uid;  // the UID's UUID; no UID when empty
  // Give a value the ordinary properties cannot carry unchanged again, exactly, in an
  // X-QUILLORY-<field> property, which other programs keep or ignore.
  bool exact = false;
};

// One entry (UTF-8, record order) as a card (the properties ExportEntries describes); the import
// reads it back into the same fields.
void AppendVCard(std::string& out, const EntryValues& v, const CardForm& form);

}  // namespace quillory
