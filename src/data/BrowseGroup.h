#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class Dataset;

// Where the main window lists an entry, by the first character of its NAME1 folded as the letter
// query folds it (TextFold: letter case, and in Windows-1252 and UTF-8 tables accents, ignored):
// under the tab of its letter A to Z (é under E, Ł under L in a UTF-8 table); else, for a name
// that begins with a digit, a blank or any other character (a Greek or Chinese letter, say),
// together with the entries that begin with the same folded character; or, for an empty name,
// with the other entries without a name. Every live entry belongs to exactly one group.
struct BrowseGroup {
  enum class Kind { kLetter, kCharacter, kNoName };
  Kind kind = Kind::kNoName;
  // The letter in upper case, or the folded first character as bytes of the table's code page
  // (one byte, or a UTF-8 character); empty for kNoName.
  std::string character;
  bool operator==(const BrowseGroup&) const = default;
};

// The group of a NAME1 value as read (trailing blanks cut), in a table of that code page.
BrowseGroup GroupOfName1(std::string_view name1, std::string_view code_page);

// The LIKE operand that selects a group, to follow the letter query's prefix: for a letter
// exactly LetterPattern's four characters; for another character the same form ("2%" in double
// quotes), with a quote doubled and the wildcards % and _ escaped by an ESCAPE clause; for no
// name the empty string constant, which matches the empty value only.
std::string GroupPattern(const BrowseGroup& group);

// The group of record n of the table, read through a dataset of the whole table (Table1);
// nullopt when the record is not a live one of it. Raises when the table is closed.
std::optional<BrowseGroup> GroupOfRecord(Dataset& table, long long n);

// Row of the dataset's result that shows the file's record n, or -1.
int RowOfRecord(const Dataset& dataset, long long n);

}  // namespace quillory
