// What other programs' CSV files mean: encoding, separator and the roles of their headings.
#include "exchange/CsvColumns.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/EntryRecord.h"
#include "exchange/CodePageText.h"
#include "exchange/Csv.h"
#include "exchange/Substitutes.h"

namespace quillory {
namespace {

// Address parts with the same group number belong to one address. These three cover the named
// headings; NumberedHeading adds 100 to its own numbers, so "Address 1" becomes group 101 and
// cannot run into the home group. Zero stays free for columns that belong to no address.
constexpr int kHomeGroup = 1, kWorkGroup = 2, kOtherGroup = 3;

// One row of the table below. The text is kept in its natural spelling, since HeadingTable
// normalises it before use. Rows for names, e-mail and notes give only text and role and leave the
// rest at the defaults.
struct Heading {
  const char* text;
  Role role;
  Place place = Place::kOther;
  int group = 0;
  // The role of a second column of the same heading (the French "Ville" of a work address), if
  // it differs: its place and group.
  Place second_place = Place::kOther;
  // Zero means that a repeated heading keeps the first meaning. RoleOfHeading tests this number
  // and not second_place, so a row with a second meaning must set it.
  int second_group = 0;
};

// Short forms to keep the table rows readable. kPreferred has none, because no fixed heading
// stands for it.
constexpr Place kHome = Place::kHome, kWork = Place::kWork, kMobile = Place::kMobile,
                kOther = Place::kOther, kPager = Place::kPager;

// Headings as the CSV exports of mail and contact programs write them: the address books of
// mail programs (English, French, German), the contact exports of desktop mail and calendar
// suites (English, French, German) and of web contact services (current and older forms; their
// numbered groups are read by NumberedHeading). Compared with letter case and accents ignored.
const Heading kHeadings[] = {
    // Names.
    {"First Name", Role::kGiven},
    {"Given Name", Role::kGiven},
    {"Middle Name", Role::kMiddle},
    {"Additional Name", Role::kMiddle},
    {"Last Name", Role::kSurname},
    {"Family Name", Role::kSurname},
    {"Surname", Role::kSurname},
    {"Display Name", Role::kDisplayName},
    {"Name", Role::kDisplayName},
    {"Full Name", Role::kDisplayName},
    {"File As", Role::kDisplayName},
    {"Organization", Role::kCompany},
    {"Organisation", Role::kCompany},
    {"Organization Name", Role::kCompany},
    {"Company", Role::kCompany},
    {"Prénom", Role::kGiven},
    {"Deuxième prénom", Role::kMiddle},
    {"Nom de famille", Role::kSurname},
    {"Nom", Role::kSurname},
    {"Nom à afficher", Role::kDisplayName},
    {"Société", Role::kCompany},
    {"Vorname", Role::kGiven},
    {"Weitere Vornamen", Role::kMiddle},
    {"Nachname", Role::kSurname},
    {"Anzeigename", Role::kDisplayName},
    {"Firma", Role::kCompany},  // "Organisation" is German too
    // Addresses.
    {"Home Address", Role::kStreet, kHome, kHomeGroup},
    {"Home Street", Role::kStreet, kHome, kHomeGroup},
    {"Home Address 2", Role::kStreet2, kHome, kHomeGroup},
    {"Home Street 2", Role::kStreet2, kHome, kHomeGroup},
    {"Home Street 3", Role::kStreet2, kHome, kHomeGroup},
    {"Home City", Role::kTown, kHome, kHomeGroup},
    {"Home State", Role::kRegion, kHome, kHomeGroup},
    {"Home ZipCode", Role::kPostcode, kHome, kHomeGroup},
    {"Home Postal Code", Role::kPostcode, kHome, kHomeGroup},
    {"Home Country", Role::kCountry, kHome, kHomeGroup},
    {"Home Country/Region", Role::kCountry, kHome, kHomeGroup},
    {"Work Address", Role::kStreet, kWork, kWorkGroup},
    {"Work Address 2", Role::kStreet2, kWork, kWorkGroup},
    {"Work City", Role::kTown, kWork, kWorkGroup},
    {"Work State", Role::kRegion, kWork, kWorkGroup},
    {"Work ZipCode", Role::kPostcode, kWork, kWorkGroup},
    {"Work Country", Role::kCountry, kWork, kWorkGroup},
    {"Business Street", Role::kStreet, kWork, kWorkGroup},
    {"Business Street 2", Role::kStreet2, kWork, kWorkGroup},
    {"Business Street 3", Role::kStreet2, kWork, kWorkGroup},
    {"Business City", Role::kTown, kWork, kWorkGroup},
    {"Business State", Role::kRegion, kWork, kWorkGroup},
    {"Business Postal Code", Role::kPostcode, kWork, kWorkGroup},
    {"Business Country/Region", Role::kCountry, kWork, kWorkGroup},
    {"Other Street", Role::kStreet, kOther, kOtherGroup},
    {"Other Street 2", Role::kStreet2, kOther, kOtherGroup},
    {"Other Street 3", Role::kStreet2, kOther, kOtherGroup},
    {"Other City", Role::kTown, kOther, kOtherGroup},
    {"Other State", Role::kRegion, kOther, kOtherGroup},
    {"Other Postal Code", Role::kPostcode, kOther, kOtherGroup},
    {"Other Country/Region", Role::kCountry, kOther, kOtherGroup},
    {"Adresse privée", Role::kStreet, kHome, kHomeGroup},
    {"Adresse privée 2", Role::kStreet2, kHome, kHomeGroup},
    {"Adresse professionnelle", Role::kStreet, kWork, kWorkGroup},
    {"Adresse professionnelle 2", Role::kStreet2, kWork, kWorkGroup},
    // The French address book names the parts of both addresses alike, home first.
    {"Ville", Role::kTown, kHome, kHomeGroup, kWork, kWorkGroup},
    {"Pays/État", Role::kRegion, kHome, kHomeGroup, kWork, kWorkGroup},
    {"Code postal", Role::kPostcode, kHome, kHomeGroup, kWork, kWorkGroup},
    {"Région", Role::kCountry, kHome, kHomeGroup, kWork, kWorkGroup},
    {"Rue (domicile)", Role::kStreet, kHome, kHomeGroup},
    {"Ville (domicile)", Role::kTown, kHome, kHomeGroup},
    {"Code postal (domicile)", Role::kPostcode, kHome, kHomeGroup},
    {"Pays/Région (domicile)", Role::kCountry, kHome, kHomeGroup},
    {"Rue (bureau)", Role::kStreet, kWork, kWorkGroup},
    {"Ville (bureau)", Role::kTown, kWork, kWorkGroup},
    {"Code postal (bureau)", Role::kPostcode, kWork, kWorkGroup},
    {"Pays/Région (bureau)", Role::kCountry, kWork, kWorkGroup},
    {"Privat: Adresse", Role::kStreet, kHome, kHomeGroup},
    {"Privat: Adresse 2", Role::kStreet2, kHome, kHomeGroup},
    {"Privat: Ort", Role::kTown, kHome, kHomeGroup},
    {"Privat: Bundesland", Role::kRegion, kHome, kHomeGroup},
    {"Privat: PLZ", Role::kPostcode, kHome, kHomeGroup},
    {"Privat: Land", Role::kCountry, kHome, kHomeGroup},
    {"Dienstlich: Adresse", Role::kStreet, kWork, kWorkGroup},
    {"Dienstlich: Adresse 2", Role::kStreet2, kWork, kWorkGroup},
    {"Dienstlich: Ort", Role::kTown, kWork, kWorkGroup},
    {"Dienstlich: Bundesland", Role::kRegion, kWork, kWorkGroup},
    {"Dienstlich: PLZ", Role::kPostcode, kWork, kWorkGroup},
    {"Dienstlich: Land", Role::kCountry, kWork, kWorkGroup},
    {"Straße privat", Role::kStreet, kHome, kHomeGroup},
    {"Ort privat", Role::kTown, kHome, kHomeGroup},
    {"Postleitzahl privat", Role::kPostcode, kHome, kHomeGroup},
    {"Land/Region privat", Role::kCountry, kHome, kHomeGroup},
    {"Straße geschäftlich", Role::kStreet, kWork, kWorkGroup},
    {"Ort geschäftlich", Role::kTown, kWork, kWorkGroup},
    {"Postleitzahl geschäftlich", Role::kPostcode, kWork, kWorkGroup},
    {"Land/Region geschäftlich", Role::kCountry, kWork, kWorkGroup},
    // Numbers.
    {"Home Phone", Role::kPhone, kHome},
    {"Home Phone 2", Role::kPhone, kHome},
    {"Work Phone", Role::kPhone, kWork},
    {"Business Phone", Role::kPhone, kWork},
    {"Business Phone 2", Role::kPhone, kWork},
    {"Company Main Phone", Role::kPhone, kWork},
    {"Mobile Number", Role::kPhone, kMobile},
    {"Mobile Phone", Role::kPhone, kMobile},
    {"Primary Phone", Role::kPhone, kOther},
    {"Other Phone", Role::kPhone, kOther},
    {"Car Phone", Role::kPhone, kOther},
    {"Fax Number", Role::kFax, kOther},
    {"Home Fax", Role::kFax, kHome},
    {"Business Fax", Role::kFax, kWork},
    {"Other Fax", Role::kFax, kOther},
    {"Pager Number", Role::kOtherNumber, kPager},
    {"Pager", Role::kOtherNumber, kPager},
    {"Assistant's Phone", Role::kOtherNumber, kOther},
    {"Callback", Role::kOtherNumber, kOther},
    {"ISDN", Role::kOtherNumber, kOther},
    {"Radio Phone", Role::kOtherNumber, kOther},
    {"TTY/TDD Phone", Role::kOtherNumber, kOther},
    {"Telex", Role::kOtherNumber, kOther},
    {"Tél. personnel", Role::kPhone, kHome},
    {"Tél. professionnel", Role::kPhone, kWork},
    {"Portable", Role::kPhone, kMobile},
    {"Fax", Role::kFax, kOther},
    {"Téléphone (domicile)", Role::kPhone, kHome},
    {"Téléphone (bureau)", Role::kPhone, kWork},
    {"Tél. mobile", Role::kPhone, kMobile},
    {"Télécopie (domicile)", Role::kFax, kHome},
    {"Télécopie (bureau)", Role::kFax, kWork},
    {"Tel. privat", Role::kPhone, kHome},
    {"Tel. dienstlich", Role::kPhone, kWork},
    {"Mobil-Tel.-Nr.", Role::kPhone, kMobile},
    {"Fax-Nummer", Role::kFax, kOther},
    {"Pager-Nummer", Role::kOtherNumber, kPager},
    {"Telefon privat", Role::kPhone, kHome},
    {"Telefon geschäftlich", Role::kPhone, kWork},
    {"Mobiltelefon", Role::kPhone, kMobile},
    {"Fax privat", Role::kFax, kHome},
    {"Fax geschäftlich", Role::kFax, kWork},
    // E-mail and notes.
    {"Primary Email", Role::kEmail},
    {"Secondary Email", Role::kEmail},
    {"E-mail Address", Role::kEmail},
    {"E-mail 2 Address", Role::kEmail},
    {"E-mail 3 Address", Role::kEmail},
    {"Email", Role::kEmail},
    {"E-mail", Role::kEmail},
    {"Première adresse électronique", Role::kEmail},
    {"Deuxième adresse électronique", Role::kEmail},
    {"Adresse de messagerie", Role::kEmail},
    {"Primäre E-Mail-Adresse", Role::kEmail},
    {"Sekundäre E-Mail-Adresse", Role::kEmail},
    {"E-Mail-Adresse", Role::kEmail},
    {"Notes", Role::kNotes},
    {"Notizen", Role::kNotes},
    {"Note", Role::kNotes},
};

// A heading as compared: letters folded, blanks trimmed and runs of them made one.
std::string Normalised(std::string_view heading) {
  // Folding comes first, so that the loop below and all later comparisons see a single form of
  // each letter.
  std::string folded = FoldedForMatching(heading);
  std::string out;
  for (char c : folded) {
    // A double quote counts as a blank, so a heading that ParseColumnMap receives with its
    // protecting quotes still equals the plain heading in the file.
    const bool blank = c == ' ' || c == '\t' || c == '"';
    if (blank) {
      // Nothing is added while out is empty, which drops leading blanks, and a run adds only one.
      // At most one blank can remain at the end, and it is removed after the loop: "  Home   Phone
      // " becomes "home phone".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Built on the first call and then kept for the life of the program. The values point into
// kHeadings, which lives as long. emplace keeps the earlier row if two headings normalise to the
// same key, so the order of the rows would decide between them.
const std::unordered_map<std::string, const Heading*>& HeadingTable() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::string, const Heading*>;
    for (const Heading& h : kHeadings) map->emplace(Normalised(h.text), &h);
    return map;
  }();
  return *table;
}

// "Phone 2 - Value", "Address 1 - City", "E-mail 1 - Label": the numbered groups of web contact
// exports, whose label column gives each group's kind.
bool NumberedHeading(const std::string& normalised, ColumnRole& role, std::string& label_key) {
  // The blanks around the hyphen are part of the search, so the hyphen in "e-mail 1 - label" is
  // passed over. For "phone 2 - value" the group is "phone 2", the part "value", the kind "phone"
  // and the number "2".
  const std::size_t dash = normalised.find(" - ");
  if (dash == std::string::npos) return false;
  const std::string group = normalised.substr(0, dash), part = normalised.substr(dash + 3);
  const std::size_t blank = group.rfind(' ');
  if (blank == std::string::npos) return false;
  const std::string kind = group.substr(0, blank), number = group.substr(blank + 1);
  // Without a number made of digits alone this is an ordinary heading that happens to hold a dash.
  // Up to here neither role nor label_key has been touched, so a caller may go on using its
  // defaults after false.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  // The key includes the kind, so that "phone 1" and "address 1" each find their own label column.
  label_key = group;
  const int n = std::atoi(number.c_str());
  // Tested before the kind, so a label column is recognised in groups of any kind, also in those
  // whose values are not imported.
  if (part == "label" || part == "type") {
    role.role = Role::kLabel;
    return true;
  }
  // The place stays kOther here, because the heading does not tell whose number it is; that comes
  // from the label column, which GuessCsvColumns links.
  if (kind == "phone" && part == "value") {
    role.role = Role::kPhone;
  } else if ((kind == "e-mail" || kind == "email") && part == "value") {
    role.role = Role::kEmail;
  } else if (kind == "organization" && part == "name") {
    role.role = Role::kCompany;
  } else if (kind == "address") {
    role.group = 100 + n;
    if (part == "street") {
      role.role = Role::kStreet;
    } else if (part == "extended address" || part == "po box") {
      role.role = Role::kStreet2;
    } else if (part == "city") {
      role.role = Role::kTown;
    } else if (part == "region") {
      role.role = Role::kRegion;
    } else if (part == "postal code") {
      role.role = Role::kPostcode;
    } else if (part == "country") {
      role.role = Role::kCountry;
    } else {
      role.role = Role::kNone;  // "Formatted" repeats the parts
    }
  } else {
    // The form is right but the kind or part is not one we use. The result is still true: it
    // speaks of the form of the heading, not of whether the column is imported.
    role.role = Role::kNone;
  }
  return true;
}

// Takes an unsigned char so that a byte above 0x7F is not widened to a negative number: 0x81 gives
// "0x81". The text needs five bytes with its terminating zero.
std::string ByteText(unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return hex;
}

}  // namespace

// Goes from certain signs to guesses: a byte order mark, then the zero bytes of UTF-16, then valid
// UTF-8, then Windows-1252. The order matters, because ASCII text in UTF-16 is also valid UTF-8 (a
// zero byte is allowed there) and would pass that test if it came first. Raises AppError when no
// reading fits.
void DecodeCsvText(std::string_view bytes, const std::string& source, CsvText& out) {
  out.converted.clear();
  // On a text shorter than two bytes substr returns what there is, so an empty file simply matches
  // neither mark.
  const bool le = bytes.substr(0, 2) == "\xFF\xFE", be = bytes.substr(0, 2) == "\xFE\xFF";
  if (le || be) {
    out.encoding = le ? "UTF-16LE" : "UTF-16BE";
    std::string why;
    // The two bytes of the mark are left out of the conversion, otherwise they would become a
    // character at the front of the first heading.
    std::optional<std::string> utf8 = ConvertToUtf8(bytes.substr(2), out.encoding, &why);
    if (!utf8) throw AppError(source + ": " + why);
    out.converted = std::move(*utf8);
    out.text = out.converted;
    return;
  }
  // The mark settles the encoding: bytes that do not fit it are an error here, and Windows-1252 is
  // not tried.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    out.encoding = "UTF-8";
    out.text = bytes.substr(3);
    if (!IsValidUtf8(out.text)) {
      throw AppError(source + ": begins as UTF-8 but holds bytes that are not UTF-8");
    }
    return;
  }
  // UTF-16 without a byte order mark: ASCII text in it has a zero byte in every other place.
  const std::size_t probe = std::min<std::size_t>(bytes.size(), 4096);
  // An ASCII letter in little-endian UTF-16 has its zero byte second, at an odd index; in
  // big-endian it comes first, at an even one.
  std::size_t even_zeros = 0, odd_zeros = 0;
  for (std::size_t i = 0; i < probe; ++i) {
    if (bytes[i] == '\0') ++(i % 2 ? odd_zeros : even_zeros);
  }
  // More than a quarter of the probed bytes must be zeros in one of the two positions. ASCII text
  // of 50 characters in UTF-16LE has 100 bytes and 50 zeros at odd places, well above the limit of
  // 25, which leaves room for characters outside ASCII. Fewer than four bytes are too few to judge
  // by.
  if (probe >= 4 && (odd_zeros > probe / 4 || even_zeros > probe / 4)) {
    throw AppError(source + ": the text is UTF-16 (" + (odd_zeros > even_zeros ? "little" : "big") +
                   "-endian) without a byte order mark; save it as UTF-8, or as UTF-16 with one");
  }
  // Plain ASCII ends here too, and is reported as UTF-8.
  if (IsValidUtf8(bytes)) {
    out.encoding = "UTF-8";
    out.text = bytes;
    return;
  }
  // Not UTF-8: the Windows code page that "ANSI" spreadsheets and mail programs save in.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // char may be signed, and the comparisons with 0x81 and the others would then never hold.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Windows-1252 assigns no character to these five codes, and a zero byte has no place in a
    // text file.
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D || byte == 0) {
      const auto line = 1 + std::count(bytes.begin(), bytes.begin() + static_cast<long>(i), '\n');
      throw AppError(source + ": line " + std::to_string(line) + ": byte " + ByteText(byte) +
                     " is a character of neither UTF-8 nor Windows-1252; save the file as UTF-8");
    }
  }
  out.encoding = "Windows-1252";
  out.converted = Cp1252ToUtf8(bytes);
  out.text = out.converted;
}

