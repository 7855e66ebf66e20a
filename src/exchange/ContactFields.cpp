// One mapping of a contact into the eleven fields, for CSV rows and vCards alike.
#include "exchange/ContactFields.h"

#include <algorithm>

#include "data/CodePage.h"
#include "data/EntryRecord.h"
#include "exchange/Substitutes.h"

namespace quillory {
namespace {

// Turns a contact's values, tagged with a role and a place, into the fields of one entry.
// PutContact takes values meant for a named field first, then settles names, address, numbers and
// notes, ranking rival values by place. Chosen text goes through the EntryChecker into the entry,
// and much of what finds no field is handed to the same checker as an extra. ApplyLabel refines a
// role and place from a label's words, and RoleText puts the resulting choices into words, so its
// texts have to agree with the ranking here.
bool HasText(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; });
}

// The order in which numbers are chosen for PHONE and FAX, and addresses for the address fields.
int PhoneRank(Place place) {
  // Unlike an address, a preferred number gains nothing: it ties with other and pager at 3, so a
  // home number listed after it still takes PHONE.
  switch (place) {
    case Place::kHome:
      return 0;
    case Place::kWork:
      return 1;
    case Place::kMobile:
      return 2;
    case Place::kPreferred:
    case Place::kOther:
    case Place::kPager:
      return 3;
  }
  return 3;
}

// Lower wins, as in PhoneRank, but preferred comes first: a preferred address (0) beats a home one
// (1) wherever it stands in the list.
int AddressRank(Place place) {
  switch (place) {
    case Place::kPreferred:
      return 0;
    case Place::kHome:
      return 1;
    case Place::kWork:
      return 2;
    case Place::kMobile:
    case Place::kOther:
    case Place::kPager:
      return 3;
  }
  return 3;
}

// Numbers of Role::kOtherNumber take the same switch as phones, which is how a pager gets its own
// label. A fax tells home and work apart and is plain "Fax" for other places.
const char* NumberLabel(Role role, Place place) {
  if (role == Role::kFax) {
    return place == Place::kHome ? "Home fax" : place == Place::kWork ? "Work fax" : "Fax";
  }
  switch (place) {
    case Place::kHome:
      return "Home phone";
    case Place::kWork:
      return "Work phone";
    case Place::kMobile:
      return "Mobile";
    case Place::kPager:
      return "Pager";
    case Place::kPreferred:
    case Place::kOther:
      return "Phone";
  }
  return "Phone";
}

const char* AddressLabel(Place place) {
  switch (place) {
    case Place::kHome:
      return "Home address";
    case Place::kWork:
      return "Work address";
    case Place::kPreferred:
    case Place::kMobile:
    case Place::kOther:
    case Place::kPager:
      return "Address";
  }
  return "Address";
}

const char* PlaceText(Place place) {
  switch (place) {
    case Place::kPreferred:
      return "preferred";
    case Place::kHome:
      return "home";
    case Place::kWork:
      return "work";
    case Place::kMobile:
      return "mobile";
    case Place::kOther:
      return "other";
    case Place::kPager:
      return "pager";
  }
  return "other";
}

// The best of the values of one role by rank, first in order among equals; nullptr when none
// has text.
const ContactValue* Best(const std::vector<ContactValue>& values, Role role, int (*rank)(Place)) {
  // The result points into values, so it holds only while that vector is unchanged.
  const ContactValue* best = nullptr;
  for (const ContactValue& v : values) {
    // A blank value that carries a fault still competes, so that PutContact reports the fault when
    // it is chosen instead of passing over the value.
    if (v.role != role || (!HasText(v.value) && v.fault.empty())) continue;
    if (!best || rank(v.place) < rank(best->place)) best = &v;
  }
  return best;
}

// One address of a contact: its parts, gathered from the values of its group.
struct Address {
  int group = 0;
  Place place = Place::kOther;
  const ContactValue* street = nullptr;
  // Second street lines collect here in order; the other parts have one slot, kept by the first
  // value that fills it. The pointers refer to the caller's values.
  std::vector<const ContactValue*> street2;
  const ContactValue* town = nullptr;
  const ContactValue* region = nullptr;
  const ContactValue* postcode = nullptr;
  const ContactValue* country = nullptr;

  // A country alone does not make an address that can be chosen, since the entry has no field for
  // it; such an address becomes an extra.
  bool Placeable() const { return street || !street2.empty() || town || region || postcode; }
  // Every part on one line, for an extra.
  std::string Text() const {
    std::string text;
    auto add = [&](const ContactValue* v, const char* separator) {
      if (!v) return;
      if (!text.empty()) text += separator;
      text += JoinLines(v->value, ", ");
    };
    add(street, ", ");
    for (const ContactValue* v : street2) add(v, ", ");
    add(town, ", ");
    add(region, ", ");
    // A postcode follows its town after a space, as in "York YO1 7HH"; without a town it is set
    // off by a comma like the other parts.
    add(postcode, text.empty() || !town ? ", " : " ");
    add(country, ", ");
    return text;
  }
};

