#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdint>

#include "data/Dataset.h"
#include "toolkit/BoundEdit.h"
#include "toolkit/DataSource.h"

namespace quillory {

// What the entry dialog is opened for.
enum class EntryMode : std::uint8_t { View = 0, Add = 1, Amend = 2 };

// The modal window in which the user looks at, adds or amends one entry. It keeps no copy of
// the entry: its eleven bound edits show the current record of the query they are bound to
// (the main window's Query1 through DataSource2), and OK writes their texts into that record
// and refreshes the query, which stores it.
//
// The opening command sets EntryDialogMode before showing it. OK, Cancel and the close box all
// end the dialog, also when their handler failed (the error is shown first), except an OK whose
// store failed: the dialog then stays open with what was typed, so that OK can try again and
// Cancel drops it. Whatever way it
// ends, the dialog leaves behind no pending change that it began and the user did not confirm:
// Cancel and the close box drop what was typed, and View drops the edit it opened. Amend with
// nothing changed stores nothing. The dialog is meant to be destroyed once it has closed.
class EntryDialog : public QDialog {
  Q_OBJECT
 public:
  EntryDialog(Query& query, DataSource& source, QWidget* parent = nullptr);
  ~EntryDialog() override;

  EntryMode EntryDialogMode = EntryMode::View;

  // Bound edits, in tab order.
  BoundEdit* eName1 = nullptr;
  BoundEdit* eName2 = nullptr;
  BoundEdit* eStreet = nullptr;
  BoundEdit* eArea = nullptr;
  BoundEdit* eTown = nullptr;
  BoundEdit* ePostcode = nullptr;
  BoundEdit* ePhone = nullptr;
  BoundEdit* eFax = nullptr;
  BoundEdit* eNotes1 = nullptr;
  BoundEdit* eNotes2 = nullptr;
  BoundEdit* eNotes3 = nullptr;
  // Label edits: plain edits that only show the label beside each bound edit.
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLineEdit* Edit8 = nullptr;
  QLineEdit* Notes = nullptr;
  QPushButton* BitBtn1 = nullptr;  // OK
  QPushButton* BitBtn2 = nullptr;  // Cancel

  // Handlers.
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();
  void StoreEntry();

  // The bound edits in the order of the dialog's controls.
  std::array<BoundEdit*, 11> BoundEdits() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;  // the close box and the system menu's Close

 private:
  void PlaceOnScreen();
  void Finish(int result);  // ends the dialog once, whichever way it is left
  void DropPendingChange();
  bool QueryEditing() const;
  bool StorePending() const;  // Add or Amend with the query still holding the change

  Query& Query1;
  DataSource& DataSource2;
  bool shown_ = false;
  bool finished_ = false;
  bool view_began_edit_ = false;  // View's Edit opened the pending (unchanged) record
  bool user_changed_ = false;     // the user changed a bound edit in this dialog
};

}  // namespace quillory
