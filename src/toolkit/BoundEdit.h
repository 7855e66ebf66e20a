#pragma once

#include <QLineEdit>
#include <QPointer>
#include <string>

#include "toolkit/DataSource.h"

namespace quillory {

// A one-line edit bound through a data source to one field of the dataset's current record.
//
// It always shows the field of the current record and follows the record when it changes. It
// takes at most the field's width in bytes of the table's code page (characters in a
// single-byte table; in a UTF-8 table a letter takes one to four bytes, and the room left is
// shown as the user types near the end), and only characters the table's code page can hold
// (anything else is refused as it is typed, with a short hint). The user's first change
// (typing, deleting, cutting, pasting) puts the dataset into Edit, or on an empty result makes
// it begin a new record. The typed text reaches the field when the focus leaves the edit, or
// when the dataset settles its pending change, whichever comes first.
//
// Errors of the dataset (a closed dataset, a failing write) are raised to the caller or, from
// Qt's events, shown by the application's default error handler.
class BoundEdit : public QLineEdit, public DataControl {
  Q_OBJECT
 public:
  explicit BoundEdit(QWidget* parent = nullptr);
  ~BoundEdit() override;

  void SetDataSource(DataSource* source);
  void SetDataField(const std::string& field_name);

  // Read-only: the user cannot change the text and the edit never starts an edit of the dataset.
  void SetReadOnly(bool read_only) { setReadOnly(read_only); }
  // Disabled: takes neither focus nor input, shows the text greyed.
  void SetEnabled(bool enabled) { setEnabled(enabled); }

  // True while the edit holds text the user typed that has not reached the field yet.
  bool HoldsChange() const { return holds_change_; }

  // DataControl: writes the pending text into the field.
  void UpdateRecord() override;

  // The hint shown when a character was refused, empty before any refusal (for tests).
  const QString& LastHint() const { return last_hint_; }
  // The room left shown while typing near the end of a field of a UTF-8 table, else empty.
  const QString& RoomHint() const { return room_hint_; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class CodePageValidator;

  void Reload();  // shows the field of the current record, dropping the edit's own change
  void UserChanged();
  void ShowRefusalHint();
  void ShowRoomLeft();
  Field* BoundField() const;  // nullptr when unbound, closed, or the field is missing
  bool DatasetEditing() const;

  QPointer<DataSource> source_;
  std::string field_name_;
  CodePageValidator* validator_ = nullptr;
  bool holds_change_ = false;
  bool starting_edit_ = false;  // our own Edit() call is running: its notifications keep our text
  QString last_hint_;
  QString room_hint_;
};

}  // namespace quillory
