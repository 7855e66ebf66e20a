// The main window's commands for single entries: View, Add and Amend open a new entry dialog in
// their mode; Delete asks first, then deletes the current entry.
#include <memory>

#include "app/MainWindow.h"
#include "entry/EntryDialog.h"
#include "toolkit/DataSource.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TableText.h"

namespace quillory {

namespace {

// A new dialog every time, shown modally and destroyed once it has closed, so that nothing
// typed into one dialog can reach the next. Its result is not used.
void RunEntryDialog(MainWindow& window, EntryDialogMode mode) {
  auto dialog = std::make_unique<EntryDialog>(window.Query1, *window.DataSource2, &window);
  dialog->EntryDialogMode = mode;
  dialog->exec();
}

}  // namespace

void MainWindow::DBGrid1DblClick() { RunEntryDialog(*this, EntryDialogMode::View); }

void MainWindow::ViewEntry1Click() { DBGrid1DblClick(); }

void MainWindow::AddEntry1Click() {
  RunEntryDialog(*this, EntryDialogMode::Add);
  ShowEntryCounts();
}

void MainWindow::AmendEntry1Click() { RunEntryDialog(*this, EntryDialogMode::Amend); }

void MainWindow::DeleteEntry1Click() {
  Query1.Edit();
  const QString name1 = FromTableText(Query1.FieldByName("NAME1").AsString(), &Query1);
  const QString name2 = FromTableText(Query1.FieldByName("NAME2").AsString(), &Query1);

  MessageRequest request;
  request.title = QStringLiteral("Warning");
  request.text = QStringLiteral("You are about to delete the following entry : \n\r") + name1 +
                 QStringLiteral(".  ") + name2 + QStringLiteral("\n") + QStringLiteral("\r") +
                 QStringLiteral("Do you wish to continue?");
  request.icon = MsgIcon::kWarning;
  request.buttons = {MsgButton::kYes, MsgButton::kNo};
  request.default_button = MsgButton::kYes;
  request.escape_button = MsgButton::kNo;
  if (ShowMessage(request) != MsgButton::kYes) return;

  Query1.Delete();
  Query1.Refresh();
  Table1.Refresh();
  ShowEntryCounts();
}

}  // namespace quillory
