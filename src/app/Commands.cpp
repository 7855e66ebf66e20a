// The main window's menu commands and the grid's double-click. Each is a short call into the
// folder that does the work (entry, labels, transfer, toolkit), so that those folders need nothing
// of the main window.
#include "app/MainWindow.h"
#include "entry/EntryCommands.h"
#include "labels/PrintCommand.h"
#include "toolkit/Application.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Printer.h"
#include "toolkit/TabSet.h"
#include "transfer/TransferCommands.h"

namespace quillory {

namespace {

constexpr const char* kVersion = "1.0";

}  // namespace

void MainWindow::PrintSetup1Click() { Printer::Instance().RunSetupDialog(this); }

void MainWindow::Print1Click() { OpenLabelDialog(Query1); }

void MainWindow::Import1Click() {
  if (!RunImportCommand(this, Query1)) return;
  Query1.Refresh();  // the new entries of the current letter join the grid
  ShowEntryCounts();
}

void MainWindow::Export1Click() {
  RunExportCommand(this, Query1, Table1, char('A' + TabSet1->TabIndex()));
}

void MainWindow::Exit1Click() { close(); }

void MainWindow::DBGrid1DblClick() { RunEntryDialog(Query1, *DataSource2, this, EntryMode::View); }

void MainWindow::ViewEntry1Click() { DBGrid1DblClick(); }

void MainWindow::AddEntry1Click() {
  RunEntryDialog(Query1, *DataSource2, this, EntryMode::Add);
  ShowEntryCounts();
}

void MainWindow::AmendEntry1Click() {
  RunEntryDialog(Query1, *DataSource2, this, EntryMode::Amend);
}

void MainWindow::DeleteEntry1Click() {
  const long long record = Query1.RecordNumber(Query1.RecNo());
  if (DeleteCurrentEntry(Query1, Table1)) {
    RememberDeleted(record);
    ShowEntryCounts();
  }
}

void MainWindow::HelpContents1Click() {
  Application::Instance().SetHelpFile(QStringLiteral("Pellanor.hlp"));
  ShowHelpTopic(1);
}

void MainWindow::About1Click() {
  ShowAppMessage(QStringLiteral("Quillory %1\n\n"
                                "Your address book, one initial letter at a time: browse, add, "
                                "amend and delete entries, and print address labels for any "
                                "label sheet.")
                     .arg(QLatin1String(kVersion)),
                 MsgIcon::kInformation);
}

}  // namespace quillory
