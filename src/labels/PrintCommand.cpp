// The main window's Print command.
#include "app/MainWindow.h"
#include "labels/LabelDialog.h"

namespace quillory {

// A new label dialog for every Print command, so several may be open at once, each with its own
// text and settings. It has no parent window (the main window stays usable beside it) and deletes
// itself when closed.
void MainWindow::Print1Click() {
  auto* dialog = new LabelDialog(Query1);
  dialog->show();
}

}  // namespace quillory