// Judges by the header alone, as values further down may hold any of the three characters.
// Separators and line breaks inside quotes are not counted; a doubled quote switches quoted twice
// and so changes nothing.
char DetectCsvSeparator(std::string_view text) {
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  // Comma wins unless another separator is strictly more frequent, and it is also the answer for a
  // single column without separators. A tie of tabs and semicolons goes to the tab. "Name;Town,
  // area;Fax" has two semicolons and one comma, so the result is a semicolon.
  if (tabs > commas && tabs >= semicolons) return '\t';
  if (semicolons > commas) return ';';
  return ',';
}

// The first match wins: a field name of the table, then our spreadsheet captions, then the
// headings of other programs, then the numbered form. occurrence counts earlier columns with the
// same normalised heading, starting at 0.
ColumnRole RoleOfHeading(std::string_view heading, int occurrence) {
  ColumnRole role;
  if (const EntryField* field = FindEntryField(heading)) {
    role.role = Role::kField;
    // FindEntryField returns a pointer into kEntryFields, so the distance from its start is the
    // field's index.
    role.field = static_cast<int>(field - kEntryFields.data());
    return role;
  }
  const std::string key = Normalised(heading);
  // Our own captions, as the export for spreadsheets writes them.
  for (int field = 0; field < kEntryFieldCount; ++field) {
    if (key == Normalised(kSpreadsheetHeadings[static_cast<std::size_t>(field)])) {
      return RoleOfChoice(field);
    }
  }
  const auto& table = HeadingTable();
  if (auto it = table.find(key); it != table.end()) {
    const Heading& h = *it->second;
    role.role = h.role;
    // The second "Ville" of a header arrives with occurrence 1 and gets the work place and group
    // 2. A repeated heading without a second group keeps its first place and group.
    const bool second = occurrence > 0 && h.second_group != 0;
    role.place = second ? h.second_place : h.place;
    role.group = second ? h.second_group : h.group;
    return role;
  }
  std::string label_key;
  // The result is not needed: after false the role is still the default, kNone, which is right for
  // an unknown heading.
  NumberedHeading(key, role, label_key);
  return role;
}

