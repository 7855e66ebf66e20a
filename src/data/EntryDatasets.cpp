/*
 * Hands a dataset its folder and its table name or SQL before opening it, since SetUpTable1 alone
 * leaves the table closed for further setup.
 */
#include "data/EntryDatasets.h"

#include "data/EntryRecord.h"

namespace quillory {

void SetUpTable1(Table& table, const std::string& folder) {
  table.SetDatabaseName(folder);
  table.SetTableName(std::string(kTableFileName));
}

void OpenQuery1(Query& query, const std::string& folder, const std::string& sql) {
  query.SetDatabaseName(folder);
  query.ClearSql();
  query.AddSql(sql);
  query.Open();
}

void OpenTable1(Table& table, const std::string& folder) {
  SetUpTable1(table, folder);
  table.Open();
}

}  // namespace quillory
