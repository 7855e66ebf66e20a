#pragma once

#include "toolkit/MenuCommands.h"

namespace quillory {

class Dataset;

// Opens a new Print Label dialog over query's current entry, so several may be open at once,
// each with its own text and settings. It has no parent window (the window that opened it stays
// usable beside it) and deletes itself when closed.
void OpenLabelDialog(Dataset& query);

// The File menu's printing commands: Print Setup (the printer that label printing uses), Print
// (one label, the Print Label dialog) and Print Labels for All Entries (the label sheet window).
MenuCommandTable LabelMenuCommands();

}  // namespace quillory