std::string HeadingList(const CsvColumns& columns) {
  std::string headings;
  for (const CsvColumn& column : columns.columns) {
    // Checked before a heading is added, so the list may pass 200 bytes by the last one; this only
    // keeps an error message readable.
    if (headings.size() > 200) {
      headings += ", ...";
      break;
    }
    headings += (headings.empty() ? "" : ", ") + ShortName(column.heading);
  }
  return headings;
}

// A value that is neither the notes choice nor a field index leaves kNone, so the column is not
// imported. Place, group and label column keep their defaults.
ColumnRole RoleOfChoice(int field) {
  ColumnRole role;
  if (field == ColumnChoice::kNotesColumn) {
    role.role = Role::kNotes;
  } else if (field >= 0 && field < kEntryFieldCount) {
    role.role = Role::kField;
    role.field = field;
  }
  return role;
}

// The decoded text exists only during this call, so nothing in the returned columns may refer to
// it.
CsvColumns GuessCsvColumns(std::string_view bytes, const std::string& source,
                           const std::vector<ColumnChoice>& changes) {
  CsvText text;
  DecodeCsvText(bytes, source, text);
  return GuessCsvColumns(text, source, changes);
}

// Works in four steps that build on each other: a role for each heading, the links from numbered
// columns to their label columns, the user's changes over both, and last the sample values from
// the first rows. It can raise AppError for a doubled field as well as for faulty quoting in the
// rows it reads.
CsvColumns GuessCsvColumns(const CsvText& text, const std::string& source,
                           const std::vector<ColumnChoice>& changes) {
  CsvColumns result;
  result.encoding = text.encoding;
  result.separator = DetectCsvSeparator(text.text);
  CsvReader reader(text.text, source, result.separator);
  CsvRecord record;
  // A text without any record gives no columns, but encoding and separator are already filled in.
  if (!reader.Next(record)) return result;
  std::unordered_map<std::string, int> seen;
  std::unordered_map<std::string, int> label_columns;  // "phone 1" -> its label column
  std::array<bool, kEntryFieldCount> fields_taken{};
  // Counted ahead of the loop, because at the first "Notes" it must already be known whether more
  // follow.
  const int notes_headings = static_cast<int>(
      std::count_if(record.fields.begin(), record.fields.end(),
                    [](const std::string& h) { return Normalised(h) == "notes"; }));
  for (std::size_t c = 0; c < record.fields.size(); ++c) {
    CsvColumn& column = result.columns.emplace_back();
    column.heading = record.fields[c];
    const std::string key = Normalised(column.heading);
    // Counted by the normalised heading, so "Ville" and "VILLE " are two occurrences of one
    // heading. The first gets 0.
    const int occurrence = seen[key]++;
    column.role = RoleOfHeading(column.heading, occurrence);
    // Three columns "Notes" are the three notes lines, one is a whole note.
    if (key == "notes" && notes_headings > 1 && occurrence < kNoteLines) {
      // With two such columns they become NOTES1 and NOTES2. Columns beyond the number of notes
      // lines keep the role of a whole note.
      column.role = RoleOfChoice(kNotes1 + occurrence);
    }
    if (column.role.role == Role::kField) {
      // A field named twice: which column is meant cannot be guessed.
      if (fields_taken[column.role.field]) {
        throw AppError(source + ": line " + std::to_string(record.line) + ": field " +
                       std::string(kEntryFields[column.role.field].name) +
                       " appears twice in the header");
      }
      fields_taken[column.role.field] = true;
    }
    std::string label_key;
    ColumnRole numbered;
    // Parsed again because RoleOfHeading does not hand out the label key. If a group has two label
    // columns, emplace keeps the first.
    if (NumberedHeading(key, numbered, label_key) && numbered.role == Role::kLabel) {
      label_columns.emplace(label_key, static_cast<int>(c));
    }
  }
  // Needs its own pass, because a label column may stand after the value it describes. With "Phone
  // 1 - Value" in column 0 and "Phone 1 - Label" in column 1, column 0 gets label_column 1.
  for (std::size_t c = 0; c < result.columns.size(); ++c) {
    std::string label_key;
    ColumnRole numbered;
    if (NumberedHeading(Normalised(result.columns[c].heading), numbered, label_key) &&
        numbered.role != Role::kLabel) {
      if (auto it = label_columns.find(label_key); it != label_columns.end()) {
        result.columns[c].role.label_column = it->second;
      }
    }
  }
  // Applied last, so that the user's choice prevails. It replaces the whole role, including the
  // link to a label column. A choice for a column this file does not have is passed over.
  for (const ColumnChoice& change : changes) {
    if (change.column < result.columns.size()) {
      result.columns[change.column].role = RoleOfChoice(change.field);
    }
  }
  // Reads at most 20 rows, so the preview stays quick for a large file. Fields beyond the header's
  // last column have no heading and are ignored.
  for (int rows = 0; rows < 20 && reader.Next(record); ++rows) {
    for (std::size_t c = 0; c < record.fields.size() && c < result.columns.size(); ++c) {
      std::vector<std::string>& samples = result.columns[c].samples;
      // Values of blanks only are skipped, so a column that is empty in the first row can still
      // show samples from later ones.
      if (samples.size() < 3 && record.fields[c].find_first_not_of(" \t") != std::string::npos) {
        samples.push_back(ShortName(record.fields[c]));
      }
    }
  }
  return result;
}

