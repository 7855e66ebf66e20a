#pragma once

#include <array>
#include <functional>
#include <string>

#include "data/EntryRecord.h"

namespace quillory {

// Whole-table operations that lie outside the program (it never creates a table): used by the
// companion tool and by tests.
//
// Threads: each call opens the table itself, so any thread may make it; two appends to one file,
// from two threads or two processes, take turns under the header lock.

// Makes folder/VESK.DBF, empty, with the eleven fields in record order, written the way every
// peer reads it best (version 0x03, language driver 0x03 = Windows-1252, date as year - 1900,
// true field offsets, a 0x1A end marker). Raises AppError when a file of that name (in any
// letter case) already exists or the file cannot be made.
void CreateEntryTable(const std::string& folder);

// The path of the table file in folder whose name equals name ignoring letter case; a name
// without extension gets ".dbf" ("vesk" and "VESK.DBF" both find VESK.DBF or vesk.dbf). Only a
// plain name is looked up: one with a '/' or that is "." or ".." finds nothing. Empty when none.
std::string FindTableFile(const std::string& folder, const std::string& name);

// Appends many entries to folder/VESK.DBF under one append lock, in the write order of
// DbfTable::AppendRecords, so that the file is a valid table at every instant.
// `next` fills the eleven values (record order, code-page bytes, longer text cut to the width)
// and returns false when done. If `next` raises, none of its entries become part of the table.
void AppendEntries(const std::string& folder,
                   const std::function<bool(std::array<std::string, kEntryFieldCount>&)>& next);

// Joins a folder (with or without a trailing '/') and a file name.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace quillory
