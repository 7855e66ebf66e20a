// The browsing context every menu command receives, and the showing of one chosen entry (after
// Find and Undo Delete), with the browse of the entries under no letter.
#include "app/Browsing.h"

#include <QPointer>
#include <QSignalBlocker>

#include "app/MainWindow.h"
#include "data/AppError.h"
#include "data/BrowseGroup.h"
#include "data/LetterQuery.h"
#include "find/FindCommands.h"
#include "find/FindDialog.h"
#include "toolkit/DBGrid.h"
#include "toolkit/DataSource.h"
#include "toolkit/TabSet.h"
#include "toolkit/TableText.h"

namespace quillory {

QWidget& BrowsingContext::Window() { return window_; }
Query& BrowsingContext::Query1() { return window_.Query1; }
Table& BrowsingContext::Table1() { return window_.Table1; }
DataSource& BrowsingContext::DataSource2() { return *window_.DataSource2; }

std::optional<BrowseGroup> BrowsingContext::Browsed() const {
  const std::string text = window_.Query1.SqlText();
  if (text.compare(0, kLetterQueryPrefix.size(), kLetterQueryPrefix) != 0) return std::nullopt;
  const std::string pattern = text.substr(kLetterQueryPrefix.size());
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (pattern == LetterPattern(letter)) {
      return BrowseGroup{BrowseGroup::Kind::kLetter, std::string(1, letter)};
    }
  }
  if (group_ && pattern == GroupPattern(*group_)) return group_;
  return std::nullopt;
}

QString BrowsingContext::BrowsedCharacter() const {
  const std::optional<BrowseGroup> group = Browsed();
  if (!group || group->kind == BrowseGroup::Kind::kNoName) return QString();
  return FromTableText(group->character, &window_.Query1);
}

std::function<std::optional<std::vector<std::uint32_t>>()> BrowsingContext::FindResult() {
  FindDialog* find = window_.FindDialog1();
  if (find == nullptr || !find->isVisible()) return {};
  return [find = QPointer<FindDialog>(find)]() -> std::optional<std::vector<std::uint32_t>> {
    if (find.isNull() || !find->SearchFinished()) return std::nullopt;
    return find->ResultRecords();
  };
}

void BrowsingContext::DeletesChanged() {
  // The list of deletes belongs to one folder: the deletes of any other folder are forgotten.
  deletes_.ForgetOtherFolders(window_.Query1.DatabaseName());
  window_.UndoDelete1->setEnabled(!deletes_.Empty());
}

void BrowsingContext::ShowEntryCounts() { window_.ShowEntryCounts(); }
void BrowsingContext::ShowRecord(std::uint32_t n) { window_.ShowRecord(n); }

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
    browsing_->NoteGroup(*group);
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

FindDialog* MainWindow::FindDialog1() const { return FindDialogOf(*this); }

}  // namespace quillory