// Reads pairs such as "Town, city"=TOWN,Fax=NONE, where quotes protect a comma within a heading.
// Matches are made against the columns already found, and each fault raises AppError with the
// offending text.
std::vector<ColumnChoice> ParseColumnMap(std::string_view map, const CsvColumns& columns,
                                         const std::string& source) {
  std::vector<ColumnChoice> choices;
  std::size_t start = 0;
  // start may equal the size after a trailing comma; the pair is then empty and the loop ends
  // below.
  while (start <= map.size()) {
    // The next pair ends at a comma outside quotes.
    bool quoted = false;
    std::size_t end = start;
    for (; end < map.size(); ++end) {
      if (map[end] == '"') quoted = !quoted;
      if (map[end] == ',' && !quoted) break;
    }
    std::string_view pair = map.substr(start, end - start);
    start = end + 1;
    // Empty pairs are allowed, so "Fax=FAX,,Town=TOWN" gives two choices.
    if (pair.find_first_not_of(' ') == std::string_view::npos) {
      if (end >= map.size()) break;
      continue;
    }
    // The last equals sign divides the pair, because a heading may contain one and a field name
    // does not.
    const std::size_t equals = pair.rfind('=');
    if (equals == std::string_view::npos) {
      throw AppError("--map: '" + ShortName(pair) + "' is not Heading=FIELD");
    }
    std::string heading(pair.substr(0, equals));
    // Normalised trims and folds, and the upper case then gives the spelling compared below: "
    // town " becomes "TOWN".
    const std::string field = ToUpperAscii(Normalised(pair.substr(equals + 1)));
    std::string trimmed = Normalised(heading);
    ColumnChoice choice;
    // Nothing after the equals sign means the same as NONE: "Fax=" leaves that column out.
    if (field.empty() || field == "NONE") {
      choice.field = ColumnChoice::kNoColumn;
    } else if (field == "NOTES") {
      choice.field = ColumnChoice::kNotesColumn;
    } else if (const EntryField* f = FindEntryField(field)) {
      choice.field = static_cast<int>(f - kEntryFields.data());
    } else {
      throw AppError("--map: '" + ShortName(field) +
                     "' is not a field of the table (NAME1, NAME2, STREET, AREA, TOWN, POSTCODE, "
                     "PHONE, FAX, NOTES1, NOTES2, NOTES3, NOTES for all three, or NONE)");
    }
    bool found = false;
    // Does not stop at the first match: a heading that occurs twice, such as "Ville", gives one
    // choice for each of its columns.
    for (std::size_t c = 0; c < columns.columns.size(); ++c) {
      if (Normalised(columns.columns[c].heading) == trimmed) {
        choice.column = c;
        choices.push_back(choice);
        found = true;
      }
    }
    // A heading that matches nothing is an error, so that a misspelt one does not leave its column
    // silently at the guessed role.
    if (!found) {
      throw AppError("--map: " + source + " has no column '" + ShortName(heading) +
                     "' (its columns: " + HeadingList(columns) + ")");
    }
    if (end >= map.size()) break;
  }
  return choices;
}

}  // namespace quillory
