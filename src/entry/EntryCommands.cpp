// The commands for single entries: View, Add and Amend open a new entry dialog in their mode;
// Delete asks first, then deletes the current entry.
#include "entry/EntryCommands.h"

#include <memory>

#include "toolkit/DataSource.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TableText.h"

namespace quillory {

void RunEntryDialog(Query& query, DataSource& source, QWidget* parent, EntryMode mode) {
  auto dialog = std::make_unique<EntryDialog>(query, source, parent);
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
  request.default_button = MsgButton::kYes;
  request.escape_button = MsgButton::kNo;
  if (ShowMessage(request) != MsgButton::kYes) return false;

  query.Delete();
  query.Refresh();
  table.Refresh();
  return true;
}

}  // namespace quillory