// Gathers parts by group number, so the parts of one address need not be adjacent. The addresses
// stand in the order of their first usable part, which also gives the place; a group with nothing
// but blank, faultless parts yields no address.
std::vector<Address> Addresses(const std::vector<ContactValue>& values) {
  std::vector<Address> addresses;
  for (const ContactValue& v : values) {
    const bool part = v.role == Role::kStreet || v.role == Role::kStreet2 ||
                      v.role == Role::kTown || v.role == Role::kRegion ||
                      v.role == Role::kPostcode || v.role == Role::kCountry;
    if (!part || (!HasText(v.value) && v.fault.empty())) continue;
    auto it = std::find_if(addresses.begin(), addresses.end(),
                           [&](const Address& a) { return a.group == v.group; });
    if (it == addresses.end()) {
      it = addresses.insert(addresses.end(), Address{});
      it->group = v.group;
      it->place = v.place;
    }
    // The slot is the address of the member to fill, so one test below serves the five single
    // parts; null stands for kStreet2, which goes to the list.
    const ContactValue** slot = v.role == Role::kStreet     ? &it->street
                                : v.role == Role::kTown     ? &it->town
                                : v.role == Role::kRegion   ? &it->region
                                : v.role == Role::kPostcode ? &it->postcode
                                : v.role == Role::kCountry  ? &it->country
                                                            : nullptr;
    if (!slot) {
      it->street2.push_back(&v);
    } else if (!*slot) {
      *slot = &v;
    }
  }
  return addresses;
}

}  // namespace

