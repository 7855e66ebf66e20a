#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "data/EntryRecord.h"

namespace quillory {

// Whole-table operations: used by the companion tool and by tests; the program creates a table
// only through File, New Book.
//
// Threads: each call opens the table itself, so any thread may make it; two appends to one file,
// from two threads or two processes, take turns under the header lock.

// Makes folder/VESK.DBF, empty, with the eleven fields in record order, written the way every
// peer reads it best (version 0x03, date as year - 1900, true field offsets, a 0x1A end marker).
// In Windows-1252 (the default) the language driver is 0x03 and nothing else is written. In
// UTF-8 the language driver is 0x00 and VESK.CPG beside the table holds "UTF-8", which is how
// dBase readers learn a table's code page when no language driver names it; the .cpg is in
// place before the table appears. Widths stay bytes. A stray .cpg left in the folder without
// its table is replaced (or, for Windows-1252, removed), so that it cannot decide the new
// table's code page. Raises AppError when a file of that name (in any letter case) already
// exists, the code page is neither of the two, or a file cannot be made.
void CreateEntryTable(const std::string& folder, std::string_view code_page = "windows-1252");

// The code page file beside a table file: the same name with the extension .cpg in any letter
// case (VESK.DBF -> VESK.CPG or vesk.cpg), or empty when there is none.
std::string CodePageFileOf(const std::string& table_path);
// The code page of the table at table_path: what its .cpg names when it has one, else
// `from_language_driver`. Raises AppError when the .cpg names a code page this program cannot
// hold text in, or cannot be read: guessing would write the wrong bytes into the table.
std::string CodePageOfTableFile(const std::string& table_path,
                                const std::string& from_language_driver);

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
// The same, with `next` pointing the eleven values at text it keeps until its next call, so
// that a caller holding its entries already need not copy each one.
void AppendEntryViews(
    const std::string& folder,
    const std::function<bool(std::array<std::string_view, kEntryFieldCount>&)>& next);

// Joins a folder (with or without a trailing '/') and a file name.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace quillory
