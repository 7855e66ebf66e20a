#include "toolkit/BoundEdit.h"

#include <QFocusEvent>
#include <QToolTip>
#include <QValidator>

#include "toolkit/Guarded.h"
#include "toolkit/TableText.h"

namespace quillory {

// Refuses any text holding a character that the dataset's code page has no byte for, so that
// nothing the user sees is stored as a substitute character. Paste and input methods pass here
// too: a refused paste leaves the text as it was.
class BoundEdit::CodePageValidator : public QValidator {
 public:
  explicit CodePageValidator(BoundEdit* edit) : QValidator(edit), edit_(edit) {}

  State validate(QString& input, int& /*pos*/) const override {
    const Dataset* dataset = edit_->source_ ? &edit_->source_->DataSet() : nullptr;
    if (TableCanHold(input, dataset)) return Acceptable;
    refused_ = true;
    return Invalid;
  }

  // True once after a refusal (then cleared), so that the hint names the right cause.
  bool TakeRefusal() const {
    bool refused = refused_;
    refused_ = false;
    return refused;
  }

 private:
  BoundEdit* edit_;
  mutable bool refused_ = false;
};

BoundEdit::BoundEdit(QWidget* parent) : QLineEdit(parent) {
  validator_ = new CodePageValidator(this);
  setValidator(validator_);
  // textEdited, not textChanged: only the user's own changes start an edit of the dataset.
  connect(this, &QLineEdit::textEdited, this, guarded([this] { UserChanged(); }));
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
  if (validator_->TakeRefusal()) {
    const Dataset* dataset = source_ ? &source_->DataSet() : nullptr;
    QString code_page = dataset ? QString::fromStdString(dataset->CodePage()) : QString();
    if (code_page.isEmpty()) code_page = QStringLiteral("windows-1252");
    last_hint_ = tr("This character cannot be stored in the table (%1 text).").arg(code_page);
  } else {
    last_hint_ = tr("At most %1 characters.").arg(maxLength());
  }
  setToolTip(last_hint_);
  QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()), last_hint_, this);
}

}  // namespace quillory
