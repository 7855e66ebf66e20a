#include "toolkit/BoundEdit.h"

#include <QFocusEvent>
#include <QToolTip>
#include <QValidator>
#include <algorithm>

#include "toolkit/Guarded.h"
#include "toolkit/TableText.h"

namespace quillory {

// Refuses any text holding a character that the dataset's code page has no byte for, so that
// nothing the user sees is stored as a substitute character, and any text longer than the
// field's width in bytes of that code page (in UTF-8 a letter takes one to four), so that
// nothing is cut when it is stored. Paste and input methods pass here too: a refused paste
// leaves the text as it was.
class BoundEdit::CodePageValidator : public QValidator {
 public:
  enum class Refusal { kNone, kCharacter, kRoom };
  explicit CodePageValidator(BoundEdit* edit) : QValidator(edit), edit_(edit) {}

  State validate(QString& input, int& /*pos*/) const override {
    const Dataset* dataset = edit_->source_ ? &edit_->source_->DataSet() : nullptr;
    if (!TableCanHold(input, dataset)) {
      refused_ = Refusal::kCharacter;
      return Invalid;
    }
    const Field* field = edit_->BoundField();
    if (field != nullptr && field->Size() > 0 && TableTextSize(input, dataset) > field->Size()) {
      refused_ = Refusal::kRoom;
      return Invalid;
    }
    return Acceptable;
  }

  // The cause of the last refusal, once (then cleared), so that the hint names the right one;
  // kNone when the edit's own length limit refused.
  Refusal TakeRefusal() const {
    const Refusal refused = refused_;
    refused_ = Refusal::kNone;
    return refused;
  }

 private:
  BoundEdit* edit_;
  mutable Refusal refused_ = Refusal::kNone;
};

BoundEdit::BoundEdit(QWidget* parent) : QLineEdit(parent) {
  validator_ = new CodePageValidator(this);
  setValidator(validator_);
  // textEdited, not textChanged: only the user's own changes start an edit of the dataset.
  connect(this, &QLineEdit::textEdited, this, guarded([this] {
            UserChanged();
            ShowRoomLeft();
          }));
  connect(this, &QLineEdit::inputRejected, this, [this] { ShowRefusalHint(); });
}

BoundEdit::~BoundEdit() {
  if (source_) source_->RemoveControl(this);
}

void BoundEdit::SetDataSource(DataSource* source) {
  if (source_ == source) return;
  if (source_) {
    source_->RemoveControl(this);
    disconnect(source_, nullptr, this, nullptr);
  }
  source_ = source;
  if (source_) {
    source_->AddControl(this);
    connect(source_, &DataSource::dataSetChanged, this, [this] { Reload(); });
    connect(source_, &DataSource::recordChanged, this, [this] { Reload(); });
    connect(source_, &DataSource::stateChanged, this, [this] { Reload(); });
  }
  Reload();
}

void BoundEdit::SetDataField(const std::string& field_name) {
  field_name_ = field_name;
  Reload();
}

Field* BoundEdit::BoundField() const {
  if (!source_ || field_name_.empty()) return nullptr;
  try {
    // A query's fields may exist while it is closed: the edit then knows its width already.
    return source_->DataSet().FindField(field_name_);
  } catch (...) {
    return nullptr;
  }
}

bool BoundEdit::DatasetEditing() const {
  if (!source_) return false;
  DatasetState state = source_->DataSet().State();
  return state == DatasetState::kEdit || state == DatasetState::kInsert;
}

void BoundEdit::Reload() {
  // The notifications of the Edit() that our own first keystroke started must not overwrite
  // that keystroke; and while the record is being edited, a notification caused by writing
  // another field must not throw away what the user typed here and has not written yet.
  if (starting_edit_) return;
  if (holds_change_ && DatasetEditing()) return;
  holds_change_ = false;
  QString text;
  Field* field = BoundField();
  if (field != nullptr) {
    try {
      text = FromTableText(field->AsString(), &source_->DataSet());
      setMaxLength(field->Size() > 0 ? field->Size() : 32767);
    } catch (...) {
      // A record that cannot be read shows as empty; the operation that moved to it reports.
      text.clear();
    }
  }
  if (this->text() != text) setText(text);
}

void BoundEdit::UserChanged() {
  if (!source_ || isReadOnly()) return;
  Dataset& dataset = source_->DataSet();
  if (!DatasetEditing()) {
    const QString typed = text();
    const int cursor = cursorPosition();
    starting_edit_ = true;
    try {
      dataset.Edit();
    } catch (...) {
      starting_edit_ = false;
      Reload();  // the change was not accepted: show the field again
      throw;
    }
    starting_edit_ = false;
    // Edit re-read the record; the user's change applies to what the edit showed.
    if (text() != typed) {
      setText(typed);
      setCursorPosition(cursor);
    }
  }
  holds_change_ = true;
}

void BoundEdit::UpdateRecord() {
  if (!holds_change_ || !DatasetEditing()) return;
  Field* field = BoundField();
  if (field == nullptr) return;
  field->SetAsString(ToTableText(text(), &source_->DataSet()));
  holds_change_ = false;
}

void BoundEdit::focusOutEvent(QFocusEvent* event) {
  // Only when the focus moves to another control: a message box or another window coming up
  // (an error shown while the dataset is busy) must not write in the middle of it.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
    RunGuarded([this] { UpdateRecord(); });
  }
  QLineEdit::focusOutEvent(event);
}

void BoundEdit::ShowRefusalHint() {
  const Dataset* dataset = source_ ? &source_->DataSet() : nullptr;
  switch (validator_->TakeRefusal()) {
    case CodePageValidator::Refusal::kCharacter: {
      QString code_page = dataset ? QString::fromStdString(dataset->CodePage()) : QString();
      if (code_page.isEmpty()) code_page = QStringLiteral("windows-1252");
      last_hint_ = tr("This character cannot be stored in the table (%1 text).").arg(code_page);
      break;
    }
    case CodePageValidator::Refusal::kRoom:
      last_hint_ = tr("No room left: the field holds %1 bytes, and a letter outside A to Z "
                      "takes two to four of them.")
                       .arg(maxLength());
      break;
    case CodePageValidator::Refusal::kNone:
      last_hint_ = tr("At most %1 characters.").arg(maxLength());
      break;
  }
  setToolTip(last_hint_);
  QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()), last_hint_, this);
}

void BoundEdit::ShowRoomLeft() {
  // Only where characters take different numbers of bytes: in a single-byte table the edit's
  // length limit says it all.
  const Dataset* dataset = source_ ? &source_->DataSet() : nullptr;
  const Field* field = BoundField();
  if (!TableTextIsUtf8(dataset) || field == nullptr || field->Size() <= 0) return;
  const int width = field->Size();
  const int room = width - TableTextSize(text(), dataset);
  // Near the end: the last fifth of the field, and at least the last eight bytes.
  if (room > std::max(8, width / 5)) {
    if (!room_hint_.isEmpty()) {
      room_hint_.clear();
      setToolTip(QString());
      QToolTip::hideText();
    }
    return;
  }
  room_hint_ = room == 0 ? tr("No room left (%1 bytes).").arg(width)
                         : tr("%1 of %2 bytes left.").arg(room).arg(width);
  setToolTip(room_hint_);
  // Above the edit, where it hides neither the text being typed nor the next field (a tip
  // takes the click meant for what lies under it).
  QToolTip::showText(mapToGlobal(QPoint(cursorRect().left(), -2 * height())), room_hint_, this);
}

}  // namespace quillory
