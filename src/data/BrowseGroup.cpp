#include "data/BrowseGroup.h"

#include "data/CodePage.h"
#include "data/Dataset.h"
#include "data/LetterQuery.h"

namespace quillory {

BrowseGroup GroupOfName1(std::string_view name1, bool fold_accents) {
  if (name1.empty()) return {};
  const char c = static_cast<char>(FoldByte(static_cast<std::uint8_t>(name1[0]), fold_accents));
  if (c >= 'A' && c <= 'Z') return {BrowseGroup::Kind::kLetter, c};
  return {BrowseGroup::Kind::kCharacter, c};
}

bool FoldsAccents(const Dataset& dataset) { return dataset.CodePage() == "windows-1252"; }

std::string GroupPattern(const BrowseGroup& group) {
  switch (group.kind) {
    case BrowseGroup::Kind::kLetter:
      return LetterPattern(group.character);
    case BrowseGroup::Kind::kNoName:
      return "\"\"";
    case BrowseGroup::Kind::kCharacter:
      break;
  }
  const char c = group.character;
  if (c == '%' || c == '_') return std::string("\"\\") + c + "%\" escape \"\\\"";
  if (c == '"') return "\"\"\"%\"";
  return std::string("\"") + c + "%\"";
}

std::optional<BrowseGroup> GroupOfRecord(Dataset& table, long long n) {
  table.RecordCount();  // a closed table raises its message here, rather than "no such entry"
  const int row = RowOfRecord(table, n);
  if (row < 0) return std::nullopt;
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (EqualsIgnoringCase(table.Fields(i).FieldName(), "NAME1")) {
      return GroupOfName1(table.RowValue(row, i), FoldsAccents(table));
    }
  }
  return std::nullopt;
}

int RowOfRecord(const Dataset& dataset, long long n) { return dataset.RowOfRecord(n); }

}  // namespace quillory
