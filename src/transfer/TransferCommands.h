#pragma once

#include <QString>

#include "toolkit/MenuCommands.h"

class QWidget;

namespace quillory {

class Dataset;

// File, Import ... and Export ...: entries in from a CSV or vCard file and out to one, through
// the exchange code that quillory-table uses too.

// Asks for a file, checks all of it (with a progress dialog when that takes a while), shows what
// it would add or every fault it found, and appends only when the user confirms. `query` is
// Query1: its folder is the table's and its code page decides what text fits. Returns whether
// entries were appended, so that the caller refreshes what it shows. Appends nothing on a fault,
// on Cancel at any point, or when the engine refuses. A given file is imported without asking
// for one (a file named on the command line or dropped on the window).
bool RunImportCommand(QWidget* parent, Dataset& query, const QString& given_file = QString());

// File, Import ... on the browsing context: the import of `file` (asked for when empty), then
// the grid and the counts show the new entries.
void ImportEntries(CommandContext& context, const QString& file);

// Asks for what to export (the current letter's entries, the rows of `query`, or all entries,
// the rows of `table`), the format and the file, then writes it. `letter` names the current
// letter (or the character of a group under no letter) in the dialog; empty, the rows of `query`
// are "the entries in the list". A cancelled export leaves an existing file as it was.
void RunExportCommand(QWidget* parent, Dataset& query, Dataset& table, const QString& letter);

// The File menu's Import ... and Export ...
MenuCommandTable TransferMenuCommands();

}  // namespace quillory
