#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/Dataset.h"
#include "data/EntryDatasets.h"
#include "data/LetterQuery.h"

namespace quillory::testing {

// The message of the AppError that f raises; empty when it raises none.
std::string ErrorOf(const std::function<void()>& f);

// Query1 and Table1 opened as the program opens them.
using quillory::OpenQuery1;
using quillory::OpenTable1;

// NAME1 of every row of a dataset's result, in its order.
std::vector<std::string> Name1s(Dataset& dataset);

// The two datasets of one running copy of the program, opened as start-up opens them: Query1 on
// `sql` (the start text: every entry), then Table1.
struct ProgramDatasets {
  Query query{"Query1"};
  Table table{"Table1"};
  explicit ProgramDatasets(const std::string& folder,
                           const std::string& sql = std::string(kStartSql));
  // Appends an entry with this NAME1 through Query1, as the entry dialog's OK does.
  void Add(const std::string& name1);
};

}  // namespace quillory::testing
