#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quillory {

// One field of the address record: a fixed-width character field of VESK.DBF.
struct EntryField {
  std::string_view name;           // field name as the program passes it ("NAME1")
  int width;                       // characters, which equal bytes in the table's code page
  std::string_view display_label;  // grid title and name in error messages; empty when none
};

inline constexpr int kEntryFieldCount = 11;

// The eleven fields in record order: the order the entry dialog shows and stores them.
inline constexpr std::array<EntryField, kEntryFieldCount> kEntryFields = {{
    {"NAME1", 50, "Surname / Company"},
    {"NAME2", 50, "Christian Names"},
    {"STREET", 100, ""},
    {"AREA", 50, ""},
    {"TOWN", 50, "Town / City"},
    {"POSTCODE", 10, ""},
    {"PHONE", 15, "Telephone No."},
    {"FAX", 15, ""},
    {"NOTES1", 100, ""},
    {"NOTES2", 100, ""},
    {"NOTES3", 100, ""},
}};

// Query1's field list: the four grid fields first. Fields are matched against the file in this
// order when Query1 opens, so the first misfit in this order is the one reported.
inline constexpr std::array<std::string_view, kEntryFieldCount> kQuery1FieldOrder = {
    "NAME1", "NAME2", "TOWN",   "PHONE",  "STREET", "AREA",
    "POSTCODE", "FAX", "NOTES1", "NOTES2", "NOTES3"};

inline constexpr std::string_view kTableFileName = "VESK.DBF";

// Looks a field of the record up by name, ignoring letter case; nullptr when it is none of them.
const EntryField* FindEntryField(std::string_view name);

}  // namespace quillory
