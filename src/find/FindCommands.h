#pragma once

#include <QWidget>

#include "toolkit/MenuCommands.h"

namespace quillory {

class FindDialog;

// The Edit menu's Find ...: the one Find window of the main window, made on first use and kept
// (hidden when closed) with its last search; an entry chosen there is shown in the main window.
MenuCommandTable FindMenuCommands();

// The window's Find window, or nullptr before the first Find.
FindDialog* FindDialogOf(const QWidget& window);

}  // namespace quillory
