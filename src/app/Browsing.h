#pragma once

#include "data/DeletedEntries.h"
#include "toolkit/MenuCommands.h"

namespace quillory {

class MainWindow;

// What the main window is browsing, handed to every menu command: the window, its two datasets
// and data source, the letter shown, the Find window's result and the deletes Undo Delete can
// bring back.
class BrowsingContext : public CommandContext {
 public:
  explicit BrowsingContext(MainWindow& window) : window_(window) {}

  MainWindow& Main() { return window_; }

  QWidget& Window() override;
  Query& Query1() override;
  Table& Table1() override;
  DataSource& DataSource2() override;
  std::optional<char> BrowsedLetter() const override;
  std::function<std::optional<std::vector<std::uint32_t>>()> FindResult() override;
  UndoDeleteList& Deletes() override { return deletes_; }
  void DeletesChanged() override;
  void ShowEntryCounts() override;
  void ShowRecord(std::uint32_t n) override;

 private:
  MainWindow& window_;
  UndoDeleteList deletes_;
};

// The main window's own commands: Open, Exit, Help Contents and About.
MenuCommandTable AppMenuCommands();

}  // namespace quillory
