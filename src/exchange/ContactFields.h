#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/EntryChecker.h"
#include "exchange/Exchange.h"

namespace quillory {

// What a CSV column or a vCard property says about a contact, before it is put into the eleven
// fields: both formats describe a contact with the same roles, and one function (PutContact)
// decides what goes where and what is left as an extra.

enum class Role : std::uint8_t {
  kNone,         // nothing of the table (a nickname, a birthday, ...)
  kField,        // a field of the table itself (our own CSV, the user's choice)
  kNotes,        // a notes text for NOTES1..NOTES3
  kSurname,      // NAME1
  kCompany,      // NAME1 when there is no surname, else an extra
  kDisplayName,  // NAME1 when there is neither surname nor firm
  kGiven,        // NAME2
  kMiddle,       // NAME2, after the given names
  kStreet,       // STREET of an address
  kStreet2,      // AREA of an address (its second and third street lines, an extended address)
  kTown,         // TOWN of an address
  kRegion,       // AREA of an address without a second street line, else an extra
  kPostcode,     // POSTCODE of an address
  kCountry,      // an extra
  kPhone,        // PHONE: home, else work, else mobile, else another; the rest are extras
  kFax,          // FAX: home, else work, else another
  kOtherNumber,  // a pager's and other numbers nobody answers: an extra
  kEmail,        // an extra
  kLabel,        // CSV: the kind of the numbered group's number or address ("Phone 1 - Label")
};

// Whose a number or an address is; also the order in which they are chosen.
enum class Place : std::uint8_t { kPreferred, kHome, kWork, kMobile, kOther, kPager };

// The role of a CSV column.
struct ColumnRole {
  Role role = Role::kNone;
  Place place = Place::kOther;
  int field = -1;         // Role::kField: index into kEntryFields
  int group = 0;          // the address an address part belongs to
  int label_column = -1;  // the column whose value gives the place (and fax or voice), or -1
};

// One value of a contact, UTF-8.
struct ContactValue {
  Role role = Role::kNone;
  Place place = Place::kOther;
  int field = -1;
  int group = 0;
  std::string_view origin;  // the heading or property it came from, for messages
  std::string value;
  int line = 0;
  std::string_view fault;  // why a card's property could not be read; empty when it could
};

using FieldSet = std::array<bool, kEntryFieldCount>;

// Puts a contact's values into the entry (the mapping CheckImport describes) and reports the
// rest to the checker as extras; fields in `skip` are left alone. `need_name`: a contact
// without surname, firm or name shown is a fault (a card), rather than an entry without NAME1
// (a CSV row, which may give NAME2 alone). False after a fault.
bool PutContact(const std::vector<ContactValue>& values, EntryChecker& checker, EntryValues& entry,
                const FieldSet& skip, bool need_name, int entry_line);

// The place a label names: "Home", "* Work", "Mobile", "Work Fax" (the role is then kFax),
// "Pager" (kOtherNumber); anything else is kOther with the role unchanged.
void ApplyLabel(std::string_view label, Role& role, Place& place);

// How the import window names a role: "PHONE (home number)", "extra: e-mail", "not imported".
std::string RoleText(const ColumnRole& role);

}  // namespace quillory
