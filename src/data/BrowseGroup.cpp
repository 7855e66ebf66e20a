/*
 * Turns a name or a record into its browse group, and a group into the quoted LIKE operand that
 * finds its entries again; GroupOfRecord goes from record number to row to NAME1 value to group.
 */
#include "data/BrowseGroup.h"

#include "data/CodePage.h"
#include "data/Dataset.h"
#include "data/LetterQuery.h"
#include "data/TextFold.h"

namespace quillory {

BrowseGroup GroupOfName1(std::string_view name1, std::string_view code_page) {
  if (name1.empty()) return {};
  std::string c = TextFold(code_page).FirstCharacter(name1);
  if (c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z') return {BrowseGroup::Kind::kLetter, c};
  return {BrowseGroup::Kind::kCharacter, c};
}

std::string GroupPattern(const BrowseGroup& group) {
  switch (group.kind) {
    case BrowseGroup::Kind::kLetter:
      return LetterPattern(group.character[0]);
    case BrowseGroup::Kind::kNoName:
      return "\"\"";
    case BrowseGroup::Kind::kCharacter:
      break;
  }
  const std::string& c = group.character;
  // A name starting with % gives "\%%" escape "\", where the first % is literal and the second
  // matches the rest.
  if (c == "%" || c == "_") return "\"\\" + c + "%\" escape \"\\\"";
  if (c == "\"") return "\"\"\"%\"";
  return "\"" + c + "%\"";
}

std::optional<BrowseGroup> GroupOfRecord(Dataset& table, long long n) {
  table.RecordCount();  // a closed table raises its message here, rather than "no such entry"
  const int row = RowOfRecord(table, n);
  if (row < 0) return std::nullopt;
  // The column is searched by name because a table's fields follow its file; without a NAME1
  // column there is no group.
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (EqualsIgnoringCase(table.Fields(i).FieldName(), "NAME1")) {
      return GroupOfName1(table.RowValue(row, i), table.CodePage());
    }
  }
  return std::nullopt;
}

int RowOfRecord(const Dataset& dataset, long long n) { return dataset.RowOfRecord(n); }

}  // namespace quillory
