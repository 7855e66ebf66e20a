#pragma once

#include "data/Dataset.h"
#include "entry/EntryDialog.h"
#include "toolkit/MenuCommands.h"

class QWidget;

namespace quillory {

class DataSource;

// The commands for single entries that the main window's Edit menu offers.

// Opens a new entry dialog over query's current record (bound through source) in the given mode,
// modally over parent, and destroys it once it has closed, so that nothing typed into one dialog
// can reach the next. Its result is not used.
void RunEntryDialog(Query& query, DataSource& source, QWidget* parent, EntryMode mode);

// Asks whether to delete query's current entry (naming it) and, on Yes, deletes it and refreshes
// query and table, so both see the table without it. Returns true when the entry was deleted.
bool DeleteCurrentEntry(Query& query, Table& table);

// The Edit menu's entry commands: Add, Amend, Delete and View Entry, and Undo Delete, which brings
// back the latest delete of this folder that another program has not overwritten since.
MenuCommandTable EntryMenuCommands();

}  // namespace quillory