// Returns false once a value is faulted or refused or a needed name is absent, but carries on
// through the remaining values, so one pass reports their faults too. Fields may already have been
// written to entry by then.
bool PutContact(const std::vector<ContactValue>& values, EntryChecker& checker, EntryValues& entry,
                const FieldSet& skip, bool need_name, int entry_line) {
  bool good = true;
  FieldSet given{};  // fields a value of Role::kField filled (or tried to)
  auto put = [&](const ContactValue& v, int field, std::string_view text) {
    // A skipped field is neither stored nor checked: a fault in its value is not reported here and
    // does not fail the entry.
    if (skip[field]) return;
    if (!v.fault.empty()) {
      checker.ValueFault(field, v.origin, v.line, std::string(v.fault));
      good = false;
      return;
    }
    // Put stands before && good on purpose: the other way round, one earlier fault would stop
    // later values from being checked.
    good = checker.Put(field, v.origin, v.line, text, entry) && good;
  };
  // A value from another program's structure: its line breaks joined, as one field shows it.
  auto put_joined = [&](const ContactValue& v, int field) {
    // Names join with a space and other fields with a comma, so "12 High St" and "Flat 2" on two
    // lines become "12 High St, Flat 2". The comparison relies on the name fields having the
    // lowest indexes.
    if (FindLineBreak(v.value) == std::string::npos) {
      put(v, field, v.value);
    } else {
      put(v, field, JoinLines(v.value, field <= kName2 ? " " : ", "));
    }
  };

  bool direct_notes = false;
  for (const ContactValue& v : values) {
    // The table's own fields are taken as they stand, a value of blanks or line breaks too.
    if (v.role != Role::kField || given[v.field] || (v.value.empty() && v.fault.empty())) {
      continue;
    }
    // Marked before put, so a skipped or refused value still claims its field against mapped
    // values and later duplicates. An empty value without a fault claims nothing and leaves the
    // field to a later one.
    given[v.field] = true;
    direct_notes = direct_notes || v.field >= kNotes1;
    put(v, v.field, v.value);
  }

  // Names.
  const ContactValue* surname = Best(values, Role::kSurname, PhoneRank);
  const ContactValue* company = Best(values, Role::kCompany, PhoneRank);
  const ContactValue* shown = Best(values, Role::kDisplayName, PhoneRank);
  bool any_name = surname || company || shown;
  for (const ContactValue& v : values) {
    // A card's empty FN still names the contact: as an entry without NAME1.
    if (!shown && v.role == Role::kDisplayName) shown = &v;
    // A surname or company value counts even when blank: the missing-name fault below is for a
    // contact that has no name value at all.
    any_name = any_name || v.role == Role::kSurname || v.role == Role::kCompany;
  }
  std::string given_names;
  const ContactValue* first_given = nullptr;
  // The outer loop is over roles, so given names precede middle names whatever the order of the
  // values: middle "Mary" listed before given "Anne" still gives "Anne Mary".
  for (Role role : {Role::kGiven, Role::kMiddle}) {
    for (const ContactValue& v : values) {
      if (v.role != role || !HasText(v.value)) continue;
      first_given = first_given ? first_given : &v;
      if (!given_names.empty()) given_names += ' ';
      if (FindLineBreak(v.value) == std::string::npos) {
        given_names += v.value;  // the usual case: no joined copy to make and throw away
      } else {
        given_names += JoinLines(v.value, " ");
      }
    }
  }
  bool name_from_shown = false;
  if (!given[kName1]) {
    if (surname) {
      put_joined(*surname, kName1);
    } else if (company) {
      put_joined(*company, kName1);
    } else if (shown) {
      put_joined(*shown, kName1);
      name_from_shown = true;
    } else if (need_name && !any_name && good) {
      checker.EntryFault(entry_line, "has no name (no N, ORG or FN)");
      good = false;
    }
  }
  // The company goes to the extras when NAME1 went to a surname or was given directly; otherwise
  // the company itself is NAME1.
  if (company && (given[kName1] || surname)) {
    checker.Extra(ExtraKind::kOrganisation, "Organisation", company->value, company->line);
  }
  // A contact known by a given name only (a phone's "Mum"): the name shown is that name, and it
  // is listed once, under its letter, not twice.
  const bool given_is_shown = name_from_shown && JoinLines(shown->value, " ") == given_names;
  if (!given[kName2] && first_given && !given_is_shown) {
    // put takes the text it is given, so the first given name's value need not be copied.
    put(*first_given, kName2, given_names);
  }

  // The address: preferred, else home, else work, else the first.
  std::vector<Address> addresses = Addresses(values);
  const Address* chosen = nullptr;
  for (const Address& a : addresses) {
    // The strict comparison keeps the earlier of two equal ranks. With work (2) listed before home
    // (1), home replaces work. chosen points into addresses, so the vector must not grow from here
    // on.
    if (a.Placeable() && (!chosen || AddressRank(a.place) < AddressRank(chosen->place))) {
      chosen = &a;
    }
  }
  for (const Address& a : addresses) {
    if (&a == chosen) continue;
    // The line reported is that of the first part present in this order. street2.front() can come
    // last without a check because an address is created only together with a part.
    checker.Extra(ExtraKind::kAddress, AddressLabel(a.place), a.Text(),
                  (a.street     ? a.street
                   : a.town     ? a.town
                   : a.postcode ? a.postcode
                   : a.country  ? a.country
                   : a.region   ? a.region
                                : a.street2.front())
                      ->line);
  }
  if (chosen) {
    if (chosen->street && !given[kStreet]) put_joined(*chosen->street, kStreet);
    if (!given[kArea] && !chosen->street2.empty()) {
      // A copy, since the further lines are appended to it and the caller's values are const. It
      // keeps the first line's origin, line number and fault for the reports.
      ContactValue area = *chosen->street2.front();
      for (std::size_t i = 1; i < chosen->street2.size(); ++i) {
        area.value += ", " + chosen->street2[i]->value;
      }
      put_joined(area, kArea);
      // AREA is taken by the second street line, so the region becomes an extra; without such a
      // line the region itself fills AREA below.
      if (chosen->region) {
        checker.Extra(ExtraKind::kRegion, "Region", chosen->region->value, chosen->region->line);
      }
    } else if (!given[kArea] && chosen->region) {
      put_joined(*chosen->region, kArea);
    }
    if (chosen->town && !given[kTown]) put_joined(*chosen->town, kTown);
    if (chosen->postcode && !given[kPostcode]) put_joined(*chosen->postcode, kPostcode);
    if (chosen->country) {
      checker.Extra(ExtraKind::kCountry, "Country", chosen->country->value, chosen->country->line);
    }
  }

  // Numbers: home, else work, else mobile, else another; the rest are extras.
  const ContactValue* phone = given[kPhone] ? nullptr : Best(values, Role::kPhone, PhoneRank);
  const ContactValue* fax = given[kFax] ? nullptr : Best(values, Role::kFax, PhoneRank);
  if (phone) put_joined(*phone, kPhone);
  if (fax) put_joined(*fax, kFax);
  for (const ContactValue& v : values) {
    const bool number =
        v.role == Role::kPhone || v.role == Role::kFax || v.role == Role::kOtherNumber;
    // Compares pointers, not text: a second value with the same digits as the chosen one is still
    // passed on as an extra.
    if (!number || &v == phone || &v == fax || !HasText(v.value)) continue;
    checker.Extra(ExtraKind::kNumber, NumberLabel(v.role, v.place), v.value, v.line);
  }

  // Notes, then what has no field.
  std::string notes;
  const ContactValue* first_note = nullptr;
  for (const ContactValue& v : values) {
    if (v.role != Role::kNotes) continue;
    if (!v.fault.empty()) {
      checker.ValueFault(kNotes1, v.origin, v.line, std::string(v.fault));
      good = false;
      continue;
    }
    // Tests first_note rather than notes, so an empty first note still leaves its line: "" and "B"
    // give a line break followed by "B".
    if (first_note) notes += '\n';
    first_note = first_note ? first_note : &v;
    notes += v.value;
  }
  // One notes field given directly keeps the gathered notes out, so the two do not mix. Skipping
  // counts only when the three notes fields are all skipped.
  if (first_note && !direct_notes && !(skip[kNotes1] && skip[kNotes1 + 1] && skip[kNotes1 + 2])) {
    good = checker.PutNotes(first_note->origin, first_note->line, notes, entry) && good;
  }
  for (const ContactValue& v : values) {
    if (v.role == Role::kEmail && HasText(v.value)) {
      checker.Extra(ExtraKind::kEmail, "E-mail", v.value, v.line);
    }
  }
  return good;
}

