#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The local SQL dialect, just as far as the program uses it:
//   select * from TABLE
//   select * from TABLE where FIELD like STRING
// Keywords and names in any letter case; STRING in double or single quotes (a quote doubled
// inside stands for itself); in the pattern % is any run of characters and _ one character.
// TABLE is a plain name (letters, digits, '_', '-', '$' and at most one '.' for an extension),
// never a path, so no statement can reach anything but a table file of the folder.
struct SelectStatement {
  std::string table;
  std::optional<std::string> where_field;
  std::string like_pattern;
};

// Raises AppError "Invalid SQL statement: <reason>: <statement>" for anything else.
SelectStatement ParseSelect(std::string_view sql);

// LIKE: matches the whole value; `fold` maps a byte for comparison (case and accents).
bool LikeMatches(std::string_view value, std::string_view pattern,
                 unsigned char (*fold)(unsigned char));

}  // namespace quillory
