#pragma once

#include <string>

#include "data/Dataset.h"
#include "data/LetterQuery.h"

namespace quillory {

// How the program, the companion tool and the tests set up the two datasets over the address
// table, so that all of them open the file the same way.

// Gives Table1 its folder and the table file VESK.DBF; the table must be closed.
void SetUpTable1(Table& table, const std::string& folder);

// Query1 as the program sets it up: the folder, then one line of SQL, then Open, which checks the
// eleven fields in Query1's order.
void OpenQuery1(Query& query, const std::string& folder,
                const std::string& sql = std::string(kStartSql));

// Table1 set up on folder, then Open.
void OpenTable1(Table& table, const std::string& folder);

}  // namespace quillory
