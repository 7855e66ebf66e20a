// Find, Undo Delete and the showing of one chosen entry, which both end in: the Edit menu's last
// items, their handlers, and ShowRecord with the browse of the entries under no letter.
#include <QSignalBlocker>

#include "app/MainWindow.h"
#include "data/AppError.h"
#include "data/BrowseGroup.h"
#include "data/LetterQuery.h"
#include "find/FindDialog.h"
#include "toolkit/DBGrid.h"
#include "toolkit/DataSource.h"
#include "toolkit/Guarded.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TabSet.h"
#include "toolkit/TableText.h"

namespace quillory {

void MainWindow::AddFindItems() {
  Edit1->addSeparator();
  Find1 = Edit1->addAction(QStringLiteral("Find ..."));
  Find1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  UndoDelete1 = Edit1->addAction(QStringLiteral("Undo Delete"));
  UndoDelete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  UndoDelete1->setEnabled(false);
  SetHelpContext(Find1, kFindHelpTopic);
  SetHelpContext(UndoDelete1, kFindHelpTopic);
  connect(Find1, &QAction::triggered, this, guarded([this] { Find1Click(); }));
  connect(UndoDelete1, &QAction::triggered, this, guarded([this] { UndoDelete1Click(); }));
  // The list of deletes belongs to one folder: whenever Query1 opens or closes (Open of another
  // folder does both), the deletes of any other folder are forgotten.
  connect(DataSource2.get(), &DataSource::dataSetChanged, this, [this] { UpdateUndoDelete1(); });
}

void MainWindow::Find1Click() {
  if (FindDialog1 == nullptr) {
    FindDialog1 = new FindDialog(Query1, this);
    connect(FindDialog1, &FindDialog::entryChosen, this,
            guarded([this](quint32 record) { ShowRecord(record); }));
  }
  FindDialog1->Present();
}

void MainWindow::ShowRecord(std::uint32_t n) {
  const std::optional<BrowseGroup> group = GroupOfRecord(Table1, n);
  if (!group) throw AppError("The entry is no longer in the table: it was deleted since");
  if (group->kind == BrowseGroup::Kind::kLetter) {
    const int tab = group->character[0] - 'A';
    const std::string sql = std::string(kLetterQueryPrefix) + GroupPattern(*group);
    if (TabSet1->TabIndex() != tab || Query1.SqlText() != sql || !Query1.Active()) {
      // The tab click's own steps, also when the tab is selected already but the grid shows
      // something else (the start text after a failed start-up).
      {
        const QSignalBlocker quiet(TabSet1);
        TabSet1->SetTabIndex(tab);
      }
      TabSet1Click();
    }
  } else {
    TabSet1->ClearSelection();
    const QString banner = group->kind == BrowseGroup::Kind::kNoName
                               ? QStringLiteral("Browse Entries with no name")
                               : QStringLiteral("Browse Entries under '%1'")
                                     .arg(FromTableText(group->character, &Query1));
    Panel1->setText(banner);
    SelectInitial(GroupPattern(*group));
    ShowEntryCounts();
  }
  int row = RowOfRecord(Query1, n);
  if (row < 0) {
    // Written by another program after the grid last read its rows.
    Query1.Refresh();
    row = RowOfRecord(Query1, n);
  }
  if (row < 0) throw AppError("The entry is no longer in the table: it was deleted since");
  Query1.MoveTo(row);
  activateWindow();
  raise();
  DBGrid1->setFocus();
}

void MainWindow::RememberDeleted(long long record) {
  if (std::optional<DeletedEntry> entry = ReadDeletedEntry(Query1.DatabaseName(), record)) {
    undo_deletes_.Push(std::move(*entry));
  }
  UpdateUndoDelete1();
}

void MainWindow::UpdateUndoDelete1() {
  undo_deletes_.ForgetOtherFolders(Query1.DatabaseName());
  UndoDelete1->setEnabled(!undo_deletes_.Empty());
}

void MainWindow::UndoDelete1Click() {
  UpdateUndoDelete1();
  if (undo_deletes_.Empty()) return;
  const DeletedEntry entry = undo_deletes_.Last();
  switch (RestoreDeletedEntry(entry)) {
    case RestoreOutcome::kRestored:
      break;
    case RestoreOutcome::kLocked:
      // Another user is at the record; the delete stays in the list for a later try.
      throw AppError("The deleted entry cannot be brought back now: Record locked by another user");
    case RestoreOutcome::kChanged:
      // It never will be: the list moves on to the delete before it.
      undo_deletes_.PopLast();
      UpdateUndoDelete1();
      throw AppError(
          "The deleted entry cannot be brought back: another program has changed the table "
          "since it was deleted (packed or rewritten it). Nothing was changed.");
  }
  undo_deletes_.PopLast();
  UpdateUndoDelete1();
  Query1.Refresh();
  Table1.Refresh();
  ShowEntryCounts();
  ShowRecord(entry.record);
}

}  // namespace quillory
