#include "entry/EntryDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include "toolkit/Application.h"
#include "toolkit/Accessibility.h"
#include "toolkit/Guarded.h"
#include "toolkit/TableText.h"
#include "toolkit/WindowPlacement.h"

namespace quillory {

namespace {

// The window was designed as 435 x 300 pixels outside, with a 4-pixel sizing frame and a
// 19-pixel caption: the controls below are placed in the 427 x 273 inside. The window manager
// adds its own frame around that, and the dialog is centred by that frame.
constexpr int kClientWidth = 427;
constexpr int kClientHeight = 273;

struct BoundPlace {
  BoundEdit* EntryDialog::*edit;
  const char* object_name;
  const char* field;
  QRect geometry;
};

// In tab order, which is also the order StoreEntry writes the fields in.
const BoundPlace kBoundPlaces[] = {
    {&EntryDialog::eName1, "eName1", "NAME1", {152, 8, 193, 21}},
    {&EntryDialog::eName2, "eName2", "NAME2", {152, 32, 193, 21}},
    {&EntryDialog::eStreet, "eStreet", "STREET", {152, 56, 193, 21}},
    {&EntryDialog::eArea, "eArea", "AREA", {152, 80, 193, 21}},
    {&EntryDialog::eTown, "eTown", "TOWN", {152, 104, 193, 21}},
    {&EntryDialog::ePostcode, "ePostcode", "POSTCODE", {152, 128, 193, 21}},
    {&EntryDialog::ePhone, "ePhone", "PHONE", {152, 152, 193, 21}},
    {&EntryDialog::eFax, "eFax", "FAX", {152, 176, 193, 21}},
    {&EntryDialog::eNotes1, "eNotes1", "NOTES1", {152, 200, 273, 21}},
    {&EntryDialog::eNotes2, "eNotes2", "NOTES2", {8, 224, 417, 21}},
    {&EntryDialog::eNotes3, "eNotes3", "NOTES3", {8, 248, 417, 21}},
};

struct LabelPlace {
  QLineEdit* EntryDialog::*edit;
  BoundEdit* EntryDialog::*bound;  // the edit it is the caption of
  const char* object_name;
  const char* text;
  QRect geometry;
};

const LabelPlace kLabelPlaces[] = {
    {&EntryDialog::Edit1, &EntryDialog::eName1, "Edit1", "Surname / Company", {8, 8, 143, 19}},
    {&EntryDialog::Edit2, &EntryDialog::eName2, "Edit2", "Christian Names", {8, 32, 143, 19}},
    {&EntryDialog::Edit3, &EntryDialog::eStreet, "Edit3", "Street and Number", {8, 56, 143, 19}},
    {&EntryDialog::Edit4, &EntryDialog::eArea, "Edit4", "Area / Village", {8, 80, 143, 19}},
    {&EntryDialog::Edit5, &EntryDialog::eTown, "Edit5", "Town / City", {8, 104, 143, 19}},
    {&EntryDialog::Edit6, &EntryDialog::ePostcode, "Edit6", "Postcode", {8, 128, 143, 19}},
    {&EntryDialog::Edit7, &EntryDialog::ePhone, "Edit7", "Telephone No.", {8, 152, 143, 19}},
    {&EntryDialog::Edit8, &EntryDialog::eFax, "Edit8", "Fax No.", {8, 176, 143, 19}},
    {&EntryDialog::Notes, &EntryDialog::eNotes1, "Notes", "Notes", {8, 200, 143, 19}},
};

}  // namespace

EntryDialog::EntryDialog(Query& query, DataSource& source, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      Query1(query),
      DataSource2(source) {
  setObjectName(QStringLiteral("EntryDialog"));
  setWindowTitle(tr("Add Entry"));
  setFont(DesignFont());
  setModal(true);
  resize(kClientWidth, kClientHeight);

  // Children are created in tab order, so the focus chain is the table's without further work.
  for (const BoundPlace& place : kBoundPlaces) {
    auto* edit = new BoundEdit(this);
    edit->setObjectName(QString::fromLatin1(place.object_name));
    edit->setGeometry(place.geometry);
    edit->SetDataSource(&DataSource2);
    edit->SetDataField(place.field);
    // Any change the user makes here is one that OK in Amend mode has to store.
    connect(edit, &QLineEdit::textEdited, this, [this] { user_changed_ = true; });
    this->*place.edit = edit;
  }

  // The label edits: the button face behind blue text in a flat one-pixel frame, so that they
  // read as labels although they are edits like any other.
  const QColor face = palette().color(QPalette::Button);
  const QString label_style =
      QStringLiteral(
          "QLineEdit { background-color: %1; color: #0000ff; border: 1px solid %2;"
          " padding: 0px 1px; }")
          .arg(face.name(), palette().color(QPalette::WindowText).name());
  for (const LabelPlace& place : kLabelPlaces) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(place.object_name));
    edit->setGeometry(place.geometry);
    edit->setText(tr(place.text));
    edit->setCursorPosition(0);
    edit->setStyleSheet(label_style);
    this->*place.edit = edit;
    // A screen reader reads the box as the caption of the bound edit beside it.
    SetCaptionBox(edit, this->*place.bound);
  }
  eNotes2->setAccessibleName(tr("Notes, line 2"));
  eNotes3->setAccessibleName(tr("Notes, line 3"));

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), tr("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(352, 40, 75, 25);
  BitBtn1->setDefault(true);
  BitBtn2 =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(352, 80, 75, 25);

  QWidget* previous = nullptr;
  for (QWidget* next : std::initializer_list<QWidget*>{
           eName1,  eName2,  eStreet, eArea, eTown,   ePostcode, ePhone, eFax,
           eNotes1, eNotes2, eNotes3, Edit1, Edit2,   Edit3,     Edit4,  Edit5,
           Edit6,   Edit7,   Edit8,   Notes, BitBtn1, BitBtn2}) {
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  }

  // The buttons end the dialog once their handler has returned. When storing failed (the table
  // locked past the wait, read-only, a full disk) the error is shown and the dialog stays open
  // with what was typed, still pending, so that OK can try again and Cancel drops it; any other
  // failure ends the dialog all the same, so the user is never left in one that cannot close.
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    if (!RunGuarded([this] { BitBtn1Click(); }) && StorePending()) return;
    Finish(QDialog::Accepted);
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    RunGuarded([this] { BitBtn2Click(); });
    Finish(QDialog::Rejected);
  });

  PlaceOnScreen();
}

