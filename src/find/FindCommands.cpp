/*
 * Supplies the Edit menu's Find command, whose handler looks the dialog up among the main window's
 * children on each call instead of storing a pointer.
 */
#include "find/FindCommands.h"

#include "data/Dataset.h"
#include "find/FindDialog.h"
#include "toolkit/Guarded.h"

namespace quillory {

namespace {

const QString kFindDialogName = QStringLiteral("FindDialog1");

void Find(CommandContext& context) {
  FindDialog* dialog = FindDialogOf(context.Window());
  if (dialog == nullptr) {
    dialog = new FindDialog(context.Query1(), &context.Window());
    // FindDialogOf matches on this name; without it each Find would build another dialog.
    dialog->setObjectName(kFindDialogName);
    QObject::connect(dialog, &FindDialog::entryChosen, &context.Window(),
                     guarded([&context](quint32 record) { context.ShowRecord(record); }));
  }
  dialog->Present();
}

constexpr MenuCommand kFindCommands[] = {
    {"Find1", "Find ...", "Ctrl+F", HelpTopic::kFindAndUndo, Find, MenuName::kEdit, 200},
};

}  // namespace

MenuCommandTable FindMenuCommands() { return kFindCommands; }

FindDialog* FindDialogOf(const QWidget& window) {
  // Looks at direct children only, which suffices because Find makes the window the dialog's
  // parent.
  return window.findChild<FindDialog*>(kFindDialogName, Qt::FindDirectChildrenOnly);
}

}  // namespace quillory
