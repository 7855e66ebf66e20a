#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/HelpTopics.h"
#include "toolkit/UniformRowView.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillory {

class Dataset;
class EntrySearch;
class FindResultModel;

// The help topic of Find (and of Undo Delete, on the same page).
inline constexpr int kFindHelpTopic = TopicNumber(HelpTopic::kFindAndUndo);

// The modeless "Find Entry" window: one search field and the list of the entries where any of
// the eleven fields contains its text (letter case and accents ignored, as the letter query
// does), with the count above it.
//
// The search runs on a thread of its own (EntrySearch) a moment after the user stops typing;
// the list fills in as results come (in file order, then the whole list in name order once the
// search is done), and each keystroke cancels the search under way. A click on a column's title
// sorts the list by it, a second click the other way. The list holds only the record numbers
// (the search hands them over and keeps none) and reads each shown row from the file when it is
// painted; its view keeps nothing per row (UniformRowView), so a found entry costs its four
// bytes. When the window is activated again after the table changed (an entry deleted in the
// main window, another folder opened), the search runs again, keeping the chosen row where it
// can.
//
// Enter, a double-click or Show Entry emits entryChosen with the record's number; the main window
// then shows that entry. The dialog never changes the table.
class FindDialog : public QDialog {
  Q_OBJECT
 public:
  // Searches the table that `query` is open on (its folder and code page at each search).
  explicit FindDialog(Dataset& query, QWidget* parent = nullptr);
  ~FindDialog() override;

  // The record numbers (from 0) of the entries the list holds now, in its order: the whole
  // result once SearchFinished() (the search ended and the list took all it found), in name
  // order or the order of a clicked column; else what was found so far, in file order. Empty
  // while the field is empty.
  std::vector<std::uint32_t> ResultRecords() const;
  bool SearchFinished() const;
  // The list's count line as shown ("37 entries").
  QString CountText() const;

  // Shows the window (again) in front, with the search field's text selected for typing over.
  void Present();

  // Runs the search for the field's text now (typing does so after a short pause). Raises
  // AppError when the table cannot be opened.
  void StartSearch();
  // Takes the results found since the last call into the list (a timer does so while a search
  // runs). Raises AppError when the search stopped on a fault of the file.
  void TakeResults();

  // Components.
  QLineEdit* SearchEdit = nullptr;
  QLabel* CountLabel = nullptr;
  UniformRowView* ResultList = nullptr;
  QPushButton* ShowButton = nullptr;
  QPushButton* CloseButton = nullptr;
  QPushButton* HelpButton = nullptr;

 signals:
  void entryChosen(quint32 record);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SearchTextChanged();
  void SortByColumn(int column);
  int SortField() const;  // the kEntryFields index the sorted column reads
  void PlaceCurrent(int row);  // the list's current row, chosen by the window
  void ChooseCurrent();
  void UpdateCount();
  bool Stale() const;

  Dataset& query_;
  std::unique_ptr<EntrySearch> search_;
  std::string searched_folder_;
  FindResultModel* model_ = nullptr;
  long long pending_choice_ = -1;
  bool placed_ = false;
  bool placing_ = false;     // the window, not the user, moves the current row
  bool user_chose_ = false;  // the user moved the current row during this search
  int sort_column_ = -1;  // the column the list is sorted by; -1 for name order
  bool sort_descending_ = false;
  bool complete_ = false;  // the search finished and the list holds all it found  // a record to
                           // make current again once the new search finds it
  QTimer pause_;           // the pause after a keystroke before the search starts
  QTimer poll_;            // takes results while a search runs
};

}  // namespace quillory
