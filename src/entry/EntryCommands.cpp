// The commands for single entries: View, Add and Amend open a new entry dialog in their mode;
// Delete asks first, then deletes the current entry.
#include "entry/EntryCommands.h"

#include <memory>

#include "data/AppError.h"
#include "data/DeletedEntries.h"
#include "toolkit/DataSource.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TableText.h"

namespace quillory {

// Blocks until the dialog closes. Since exec()'s result is dropped, a caller can't tell OK from
// Cancel.
void RunEntryDialog(Query& query, DataSource& source, QWidget* parent, EntryMode mode) {
  auto dialog = std::make_unique<EntryDialog>(query, source, parent);
  // Must be set before exec(): the dialog reads its mode when first shown, and would otherwise
  // open as View, its default.
  dialog->EntryDialogMode = mode;
  dialog->exec();
}

bool DeleteCurrentEntry(Query& query, Table& table) {
  query.Edit();
  const QString name1 = FromTableText(query.FieldByName("NAME1").AsString(), &query);
  const QString name2 = FromTableText(query.FieldByName("NAME2").AsString(), &query);

  MessageRequest request;
  request.title = QStringLiteral("Warning");
  request.text = QStringLiteral("You are about to delete the following entry : \n\r") + name1 +
                 QStringLiteral(".  ") + name2 + QStringLiteral("\n") + QStringLiteral("\r") +
                 QStringLiteral("Do you wish to continue?");
  request.icon = MsgIcon::kWarning;
  request.buttons = {MsgButton::kYes, MsgButton::kNo};
  // Enter therefore confirms the delete, while Esc answers No.
  request.default_button = MsgButton::kYes;
  request.escape_button = MsgButton::kNo;
  if (ShowMessage(request) != MsgButton::kYes) return false;

  query.Delete();
  query.Refresh();
  table.Refresh();
  return true;
}

namespace {

void ViewEntry(CommandContext& context) {
  RunEntryDialog(context.Query1(), context.DataSource2(), &context.Window(), EntryMode::View);
}

// The counts are shown again even after a Cancel, because RunEntryDialog doesn't report how the
// dialog ended.
void AddEntry(CommandContext& context) {
  RunEntryDialog(context.Query1(), context.DataSource2(), &context.Window(), EntryMode::Add);
  context.ShowEntryCounts();
}

// Amending changes an entry in place, so the counts need no update here.
void AmendEntry(CommandContext& context) {
  RunEntryDialog(context.Query1(), context.DataSource2(), &context.Window(), EntryMode::Amend);
}

void DeleteEntry(CommandContext& context) {
  Query& query = context.Query1();
  // Taken before the delete: once the query has been refreshed, RecNo() no longer stands for the
  // deleted entry.
  const long long record = query.RecordNumber(query.RecNo());
  if (!DeleteCurrentEntry(query, context.Table1())) return;
  // Read back only after the delete has gone through. With no value returned the entry stays
  // deleted, but nothing is added for Undo Delete to bring back.
  if (std::optional<DeletedEntry> entry = ReadDeletedEntry(query.DatabaseName(), record)) {
    context.Deletes().Push(std::move(*entry));
  }
  context.DeletesChanged();
  context.ShowEntryCounts();
}

void UndoDelete(CommandContext& context) {
  context.DeletesChanged();
  UndoDeleteList& deletes = context.Deletes();
  if (deletes.Empty()) return;
  // A copy, since PopLast() removes the list's own element while entry.record is still needed at
  // the end.
  const DeletedEntry entry = deletes.Last();
  // Only kRestored gets past this switch. With deletes of records 5 and then 9 in the list, 9 is
  // tried first: if locked, the next Undo tries 9 again; if changed, 9 is dropped and the next
  // Undo tries 5.
  switch (RestoreDeletedEntry(entry)) {
    case RestoreOutcome::kRestored:
      break;
    case RestoreOutcome::kLocked:
      // Another user is at the record; the delete stays in the list for a later try.
      throw AppError("The deleted entry cannot be brought back now: Record locked by another user");
    case RestoreOutcome::kChanged:
      // It never will be: the list moves on to the delete before it.
      deletes.PopLast();
      // Needed here as well, because the throw skips the call after the switch.
      context.DeletesChanged();
      throw AppError(
          "The deleted entry cannot be brought back: another program has changed the table "
          "since it was deleted (packed or rewritten it). Nothing was changed.");
  }
  deletes.PopLast();
  context.DeletesChanged();
  // Both datasets are refreshed before ShowRecord, so that the restored record is there to be
  // shown.
  context.Query1().Refresh();
  context.Table1().Refresh();
  context.ShowEntryCounts();
  context.ShowRecord(entry.record);
}

constexpr MenuCommand kEntryCommands[] = {
    {"AddEntry1", "Add Entry", "Ctrl+A", HelpTopic::kEditMenu, AddEntry, MenuName::kEdit, 100},
    {"AmendEntry1", "Amend Entry", "Ctrl+M", HelpTopic::kEditMenu, AmendEntry, MenuName::kEdit,
     110},
    {"DeleteEntry1", "Delete Entry", "Ctrl+Del", HelpTopic::kEditMenu, DeleteEntry, MenuName::kEdit,
     120},
    {"ViewEntry1", "View Entry", "Ctrl+V", HelpTopic::kViewEntry, ViewEntry, MenuName::kEdit, 130},
    // Greyed until a delete can be brought back.
    {"UndoDelete1", "Undo Delete", "Ctrl+Z", HelpTopic::kFindAndUndo, UndoDelete, MenuName::kEdit,
     210, false},
};

}  // namespace

// The array has static storage, so it outlasts any table that refers to it.
MenuCommandTable EntryMenuCommands() { return kEntryCommands; }

}  // namespace quillory