EntryDialog::~EntryDialog() = default;

std::array<BoundEdit*, 11> EntryDialog::BoundEdits() const {
  static_assert(std::size(kBoundPlaces) == 11);
  std::array<BoundEdit*, 11> edits{};
  for (std::size_t i = 0; i < edits.size(); ++i) edits[i] = this->*kBoundPlaces[i].edit;
  return edits;
}

void EntryDialog::PlaceOnScreen() { CentreOnScreen(this); }

bool EntryDialog::QueryEditing() const {
  return Query1.State() == DatasetState::kEdit || Query1.State() == DatasetState::kInsert;
}

void EntryDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  PlaceOnScreen();
  RunGuarded([this] { FormShow(); });
}

void EntryDialog::FormShow() {
  BitBtn1->setFocus();
  bool read_only = false;
  bool enabled = true;
  switch (EntryDialogMode) {
    case EntryMode::View: {
      const bool was_browsing = Query1.State() == DatasetState::kBrowse;
      Query1.Edit();
      view_began_edit_ = was_browsing && QueryEditing();
      setWindowTitle(tr("View Entry"));
      read_only = true;
      enabled = false;
      break;
    }
    case EntryMode::Add:
      Query1.Append();
      setWindowTitle(tr("Add Entry"));
      break;
    case EntryMode::Amend:
      setWindowTitle(tr("Amend Entry"));
      break;
  }
  for (BoundEdit* edit : BoundEdits()) {
    edit->SetReadOnly(read_only);
    edit->SetEnabled(enabled);
  }
}

void EntryDialog::BitBtn1Click() {
  switch (EntryDialogMode) {
    case EntryMode::Add:
      StoreEntry();
      break;
    case EntryMode::Amend:
      // Nothing the user changed, and nothing pending from before: there is nothing to store
      // (the query is in Browse, where writing a field would only fail).
      if (user_changed_ || Query1.Modified()) StoreEntry();
      break;
    case EntryMode::View:
      break;
  }
  Finish(QDialog::Accepted);
}

void EntryDialog::BitBtn2Click() {
  switch (EntryDialogMode) {
    case EntryMode::Add:
      Query1.Cancel();
      break;
    case EntryMode::Amend:
      // What the user typed here was cancelled: it must not wait for a later settle to store it.
      if (QueryEditing()) Query1.Cancel();
      break;
    case EntryMode::View:
      break;
  }
  Finish(QDialog::Rejected);
}

void EntryDialog::StoreEntry() {
  for (const BoundPlace& place : kBoundPlaces) {
    const BoundEdit* edit = this->*place.edit;
    Query1.FieldByName(place.field).SetAsString(ToTableText(edit->text(), &Query1));
  }
  Query1.Refresh();
}

bool EntryDialog::StorePending() const {
  return (EntryDialogMode == EntryMode::Add || EntryDialogMode == EntryMode::Amend) &&
         QueryEditing();
}

void EntryDialog::DropPendingChange() {
  if (StorePending()) Query1.Cancel();
}

void EntryDialog::keyPressEvent(QKeyEvent* event) {
  // Esc is the Cancel button, handler and all (the base class would only reject()).
  if (event->key() == Qt::Key_Escape &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    BitBtn2->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void EntryDialog::reject() {
  // The close box runs no handler of the dialog's own, but a change the user walked away from
  // is dropped all the same.
  if (!finished_) RunGuarded([this] { DropPendingChange(); });
  Finish(QDialog::Rejected);
}

void EntryDialog::Finish(int result) {
  if (finished_) return;
  finished_ = true;
  // View opened an edit only to show the record; nothing of it may outlive the dialog.
  if (view_began_edit_ && QueryEditing() && !Query1.Modified()) {
    RunGuarded([this] { Query1.Cancel(); });
  }
  QDialog::done(result);
}

}  // namespace quillory
