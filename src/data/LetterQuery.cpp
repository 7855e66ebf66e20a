/*
 * Builds the SQL for an initial letter, reopens the query with it and words the entry counts.
 */
#include "data/LetterQuery.h"

#include <cctype>

namespace quillory {

std::string LetterPattern(char letter) {
  std::string pattern = "\"";
  // The cast matters: toupper is undefined for negative values other than EOF.
  pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  pattern += "%\"";
  return pattern;
}

void SelectInitial(Query& query, const std::string& pattern) {
  query.Close();
  query.ClearSql();
  query.AddSql(std::string(kLetterQueryPrefix) + pattern);
  query.Open();
}

std::string CountsText(int query_count, int table_count) {
  return std::to_string(query_count) + " : " + std::to_string(table_count) + " Entries";
}

std::string EntryCountsText(const Dataset& query, const Dataset& table) {
  // Separate statements fix the order of the two reads, which function arguments would leave open.
  const int query_count = query.RecordCount();
  const int table_count = table.RecordCount();
  return CountsText(query_count, table_count);
}

}  // namespace quillory
