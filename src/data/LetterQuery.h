#pragma once

#include <string>
#include <string_view>

#include "data/Dataset.h"

namespace quillory {

// The texts of the initial-letter query. Query1 always holds exactly one line of SQL.
inline constexpr std::string_view kStartSql = "select * from vesk";
inline constexpr std::string_view kLetterQueryPrefix = "select * from Vesk where Name1 like ";

// The four-character pattern of a letter: double quote, the letter in upper case, %, double quote.
std::string LetterPattern(char letter);

// Closes the query, replaces its text by the prefix followed by the pattern, and opens it.
// Errors of the dataset layer pass through; the query then stays closed with the new text.
void SelectInitial(Query& query, const std::string& pattern);

// "7 : 152 Entries": the query's count, " : ", the table's count, " Entries".
std::string CountsText(int query_count, int table_count);

// Reads the query's RecordCount, then the table's, and builds the counts text. A closed dataset
// raises "Cannot perform this operation on a closed dataset".
std::string EntryCountsText(const Dataset& query, const Dataset& table);

}  // namespace quillory