// Role and place are both input and output. A number's role is set afresh from the label, so a fax
// column labelled "home" becomes a home phone; an address part keeps its role and changes only its
// place.
void ApplyLabel(std::string_view label, Role& role, Place& place) {
  const std::string folded = FoldedForMatching(label);
  auto has = [&](std::string_view word) { return folded.find(word) != std::string::npos; };
  if (role == Role::kPhone || role == Role::kFax || role == Role::kOtherNumber) {
    if (has("fax")) {
      role = Role::kFax;
    } else if (has("pager")) {
      role = Role::kOtherNumber;
      place = Place::kPager;
      // Returns here because the tests below would overwrite the place: "work pager" would end up
      // as work.
      return;
    } else {
      role = Role::kPhone;
    }
  }
  // Tested before home and work, so "work mobile" counts as a mobile number and ranks behind a
  // plain work number for PHONE.
  if (has("mobile") || has("cell")) {
    place = Place::kMobile;
  } else if (has("home")) {
    place = Place::kHome;
  } else if (has("work")) {
    place = Place::kWork;
  } else {
    place = Place::kOther;
  }
}

// Describes where a column's values go. The "when no ..." wordings restate the order PutContact
// and PhoneRank apply, so a change there needs one here.
std::string RoleText(const ColumnRole& r) {
  const bool labelled = r.label_column >= 0;
  // An address part of a labelled group belongs to the address its label names.
  const std::string place = labelled ? std::string("labelled") : std::string(PlaceText(r.place));
  switch (r.role) {
    case Role::kNone:
      return "not imported";
    case Role::kField:
      return std::string(kEntryFields[r.field].name);
    case Role::kNotes:
      return "NOTES1..NOTES3";
    case Role::kSurname:
      return "NAME1 (surname)";
    case Role::kCompany:
      return "NAME1 when no surname (firm)";
    case Role::kDisplayName:
      return "NAME1 when no surname or firm (name shown)";
    case Role::kGiven:
      return "NAME2 (given names)";
    case Role::kMiddle:
      return "NAME2 (further given names)";
    case Role::kStreet:
      return "STREET (" + place + " address)";
    case Role::kStreet2:
      return "AREA (" + place + " address)";
    case Role::kTown:
      return "TOWN (" + place + " address)";
    case Role::kRegion:
      return "AREA when no second street line (" + place + " address)";
    case Role::kPostcode:
      return "POSTCODE (" + place + " address)";
    case Role::kCountry:
      return "extra: country";
    case Role::kPhone:
      // The column's own place says nothing here, as ApplyLabel decides between phone and fax from
      // the label.
      if (labelled) return "PHONE or FAX, as its label says";
      switch (r.place) {
        case Place::kHome:
          return "PHONE (home number)";
        case Place::kWork:
          return "PHONE when no home number";
        case Place::kMobile:
          return "PHONE when no home or work number";
        case Place::kPreferred:
        case Place::kOther:
        case Place::kPager:
          return "PHONE when no home, work or mobile number";
      }
      return "PHONE";
    case Role::kFax:
      return r.place == Place::kHome ? "FAX (home fax)" : "FAX when no home fax";
    case Role::kOtherNumber:
      return "extra: further number";
    case Role::kEmail:
      return "extra: e-mail";
    case Role::kLabel:
      return "the kind of its group's number or address";
  }
  return "not imported";
}

}  // namespace quillory
