#pragma once

#include "data/DeletedEntries.h"
#include "toolkit/MenuCommands.h"

namespace quillory {

class MainWindow;

// What the main window is browsing, handed to every menu command: the window, its two datasets
// and data source, the letter or group shown, the Find window's result and the deletes Undo
// Delete can bring back. Which letter is shown is held by Query1's text, as the letter query
// says, not by the tab strip: after Find shows an entry under no letter no tab is selected, and
// the group is the one the query selects.
class BrowsingContext : public CommandContext {
 public:
  explicit BrowsingContext(MainWindow& window) : window_(window) {}

  MainWindow& Main() { return window_; }

  QWidget& Window() override;
  Query& Query1() override;
  Table& Table1() override;
  DataSource& DataSource2() override;
  std::optional<BrowseGroup> Browsed() const override;
  QString BrowsedCharacter() const override;
  std::function<std::optional<std::vector<std::uint32_t>>()> FindResult() override;
  UndoDeleteList& Deletes() override { return deletes_; }
  void DeletesChanged() override;
  void ShowEntryCounts() override;
  void ShowRecord(std::uint32_t n) override;

  // Notes the group under no letter that Query1 is about to select; a letter needs no note, its
  // query text says it.
  void NoteGroup(const BrowseGroup& group) { group_ = group; }

 private:
  MainWindow& window_;
  // The last group under no letter selected; it is what is browsed while Query1's text is its.
  std::optional<BrowseGroup> group_;
  UndoDeleteList deletes_;
};

// The main window's own commands: Open, Exit, Help Contents and About.
MenuCommandTable AppMenuCommands();

}  // namespace quillory
