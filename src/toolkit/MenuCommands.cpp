/*
 * Turns static command rows into live menu actions: the rows of one menu are gathered from all
 * tables, sorted, then built into actions whose trigger calls the row's handler with the shared
 * context. Lookup by object name reads the same tables and needs no menu.
 */
#include "toolkit/MenuCommands.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cstring>

#include "toolkit/Guarded.h"
#include "toolkit/HelpViewer.h"

namespace quillory {

std::vector<QAction*> AddMenuCommands(QMenu& menu, MenuName name,
                                      std::span<const MenuCommandTable> tables,
                                      CommandContext& context) {
  std::vector<const MenuCommand*> rows;
  for (MenuCommandTable table : tables) {
    for (const MenuCommand& row : table) {
      if (row.menu == name) rows.push_back(&row);
    }
  }
  // Stable, so rows with equal places keep the order of the tables and of the rows within them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const MenuCommand* a, const MenuCommand* b) { return a->place < b->place; });
  std::vector<QAction*> actions;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MenuCommand* row = rows[i];
    // Integer division gives the section: 140 and 150 both give 1, so no line; 150 then 800 gives
    // 1 and 8, so one line, however many hundreds are skipped.
    if (i > 0 && rows[i - 1]->place / 100 != row->place / 100) menu.addSeparator();
    QAction* action = menu.addAction(QString::fromUtf8(row->caption));
    action->setObjectName(QString::fromUtf8(row->object_name));
    action->setShortcut(QKeySequence(QString::fromUtf8(row->shortcut), QKeySequence::PortableText));
    // Shortcuts belong to the window, so they work while the menus are closed.
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(row->starts_enabled);
    if (row->help != HelpTopic::kNone) SetHelpContext(action, TopicNumber(row->help));
    // The handler pointer is copied but the context is held by reference, so the context must
    // outlive the menu's actions.
    QObject::connect(action, &QAction::triggered, &menu,
                     guarded([handler = row->handler, &context] { handler(context); }));
    actions.push_back(action);
  }
  return actions;
}

const MenuCommand* FindMenuCommand(std::span<const MenuCommandTable> tables,
                                   const char* object_name) {
  for (MenuCommandTable table : tables) {
    for (const MenuCommand& row : table) {
      // Compares the text, case-sensitively, not the pointers; the first match wins, and the
      // result points into the caller's table.
      if (std::strcmp(row.object_name, object_name) == 0) return &row;
    }
  }
  return nullptr;
}

}  // namespace quillory
