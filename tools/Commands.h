#pragma once

#include <cstdint>
#include <string>

namespace quillory::tool {

// The commands of quillory-table. Each writes its result to standard output and raises AppError
// with the message for the user when it fails; main() turns that into standard error and exit
// status 1.

// Makes an empty VESK.DBF with the eleven fields; refuses to replace an existing table.
void CreateCommand(const std::string& folder);
// Appends every row of a UTF-8 CSV file ("-" reads standard input). All rows are checked
// before the first is written, so a faulty file appends nothing.
void ImportCommand(const std::string& folder, const std::string& csv_file);
// Every entry as UTF-8 CSV, fields in record order, entries in file order.
void ExportCommand(const std::string& folder);
// Runs one statement through Query1, as the program opens it; prints CSV or only the count.
void QueryCommand(const std::string& folder, const std::string& sql, bool count_only);
// Opens Query1 and Table1 as the program does; prints "ok N" with the number of entries.
void CheckCommand(const std::string& folder);
// Makes a new table of count fictional entries, of which about deleted_percent are then deleted.
void GenerateCommand(const std::string& folder, std::uint32_t count, std::uint64_t seed,
                     double deleted_percent);

}  // namespace quillory::tool
