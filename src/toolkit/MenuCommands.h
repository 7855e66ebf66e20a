#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "data/BrowseGroup.h"
#include "toolkit/HelpTopics.h"

class QAction;
class QMenu;
class QString;
class QWidget;

namespace quillory {

class DataSource;
class Query;
class Table;
class UndoDeleteList;

// What a menu command works on: the main window's browsing context (src/app) hands itself to
// every command, so that a feature folder needs nothing of the main window.
class CommandContext {
 public:
  virtual ~CommandContext() = default;

  // The main window: the parent of the dialogs a command opens.
  virtual QWidget& Window() = 0;
  // The entries shown in the grid (the current letter's or group's), every entry of the table,
  // and the data source the grid and the entry dialogs are bound through.
  virtual Query& Query1() = 0;
  virtual Table& Table1() = 0;
  virtual DataSource& DataSource2() = 0;
  // What the grid shows: the entries of a letter, or a group under no letter (those that begin
  // with the same digit or other character, or those without a name: after Find showed such an
  // entry); nothing while Query1 holds another text (every entry, after a failed start-up).
  virtual std::optional<BrowseGroup> Browsed() const = 0;
  // The browsed group's letter or character as the user reads it ("M", "2"); empty for the
  // entries without a name and when nothing is browsed.
  virtual QString BrowsedCharacter() const = 0;
  // The Find window's result while that window is open: a function that gives the record numbers
  // it lists, or nothing while its search still runs. Not set while the Find window is closed.
  virtual std::function<std::optional<std::vector<std::uint32_t>>()> FindResult() = 0;
  // The deletes that Undo Delete can bring back, latest last.
  virtual UndoDeleteList& Deletes() = 0;
  // Tells the window that the deletes list changed (Undo Delete is offered while it holds one).
  virtual void DeletesChanged() = 0;

  // Shows the letter's and the table's counts in the status bar.
  virtual void ShowEntryCounts() = 0;
  // Shows record n of the table file as the grid's current row (the browse of its letter or group).
  virtual void ShowRecord(std::uint32_t n) = 0;
};

using CommandHandler = void (*)(CommandContext& context);

enum class MenuName { kFile, kEdit, kHelp };

// One command of the main window's menus. Each feature folder hands the main window a table of
// these (`EntryMenuCommands()`, ...); the window makes one QAction of each row, in the order of
// `place` within its menu, and connects it to the handler through guarded().
//
// place: the hundreds are the menu's sections, with a separator line between two sections; within
// a section the numbers give the order. Taken now:
//   File: 100 New Book, 105 Open, 110 Import, 120 Export, 130 Print Setup, 140 Print,
//         150 Print Labels for All Entries; 800 to 830 the recent books; 900 Exit (always last)
//   Edit: 100 Add Entry, 110 Amend Entry, 120 Delete Entry, 130 View Entry;
//         200 Find, 210 Undo Delete
//   Help: 100 Help Contents; 200 About, 210 About Qt
struct MenuCommand {
  const char* object_name;  // the action's objectName ("Print1")
  const char* caption;      // exact, with '&' before an access letter
  const char* shortcut;     // in QKeySequence's portable text ("Ctrl+Shift+P"); "" for none
  HelpTopic help;           // what F1 shows on the item
  CommandHandler handler;
  MenuName menu;
  int place;
  bool starts_enabled = true;
};

using MenuCommandTable = std::span<const MenuCommand>;

// Adds the rows of the tables that belong in `menu` to it, sorted by place, a separator between
// sections; every action gets its name, caption, shortcut (working while the menus are closed),
// help topic and a guarded connection that runs its handler on `context`. Returns the actions
// made, in menu order.
std::vector<QAction*> AddMenuCommands(QMenu& menu, MenuName name,
                                      std::span<const MenuCommandTable> tables,
                                      CommandContext& context);

// The row named `object_name` in the tables, or nullptr.
const MenuCommand* FindMenuCommand(std::span<const MenuCommandTable> tables,
                                   const char* object_name);

}  // namespace quillory
