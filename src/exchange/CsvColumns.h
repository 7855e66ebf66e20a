#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ContactFields.h"
#include "exchange/Exchange.h"

namespace quillory {

// The CSV files of other programs: their text encoding, their separator and what their columns
// mean, recognised by the headings that contact and mail programs write (in English, French and
// German), our own display labels and our field names.

// A CSV file's text as UTF-8, from UTF-8 with or without a byte order mark, UTF-16 with one, or
// else Windows-1252. UTF-16 without a byte order mark, and bytes that are none of these, raise
// AppError naming the encoding or the first such byte (never echoing the text).
struct CsvText {
  std::string_view text;  // without a byte order mark
  std::string encoding;   // "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1252"
  std::string converted;  // what text points into when it had to be converted
};
void DecodeCsvText(std::string_view bytes, const std::string& source, CsvText& out);

// The separator of a CSV text: comma, semicolon or tab, whichever its first record holds most
// of outside quotes (comma when none).
char DetectCsvSeparator(std::string_view text);

// The role a heading gives its column; `occurrence` counts earlier columns of the same heading
// (the French headings name the town of both addresses "Ville").
ColumnRole RoleOfHeading(std::string_view heading, int occurrence);

struct CsvColumn {
  std::string heading;               // UTF-8, as the file has it
  ColumnRole role;                   // the guess, or the user's choice
  std::vector<std::string> samples;  // the first values that have text (up to three)
};

struct CsvColumns {
  std::string encoding;
  char separator = ',';
  std::vector<CsvColumn> columns;
};

// The columns of a CSV file as the import would take them, with the user's changes applied (an
// empty list: the guess). Raises AppError when the file cannot be read so far.
CsvColumns GuessCsvColumns(std::string_view bytes, const std::string& source,
                           const std::vector<ColumnChoice>& changes = {});
// The same of a text already decoded.
CsvColumns GuessCsvColumns(const CsvText& text, const std::string& source,
                           const std::vector<ColumnChoice>& changes);

// The headings for a message, escaped and cut short: "First Name, Last Name, ...".
std::string HeadingList(const CsvColumns& columns);

// The role of a column the user gave a field (ColumnChoice::field).
ColumnRole RoleOfChoice(int field);

// "Heading=FIELD,Heading=none,..." (the tool's --map) as changes to the columns: FIELD is a field
// name, NOTES for all three notes lines, or NONE (or nothing) for none; a heading may be quoted.
// Raises AppError naming what does not fit.
std::vector<ColumnChoice> ParseColumnMap(std::string_view map, const CsvColumns& columns,
                                         const std::string& source);

}  // namespace quillory
