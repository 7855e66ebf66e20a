/*
 * Runs the modal window in which the user picks a label sheet, its geometry, the entries, the text
 * settings and a printer or PDF file, then previews or prints the labels. The widgets hold the
 * working state: Sheet() reads them into a SheetSettings in millimetres, and UpdateTexts() passes
 * that on to the drawing and the summary line. units_ says how the length fields are to be read,
 * while filling_ keeps the field handlers quiet when code rather than the user sets values. On the
 * way to paper, CheckedJob() validates the settings, collects the entries through Job() and points
 * printer_ at the destination; DrawSheets() must come after it. Choices are stored after a
 * successful print or test sheet, so Cancel alone stores nothing.
 */
#include "labels/LabelSheetDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "data/AppError.h"
#include "data/Dataset.h"
#include "labels/SheetDrawing.h"
#include "labels/SheetEntries.h"
#include "labels/SheetPreview.h"
#include "labels/SheetProducts.h"
#include "labels/SheetStore.h"
#include "toolkit/Guarded.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Registry.h"
#include "toolkit/SpinEdit.h"

namespace quillory {

namespace {

const QString kSettingsKeyName = SettingsName(kSettingsKey);
const QString kSection = SettingsName(kSettingsSection);
const QString kSheetValue = QStringLiteral("LabelSheetChoice");  // "product:L7163" or "own:Name"
const QString kGeometryValue = QStringLiteral("LabelSheetGeometry");    // FormatSheetGeometry
const QString kUnitsValue = QStringLiteral("LabelSheetUnits");          // "mm" or "in"
const QString kInsetValue = QStringLiteral("LabelSheetInset");          // mm
const QString kPlacementValue = QStringLiteral("LabelSheetPlacement");  // "centre" or "top"
const QString kFirstColumnValue = QStringLiteral("LabelSheetFirstColumn");
const QString kFirstRowValue = QStringLiteral("LabelSheetFirstRow");
const QString kFontValue = QStringLiteral("LabelSheetFont");
const QString kPrinterValue = QStringLiteral("LabelSheetPrinter");  // a queue, or empty: PDF
const QString kPdfFileValue = QStringLiteral("LabelSheetPdfFile");

// The prefixes tell the two kinds of list entry apart, both in an item's UserRole data and in the
// stored choice. Changing one would orphan the choices already stored in the settings.
const QString kProductKey = QStringLiteral("product:");
const QString kOwnKey = QStringLiteral("own:");

// These equal the upper limits of AcrossEdit and DownEdit, so a first label can be named on the
// largest sheet the window can describe. LoadSettings clamps stored values to them too.
constexpr int kMaxFirstColumn = 12;
constexpr int kMaxFirstRow = 40;

// The range is set before the value because a spin box forces a value into the range it has at
// that moment. With keyboard tracking off, valueChanged waits until typing is finished, so
// entering 12 does not first update the drawing for 1.
SpinEdit* MakeSpinEdit(QWidget* parent, int minimum, int maximum, int initial) {
  auto* spin = new SpinEdit(parent);
  spin->setRange(minimum, maximum);
  spin->setValue(initial);
  spin->setKeyboardTracking(false);
  spin->setMaximumWidth(64);
  return spin;
}

// A length field; its range and value are in millimetres and shown in the window's units.
QDoubleSpinBox* MakeLengthEdit(QWidget* parent, double minimum_mm, double maximum_mm) {
  auto* spin = new QDoubleSpinBox(parent);
  // The limits are kept as properties because the box's own range depends on the unit shown.
  // SetDisplayUnits turns them into a real range; until it has run once, the box still has Qt's
  // default range, so it must run before a value is set.
  spin->setProperty("minimum_mm", minimum_mm);
  spin->setProperty("maximum_mm", maximum_mm);
  spin->setKeyboardTracking(false);
  spin->setAccelerated(true);
  spin->setMinimumWidth(80);
  return spin;
}

// Goes through SheetFontChoice so that the text names the size and styles the labels take from the
// font, not all that a QFont can hold. A bold 10 point Arial reads "Arial, 10 pt, bold".
QString FontText(const QFont& font) {
  const LabelFontChoice choice = SheetFontChoice(font);
  QString text = QStringLiteral("%1, %2 pt").arg(font.family()).arg(choice.points);
  if (choice.bold) text += QStringLiteral(", bold");
  if (choice.italic) text += QStringLiteral(", italic");
  return text;
}

// Takes the singular for exactly 1, so zero reads as "0 labels".
QString Plural(std::int64_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Counts a missing or closed dataset as empty, and a negative record count as 0. Callers rely on
// this: a result above 0 proves the pointer is not null, which Job() uses before it dereferences
// the dataset.
int RowsOf(const Dataset* dataset) {
  if (dataset == nullptr || !dataset->Active()) return 0;
  return std::max(0, dataset->RecordCount());
}

double UnitMm(LabelSheetDialog::Units units) {
  return units == LabelSheetDialog::Units::kInches ? 25.4 : 1.0;
}

}  // namespace

// The datasets in sources are read through pointers whenever the texts are updated or a job is
// built, so they must outlive the window.
LabelSheetDialog::LabelSheetDialog(SheetSources sources, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)) {
  setWindowTitle(QStringLiteral("Print Labels"));
  setModal(true);
  const LabelFontChoice start_font = DefaultSheetFontChoice();
  // The default stands until LoadSettings finds a stored font that parses; otherwise it remains in
  // use.
  font_ = SheetFont(start_font);
  font_family_ = QString::fromStdString(start_font.family);

  // Three columns, so that the window fits a screen of 1024 x 600: the sheet and the entries,
  // the drawing and the geometry, the text and the sheet's use.
  auto* left = new QVBoxLayout;
  left->addWidget(CreateChooserBox(), 1);
  left->addWidget(CreateEntriesBox());
  auto* middle = new QVBoxLayout;
  Drawing = new SheetDrawing(this);
  Drawing->setObjectName(QStringLiteral("Drawing"));
  middle->addWidget(Drawing, 1);
  middle->addWidget(CreateGeometryBox());
  auto* right = new QVBoxLayout;
  right->addWidget(CreateTextBox());
  right->addWidget(CreateSheetBox());
  right->addStretch();
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 4);
  columns->addLayout(middle, 3);
  columns->addLayout(right, 3);

  Summary = new QLabel(this);
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setWordWrap(true);
  HelpButton = new QPushButton(QStringLiteral("&Help"), this);
  TestSheetButton = new QPushButton(QStringLiteral("Print &Test Sheet"), this);
  PreviewButton = new QPushButton(QStringLiteral("P&review ..."), this);
  PrintButton = new QPushButton(QStringLiteral("&Print"), this);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Summary, 1);
  for (QPushButton* b : {HelpButton, TestSheetButton, PreviewButton, PrintButton, CancelButton}) {
    // Push buttons in a QDialog are auto-default, so the one with the focus would take over Enter.
    // Switching that off for this row leaves Print as the row's default button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  PrintButton->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(CreateOutputBox());
  layout->addLayout(buttons);
  SetHelpContext(this, kLabelSheetHelpTopic);
  InstallHelpKey(this);

  // The order matters. LoadSettings looks up the stored sheet in the list, so the list is filled
  // first; the handlers are connected after loading, so that setting the fields does not set them
  // off; UpdateTexts then brings the drawing and the texts up to date in one go.
  FillSheetList();
  LoadSettings();
  ConnectHandlers();
  UpdateTexts();
  // Room for the list and the drawing, within a screen of 1024 x 600 and its panel.
  const QSize room = screen()->availableGeometry().size() - QSize(24, 60);
  // The upper bound is applied last, so a small screen wins over the preferred size. With 1024 x
  // 600 available the room is 1000 x 540, and the minimum of 940 x 520 still fits.
  resize(sizeHint().expandedTo(QSize(940, 520)).boundedTo(room));
}

LabelSheetDialog::~LabelSheetDialog() = default;

QGroupBox* LabelSheetDialog::CreateChooserBox() {
  auto* box = new QGroupBox(QStringLiteral("Label Sheet"), this);
  SheetSearch = new QLineEdit(box);
  SheetSearch->setObjectName(QStringLiteral("SheetSearch"));
  SheetSearch->setPlaceholderText(QStringLiteral("Code or size, e.g. L7163 or 99.1 x 38.1"));
  SheetSearch->setClearButtonEnabled(true);
  // Lets eventFilter see the keys typed in the search before the line edit handles them.
  SheetSearch->installEventFilter(this);
  SheetList = new QListWidget(box);
  SheetList->setObjectName(QStringLiteral("SheetList"));
  SheetList->setMinimumHeight(90);
  SaveSheetButton = new QPushButton(QStringLiteral("&Save as My Sheet ..."), box);
  DeleteSheetButton = new QPushButton(QStringLiteral("De&lete"), box);
  auto* search = new QLabel(QStringLiteral("S&earch"), box);
  search->setBuddy(SheetSearch);
  auto* top = new QHBoxLayout;
  top->addWidget(search);
  top->addWidget(SheetSearch, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(SaveSheetButton);
  row->addWidget(DeleteSheetButton);
  row->addStretch();
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(top);
  layout->addWidget(SheetList, 1);
  layout->addLayout(row);
  return box;
}

QGroupBox* LabelSheetDialog::CreateEntriesBox() {
  auto* box = new QGroupBox(QStringLiteral("Entries"), this);
  // Their texts, with the counts, come from UpdateTexts.
  LetterEntries = new QRadioButton(box);
  FindEntries = new QRadioButton(QStringLiteral("The Find result"), box);
  AllEntries = new QRadioButton(box);
  // The three buttons share the box as parent, which makes them exclusive. One is checked from the
  // start, and EntryChoice falls back to the same choice.
  LetterEntries->setChecked(true);
  // Without a source for the Find result the button cannot be chosen. UpdateTexts takes the
  // enabled state as proof that find_records may be called.
  FindEntries->setEnabled(static_cast<bool>(sources_.find_records));
  auto* layout = new QVBoxLayout(box);
  for (QRadioButton* b : {LetterEntries, FindEntries, AllEntries}) layout->addWidget(b);
  return box;
}

QGroupBox* LabelSheetDialog::CreateGeometryBox() {
  auto* box = new QGroupBox(QStringLiteral("Label Geometry"), this);
  PaperCombo = new QComboBox(box);
  // The enum value travels as the item's data: Sheet() casts it back and SetGeometry finds the
  // item by it. The order of the items is therefore free to change here.
  PaperCombo->addItem(QStringLiteral("A4"), static_cast<int>(SheetPaper::kA4));
  PaperCombo->addItem(QStringLiteral("US Letter"), static_cast<int>(SheetPaper::kLetter));
  UnitsCombo = new QComboBox(box);
  UnitsCombo->addItem(QStringLiteral("mm"), static_cast<int>(Units::kMm));
  UnitsCombo->addItem(QStringLiteral("inches"), static_cast<int>(Units::kInches));
  WidthEdit = MakeLengthEdit(box, 5, 400);
  HeightEdit = MakeLengthEdit(box, 5, 400);
  // The whole numbers get their start values at once, but the lengths stay unset until
  // LoadSettings fills them from a sheet.
  AcrossEdit = MakeSpinEdit(box, 1, 12, 2);
  DownEdit = MakeSpinEdit(box, 1, 40, 7);
  TopEdit = MakeLengthEdit(box, 0, 200);
  LeftEdit = MakeLengthEdit(box, 0, 200);
  PitchXEdit = MakeLengthEdit(box, 0, 500);
  PitchYEdit = MakeLengthEdit(box, 0, 500);
  auto* grid = new QGridLayout(box);
  struct Field {
    const char* text;
    QWidget* edit;
  };
  const Field fields[] = {
      {"Pap&er", PaperCombo},        {"&Units", UnitsCombo},         {"Label &Width", WidthEdit},
      {"Label &Height", HeightEdit}, {"Number &Across", AcrossEdit}, {"Number &Down", DownEdit},
      {"T&op Margin", TopEdit},      {"Le&ft Margin", LeftEdit},     {"Pitch Across", PitchXEdit},
      {"Pitch Down", PitchYEdit},
  };
  for (int i = 0; i < static_cast<int>(std::size(fields)); ++i) {
    auto* label = new QLabel(QString::fromLatin1(fields[i].text), box);
    label->setBuddy(fields[i].edit);
    // Two fields stand side by side in a row, each taking a column for its label and one for its
    // editor. Field 3, the label height, lands in row 3 / 2 = 1 with its label in column 2 and its
    // editor in column 3.
    grid->addWidget(label, i / 2, (i % 2) * 2, Qt::AlignRight);
    grid->addWidget(fields[i].edit, i / 2, (i % 2) * 2 + 1);
  }
  PitchXEdit->setToolTip(QStringLiteral("From one label's left edge to the next one's"));
  PitchYEdit->setToolTip(QStringLiteral("From one label's top edge to the next one's"));
  return box;
}

QGroupBox* LabelSheetDialog::CreateTextBox() {
  auto* box = new QGroupBox(QStringLiteral("Text and Alignment"), this);
  InsetEdit = MakeLengthEdit(box, 0, 20);
  PlacementCombo = new QComboBox(box);
  // LoadSettings picks these items by position, 0 for centred and 1 for the top, so their order
  // must match it.
  PlacementCombo->addItem(QStringLiteral("Centred"), static_cast<int>(TextPlacement::kCentred));
  PlacementCombo->addItem(QStringLiteral("At the top"), static_cast<int>(TextPlacement::kTop));
  // Offsets may be negative, since a printer can be out in either direction. They belong to the
  // chosen printer, not to the sheet: LoadOffset fills them and SaveSettings stores them under
  // that printer's name.
  OffsetXEdit = MakeLengthEdit(box, -20, 20);
  OffsetYEdit = MakeLengthEdit(box, -20, 20);
  FontLabel = new QLabel(box);
  FontLabel->setWordWrap(true);
  FontNote = new QLabel(box);
  FontNote->setObjectName(QStringLiteral("FontNote"));
  FontNote->setWordWrap(true);
  FontButton = new QPushButton(QStringLiteral("Fo&nt ..."), box);
  auto* font = new QHBoxLayout;
  font->addWidget(new QLabel(QStringLiteral("Font"), box));
  font->addStretch();
  font->addWidget(FontButton);
  auto* form = new QFormLayout(box);
  form->addRow(QStringLiteral("&Inset"), InsetEdit);
  form->addRow(QStringLiteral("Lines"), PlacementCombo);
  form->addRow(QStringLiteral("Offset &X (across)"), OffsetXEdit);
  form->addRow(QStringLiteral("Offset &Y (down)"), OffsetYEdit);
  form->addRow(font);
  form->addRow(FontLabel);
  form->addRow(FontNote);
  OffsetXEdit->setToolTip(
      QStringLiteral("Moves everything this printer prints, to make up for its paper feed"));
  return box;
}

QGroupBox* LabelSheetDialog::CreateSheetBox() {
  auto* box = new QGroupBox(QStringLiteral("Sheet"), this);
  FirstColumnEdit = MakeSpinEdit(box, 1, kMaxFirstColumn, 1);
  FirstRowEdit = MakeSpinEdit(box, 1, kMaxFirstRow, 1);
  CopiesEdit = MakeSpinEdit(box, kCopiesBounds.minimum, kCopiesBounds.maximum, 1);
  OutlinesBox = new QCheckBox(QStringLiteral("Print o&utlines (a test on plain paper)"), box);
  auto* first = new QHBoxLayout;
  first->addWidget(new QLabel(QStringLiteral("Column"), box));
  first->addWidget(FirstColumnEdit);
  first->addWidget(new QLabel(QStringLiteral("Row"), box));
  first->addWidget(FirstRowEdit);
  first->addStretch();
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("First label"), first);
  form->addRow(QStringLiteral("&Copies of each label"), CopiesEdit);
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(form);
  layout->addWidget(OutlinesBox);
  return box;
}

QGroupBox* LabelSheetDialog::CreateOutputBox() {
  auto* box = new QGroupBox(QStringLiteral("Printer"), this);
  PrinterCombo = new QComboBox(box);
  PrinterCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const QString& name : QPrinterInfo::availablePrinterNames()) {
    PrinterCombo->addItem(name, name);
  }
  // PDF is the entry with empty data, and that emptiness is the test for it in OffsetQueue,
  // ChosenPrinter and UpdateTexts. It is added last, and LoadSettings counts on that when it
  // inserts a missing queue just before it.
  PrinterCombo->addItem(PdfChoiceText(), QString());
  PdfFileEdit = new QLineEdit(box);
  BrowseButton = new QPushButton(QStringLiteral("&Browse ..."), box);
  auto* row = new QHBoxLayout(box);
  row->addWidget(PrinterCombo);
  row->addWidget(PdfFileEdit, 1);
  row->addWidget(BrowseButton);
  return box;
}

void LabelSheetDialog::ConnectHandlers() {
  // Shared by the plain fields. While filling_ is set, a method is writing several fields in turn,
  // and updating in between would draw a sheet made of old and new figures mixed.
  const auto update = guarded([this] {
    if (!filling_) UpdateTexts();
  });
  for (SpinEdit* spin : {AcrossEdit, DownEdit, FirstColumnEdit, FirstRowEdit, CopiesEdit}) {
    connect(spin, &QSpinBox::valueChanged, this, update);
  }
  for (QDoubleSpinBox* spin : {WidthEdit, HeightEdit, TopEdit, LeftEdit, PitchXEdit, PitchYEdit,
                               InsetEdit, OffsetXEdit, OffsetYEdit}) {
    connect(spin, &QDoubleSpinBox::valueChanged, this, update);
  }
  for (QRadioButton* b : {LetterEntries, FindEntries, AllEntries}) {
    connect(b, &QRadioButton::toggled, this, update);
  }
  connect(PaperCombo, &QComboBox::currentIndexChanged, this, update);
  connect(PlacementCombo, &QComboBox::currentIndexChanged, this, update);
  // A change of unit alters no length, so it does not go through the shared handler:
  // SetDisplayUnits converts the fields and calls UpdateTexts itself.
  connect(UnitsCombo, &QComboBox::currentIndexChanged, this, guarded([this] {
            SetDisplayUnits(static_cast<Units>(UnitsCombo->currentData().toInt()));
          }));
  // The offset has to be loaded first, because UpdateTexts reads it back from the fields through
  // Sheet().
  connect(PrinterCombo, &QComboBox::currentIndexChanged, this, guarded([this] {
            LoadOffset();
            UpdateTexts();
          }));
  connect(SheetSearch, &QLineEdit::textChanged, this, guarded([this] { SearchChanged(); }));
  // Moving to another row, by hand or through the search, replaces the geometry fields with that
  // sheet's figures, including any the user had changed.
  connect(SheetList, &QListWidget::currentRowChanged, this, guarded([this] { SheetChosen(); }));
  connect(SaveSheetButton, &QPushButton::clicked, this, guarded([this] { SaveSheetClick(); }));
  connect(DeleteSheetButton, &QPushButton::clicked, this, guarded([this] { DeleteSheetClick(); }));
  connect(FontButton, &QPushButton::clicked, this, guarded([this] { FontClick(); }));
  connect(BrowseButton, &QPushButton::clicked, this, guarded([this] { BrowseClick(); }));
  connect(TestSheetButton, &QPushButton::clicked, this, guarded([this] { TestSheetClick(); }));
  connect(PreviewButton, &QPushButton::clicked, this, guarded([this] { PreviewClick(); }));
  connect(PrintButton, &QPushButton::clicked, this, guarded([this] { PrintClick(); }));
  connect(HelpButton, &QPushButton::clicked, this, guarded([this] { HelpClick(); }));
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds the list from the stored sheets and the products, with the user's own sheets first. The
// chosen entry is remembered by its key, because clear() destroys the items and row numbers shift
// when a sheet is added or deleted.
void LabelSheetDialog::FillSheetList() {
  const QString chosen = SheetList->currentItem()
                             ? SheetList->currentItem()->data(Qt::UserRole).toString()
                             : QString();
  // Clearing the list and restoring the row would otherwise run SheetChosen and overwrite geometry
  // the user has edited. The blocker lasts to the end of the method, so it also covers the
  // SearchChanged call below.
  const QSignalBlocker block(SheetList);
  SheetList->clear();
  for (const CustomSheet& own : ReadCustomSheets()) {
    auto* item =
        new QListWidgetItem(QStringLiteral("%1  %2  %3 x %4  %5  (my sheet)")
                                .arg(own.name, QString::fromStdString(LabelSizeText(own.geometry)))
                                .arg(own.geometry.across)
                                .arg(own.geometry.down)
                                .arg(QLatin1String(PaperName(own.geometry.paper))),
                            SheetList);
    item->setData(Qt::UserRole, kOwnKey + own.name);
  }
  for (const SheetProduct& p : SheetProducts()) {
    auto* item = new QListWidgetItem(QString::fromStdString(SheetProductLine(p)), SheetList);
    item->setData(Qt::UserRole, kProductKey + QLatin1String(p.code));
  }
  for (int i = 0; i < SheetList->count(); ++i) {
    if (SheetList->item(i)->data(Qt::UserRole).toString() == chosen) SheetList->setCurrentRow(i);
  }
  // New items start out visible, so the search text has to be applied to them again.
  SearchChanged();
}

// Hides rows rather than removing them, so row numbers and keys stay valid while the user types.
void LabelSheetDialog::SearchChanged() {
  const std::string search = SheetSearch->text().toStdString();
  for (int i = 0; i < SheetList->count(); ++i) {
    QListWidgetItem* item = SheetList->item(i);
    const QString key = item->data(Qt::UserRole).toString();
    bool shown;
    if (key.startsWith(kProductKey)) {
      // The lookup result is dereferenced at once. This relies on product keys having been written
      // by FillSheetList from the codes in SheetProducts().
      shown =
          SheetProductMatches(*FindSheetProduct(key.mid(kProductKey.size()).toStdString()), search);
    } else {
      // An own sheet is matched against its whole visible line, which holds its name, size,
      // numbers and paper. Typing "my sheet" thus finds the own sheets, and a blank search shows
      // them all.
      shown = item->text().contains(SheetSearch->text().trimmed(), Qt::CaseInsensitive);
    }
    item->setHidden(!shown);
  }
  // The sheet chosen stays chosen while it matches; once the search hides it, the first sheet
  // that matches is chosen, so that typing a code picks its sheet.
  QListWidgetItem* current = SheetList->currentItem();
  // If nothing matches, the loop finds no visible row and the hidden sheet stays chosen, so the
  // geometry fields keep their figures during a mistyped search.
  if (current != nullptr && current->isHidden()) {
    for (int i = 0; i < SheetList->count(); ++i) {
      if (!SheetList->item(i)->isHidden()) {
        SheetList->setCurrentRow(i);
        break;
      }
    }
  }
}

bool LabelSheetDialog::eventFilter(QObject* watched, QEvent* event) {
  // Enter or Down in the search goes on to the list: Enter must not print the labels (the
  // window's default button) before the user has seen which sheet the search chose.
  if (watched == SheetSearch && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
      SheetList->setFocus();
      // Returning true ends the handling of the key here, so it reaches neither the line edit nor,
      // after it, the dialog's default button.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Chooses a list entry by product code or by the name of an own sheet, ignoring case, so "l7163"
// finds "product:L7163". Products are tried first. When neither key is found it returns false and
// the current choice stands, which lets LoadSettings fall back to a default sheet.
bool LabelSheetDialog::ChooseSheet(const QString& code_or_name) {
  for (const QString& key : {kProductKey + code_or_name, kOwnKey + code_or_name}) {
    for (int i = 0; i < SheetList->count(); ++i) {
      if (SheetList->item(i)->data(Qt::UserRole).toString().compare(key, Qt::CaseInsensitive) ==
          0) {
        SheetList->setCurrentRow(i);
        // Called directly because the row signal cannot be relied on: it is not yet connected
        // during LoadSettings, and it is not sent when the row was already current. When the
        // signal does come as well, the same figures are just set twice.
        SheetChosen();
        return true;
      }
    }
  }
  return false;
}

void LabelSheetDialog::SheetChosen() {
  QListWidgetItem* item = SheetList->currentItem();
  if (item == nullptr) return;
  const QString key = item->data(Qt::UserRole).toString();
  std::optional<SheetGeometry> geometry;
  if (key.startsWith(kProductKey)) {
    if (const SheetProduct* p = FindSheetProduct(key.mid(kProductKey.size()).toStdString())) {
      geometry = p->geometry;
    }
  } else {
    geometry = FindCustomSheet(key.mid(kOwnKey.size()));
  }
  // Leaves the fields as they are when the entry's sheet can no longer be found.
  if (!geometry) return;
  // A US sheet is measured in inches, as its box gives it; an A4 sheet in millimetres.
  SetDisplayUnits(geometry->paper == SheetPaper::kLetter ? Units::kInches : Units::kMm);
  SetGeometry(*geometry);
  // Products are fixed, so deleting is offered for the user's own sheets alone.
  DeleteSheetButton->setEnabled(key.startsWith(kOwnKey));
}

void LabelSheetDialog::SaveSheetClick() {
  const SheetGeometry g = Sheet().geometry;
  const std::string problem = SheetGeometryProblem(g);
  // A geometry that cannot be used is refused before the user is asked for a name.
  if (!problem.empty()) throw AppError(problem);
  bool ok = false;
  const QString name =
      QInputDialog::getText(this, QStringLiteral("Save as My Sheet"),
                            QStringLiteral("Name of the sheet:"), QLineEdit::Normal, QString(), &ok)
          .trimmed();
  if (!ok || name.isEmpty()) return;
  // ChooseSheet tries product codes before own names, so an own sheet named like a product would
  // be passed over there, and the product chosen in its place.
  if (FindSheetProduct(name.toStdString()) != nullptr) {
    throw AppError(QStringLiteral("%1 is the code of a product in the list. Choose another name.")
                       .arg(name)
                       .toStdString());
  }
  SaveCustomSheet({name, g});
  FillSheetList();
  // FillSheetList has just restored the former choice; this moves it to the new sheet, which also
  // enables Delete.
  ChooseSheet(name);
}

void LabelSheetDialog::DeleteSheetClick() {
  QListWidgetItem* item = SheetList->currentItem();
  if (item == nullptr) return;
  const QString key = item->data(Qt::UserRole).toString();
  if (!key.startsWith(kOwnKey)) return;
  DeleteCustomSheet(key.mid(kOwnKey.size()));
  // The deleted key is no longer in the list, so no row is made current again. The geometry fields
  // still show the deleted sheet's figures, which can be printed or saved anew.
  FillSheetList();
}

LabelSheetDialog::Units LabelSheetDialog::DisplayUnits() const { return units_; }

// Changes the unit of the length fields while keeping the lengths they stand for. It works in two
// passes: the first reads the fields in the old unit, the second writes them in the new one. A
// width of 38.1 mm becomes 38.1 / 25.4 = 1.5 in.
void LabelSheetDialog::SetDisplayUnits(Units units) {
  // The former state is restored at the end instead of false, so that a call from within
  // LoadSettings does not end the filling early.
  const bool was_filling = filling_;
  filling_ = true;
  // The values in millimetres before the fields change their unit.
  std::vector<std::pair<QDoubleSpinBox*, double>> values;
  for (QDoubleSpinBox* spin : {WidthEdit, HeightEdit, TopEdit, LeftEdit, PitchXEdit, PitchYEdit,
                               InsetEdit, OffsetXEdit, OffsetYEdit}) {
    values.emplace_back(spin, spin->value() * UnitMm(units_));
  }
  units_ = units;
  const double unit = UnitMm(units);
  for (auto [spin, mm] : values) {
    // Decimals, range and value go in this order. A spin box rounds its limits and value to its
    // decimals, and it forces a value into its range, so a millimetre figure set under the old
    // inch limits would be cut down.
    spin->setDecimals(units == Units::kInches ? 4 : 2);
    spin->setSingleStep(units == Units::kInches ? 0.01 : 0.1);
    spin->setSuffix(units == Units::kInches ? QStringLiteral(" in") : QStringLiteral(" mm"));
    spin->setRange(spin->property("minimum_mm").toDouble() / unit,
                   spin->property("maximum_mm").toDouble() / unit);
    spin->setValue(mm / unit);
  }
  {
    // Without the blocker, setting the combo would call this method again through its own handler.
    const QSignalBlocker block(UnitsCombo);
    UnitsCombo->setCurrentIndex(UnitsCombo->findData(static_cast<int>(units)));
  }
  filling_ = was_filling;
  if (!filling_) UpdateTexts();
}

// Fills the fields from a geometry in millimetres, converted to the unit shown. Drawing and
// summary are updated once at the end, or not at all when a caller is still filling.
void LabelSheetDialog::SetGeometry(const SheetGeometry& g) {
  const bool was_filling = filling_;
  filling_ = true;
  const double unit = UnitMm(units_);
  PaperCombo->setCurrentIndex(PaperCombo->findData(static_cast<int>(g.paper)));
  WidthEdit->setValue(g.label_width / unit);
  HeightEdit->setValue(g.label_height / unit);
  AcrossEdit->setValue(g.across);
  DownEdit->setValue(g.down);
  TopEdit->setValue(g.top / unit);
  LeftEdit->setValue(g.left / unit);
  PitchXEdit->setValue(g.pitch_x / unit);
  PitchYEdit->setValue(g.pitch_y / unit);
  // The corner radius has no field. It is kept beside the fields as the sheet gave it, and Sheet()
  // fits it to the label size at the time.
  corner_radius_ = g.corner_radius;
  filling_ = was_filling;
  if (!filling_) UpdateTexts();
}

// Restores the last session in layers: defaults from the locale, then the chosen sheet, then the
// stored figures on top of it. Values that are absent or unreadable leave the layer below in
// place. The constructor calls it before the handlers are connected.
void LabelSheetDialog::LoadSettings() {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  filling_ = true;
  const bool us = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
  SetDisplayUnits(us ? Units::kInches : Units::kMm);
  InsetEdit->setValue(kDefaultInsetMm / UnitMm(units_));
  // The sheet last used: its list entry, then its figures as they were (perhaps changed).
  const QString choice = settings.ReadString(kSection, kSheetValue, QString());
  bool chosen = false;
  if (choice.startsWith(kProductKey)) chosen = ChooseSheet(choice.mid(kProductKey.size()));
  if (choice.startsWith(kOwnKey)) chosen = ChooseSheet(choice.mid(kOwnKey.size()));
  if (!chosen) ChooseSheet(us ? QStringLiteral("5160") : QStringLiteral("L7163"));
  SheetGeometry stored;
  if (ParseSheetGeometry(settings.ReadString(kSection, kGeometryValue, QString()).toStdString(),
                         &stored)) {
    // Has to follow ChooseSheet, which fills in the sheet's own figures; the stored ones may
    // contain changes the user made to them.
    SetGeometry(stored);
  }
  // The stored unit comes after the sheet because choosing a sheet sets the unit by its paper. A
  // user who prefers millimetres for a US Letter sheet thus gets them back.
  const QString units = settings.ReadString(kSection, kUnitsValue, QString());
  if (units == QLatin1String("mm")) SetDisplayUnits(Units::kMm);
  if (units == QLatin1String("in")) SetDisplayUnits(Units::kInches);
  bool read = false;
  const double inset = settings.ReadString(kSection, kInsetValue, QString()).toDouble(&read);
  if (read && inset >= 0 && inset <= 20) {
    InsetEdit->setValue(inset / UnitMm(units_));
  }
  PlacementCombo->setCurrentIndex(
      settings.ReadString(kSection, kPlacementValue, QString()) == QLatin1String("top") ? 1 : 0);
  FirstColumnEdit->setValue(
      std::clamp(settings.ReadInteger(kSection, kFirstColumnValue, 1), 1, kMaxFirstColumn));
  FirstRowEdit->setValue(
      std::clamp(settings.ReadInteger(kSection, kFirstRowValue, 1), 1, kMaxFirstRow));
  LabelFontChoice stored_font;
  std::string ignored;
  const QString font = settings.ReadString(kSection, kFontValue, QString());
  if (ParseLabelFont(font.toStdString(), &stored_font, &ignored)) {
    font_ = SheetFont(stored_font);
    font_family_ = QString::fromStdString(stored_font.family);
  }
  // The printer last used; a queue that has gone since stays chosen, so that printing says so.
  const QString queue = settings.ReadString(kSection, kPrinterValue, QString());
  const QString pdf = settings.ReadString(kSection, kPdfFileValue, QString());
  // An empty queue can mean that PDF was chosen or that nothing was stored yet. The PDF file name,
  // stored along with it, decides: if both are empty, the system's default printer is taken.
  const bool stored_printer = !queue.isEmpty() || !pdf.isEmpty();
  QString printer = stored_printer ? queue : QPrinterInfo::defaultPrinterName();
  if (!printer.isEmpty() && PrinterCombo->findData(printer) < 0) {
    // Inserted at count - 1, just before the PDF entry, which stays last. Its data is the plain
    // queue name, without the "(not found)" shown to the user, so it is stored again unchanged.
    PrinterCombo->insertItem(PrinterCombo->count() - 1, printer + QStringLiteral(" (not found)"),
                             printer);
  }
  PrinterCombo->setCurrentIndex(PrinterCombo->findData(printer));
  PdfFileEdit->setText(pdf.isEmpty() ? QDir::home().filePath(QStringLiteral("labels.pdf")) : pdf);
  // Must follow the choice of printer, whose name selects the offset, and the final choice of
  // unit, by which it is converted.
  LoadOffset();
  filling_ = false;
}

// Writes lengths in millimetres whatever unit is shown, so a later change of unit does not alter
// them. Copies, outlines and the choice of entries are not written and start from their defaults
// the next time.
void LabelSheetDialog::SaveSettings() const {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  const SheetSettings s = Sheet();
  if (QListWidgetItem* item = SheetList->currentItem()) {
    settings.WriteString(kSection, kSheetValue, item->data(Qt::UserRole).toString());
  }
  settings.WriteString(kSection, kGeometryValue,
                       QString::fromStdString(FormatSheetGeometry(s.geometry)));
  settings.WriteString(kSection, kUnitsValue,
                       units_ == Units::kInches ? QStringLiteral("in") : QStringLiteral("mm"));
  settings.WriteString(kSection, kInsetValue, QString::fromStdString(MmFigure(s.inset)));
  settings.WriteString(
      kSection, kPlacementValue,
      s.placement == TextPlacement::kTop ? QStringLiteral("top") : QStringLiteral("centre"));
  settings.WriteInteger(kSection, kFirstColumnValue, s.first_column);
  settings.WriteInteger(kSection, kFirstRowValue, s.first_row);
  LabelFontChoice font = SheetFontChoice(font_);
  settings.WriteString(kSection, kFontValue, QString::fromStdString(FormatLabelFont(font)));
  settings.WriteString(kSection, kPrinterValue, PrinterCombo->currentData().toString());
  settings.WriteString(kSection, kPdfFileValue, PdfFileEdit->text());
  // Stored under the printer's own name, apart from the values above, so that printers keep
  // separate offsets.
  SavePrinterOffset(OffsetQueue(), {s.offset_x, s.offset_y});
}

// PDF output has no queue name, so it gets a key of its own and keeps an offset like a printer
// does.
QString LabelSheetDialog::OffsetQueue() const {
  const QString queue = PrinterCombo->currentData().toString();
  return queue.isEmpty() ? PdfOffsetQueue() : queue;
}

// Fills both offset fields under filling_, so no update runs between them. It does not refresh the
// drawing itself; callers do that afterwards.
void LabelSheetDialog::LoadOffset() {
  const bool was_filling = filling_;
  filling_ = true;
  const PrinterOffset offset = ReadPrinterOffset(OffsetQueue());
  OffsetXEdit->setValue(offset.x / UnitMm(units_));
  OffsetYEdit->setValue(offset.y / UnitMm(units_));
  filling_ = was_filling;
}

LabelSheetDialog::Entries LabelSheetDialog::EntryChoice() const {
  if (FindEntries->isChecked()) return Entries::kFind;
  if (AllEntries->isChecked()) return Entries::kTable;
  return Entries::kLetter;
}

// The one place where the fields turn into settings, in millimetres. The result is not checked:
// callers that go on to print must pass it to SheetSettingsProblem, as CheckedJob does.
SheetSettings LabelSheetDialog::Sheet() const {
  const double unit = UnitMm(units_);
  // Millimetres to a hundredth of a millimetre, so that inches shown and read back give the
  // figures of the product, not a rounding away from them.
  auto mm = [unit](const QDoubleSpinBox* spin) {
    // Multiplying by 1000 and dividing again keeps three decimals, which drops the small errors of
    // the conversion. A shown width of 2.625 in comes back as 2.625 * 25.4 = 66.675 mm.
    return std::round(spin->value() * unit * 1000) / 1000;
  };
  SheetSettings s;
  SheetGeometry& g = s.geometry;
  g.paper = static_cast<SheetPaper>(PaperCombo->currentData().toInt());
  g.label_width = mm(WidthEdit);
  g.label_height = mm(HeightEdit);
  g.across = AcrossEdit->value();
  g.down = DownEdit->value();
  g.top = mm(TopEdit);
  g.left = mm(LeftEdit);
  g.pitch_x = mm(PitchXEdit);
  g.pitch_y = mm(PitchYEdit);
  // A radius cannot exceed half the shorter side. If the user shrinks a label to 99.1 x 38.1 mm,
  // the radius is held to 38.1 / 2 = 19.05 mm at most, while corner_radius_ keeps the sheet's
  // figure in case the label grows again.
  g.corner_radius = std::clamp(corner_radius_, 0.0, std::min(g.label_width, g.label_height) / 2);
  s.first_column = FirstColumnEdit->value();
  s.first_row = FirstRowEdit->value();
  s.copies = CopiesEdit->value();
  s.outlines = OutlinesBox->isChecked();
  s.inset = mm(InsetEdit);
  s.placement = static_cast<TextPlacement>(PlacementCombo->currentData().toInt());
  s.offset_x = mm(OffsetXEdit);
  s.offset_y = mm(OffsetYEdit);
  return s;
}

void LabelSheetDialog::SetLabelFont(const QFont& font) {
  font_ = font;
  // The family is kept apart from font_ because LoadSettings takes it from the stored choice, not
  // from the QFont that SheetFont returns. SheetFontNote is asked about this name.
  font_family_ = font.family();
  UpdateTexts();
}

int LabelSheetDialog::EntryCount() const {
  switch (EntryChoice()) {
    case Entries::kLetter:
      return RowsOf(sources_.letter_query);
    case Entries::kTable:
      return RowsOf(sources_.table);
    case Entries::kFind: {
      if (!sources_.find_records) return 0;
      const auto records = sources_.find_records();
      // No value means that the search is still running, and this counts as no entries in the
      // summary. Job() treats the same case as an error.
      return records ? static_cast<int>(records->size()) : 0;
    }
  }
  return 0;
}

// Brings all that depends on the fields up to date: drawing, font note, PDF controls, entry counts
// and summary. It writes no settings field, so it cannot set off the handlers that call it.
void LabelSheetDialog::UpdateTexts() {
  const SheetSettings s = Sheet();
  Drawing->SetSheet(s);
  FontLabel->setText(FontText(font_));
  const QString note = SheetFontNote(font_family_);
  FontNote->setText(note);
  FontNote->setVisible(!note.isEmpty());
  const bool pdf = PrinterCombo->currentData().toString().isEmpty();
  PdfFileEdit->setEnabled(pdf);
  BrowseButton->setEnabled(pdf);
  if (FindEntries->isEnabled()) {
    const auto records = sources_.find_records();
    FindEntries->setText(records
                             ? QStringLiteral("The Find result (%1)")
                                   .arg(Plural(std::int64_t(records->size()), "entry", "entries"))
                             : QStringLiteral("The Find result (still searching)"));
  }
  const QString letter = sources_.letter.isEmpty()
                             ? QStringLiteral("Those in the list")
                             : QStringLiteral("Those under '%1'").arg(sources_.letter);
  // Both texts go into a single arg call, so a percent sign in the letter is not taken for a place
  // marker.
  LetterEntries->setText(QStringLiteral("%1 (%2)").arg(
      letter, Plural(RowsOf(sources_.letter_query), "entry", "entries")));
  AllEntries->setText(QStringLiteral("The whole table (%1)")
                          .arg(Plural(RowsOf(sources_.table), "entry", "entries")));
  const int entries = EntryCount();
  const std::string problem = SheetSettingsProblem(s);
  // A problem takes the place of the count, so labels and sheets are not counted for settings that
  // cannot be printed.
  if (!problem.empty()) {
    Summary->setText(QString::fromStdString(problem));
  } else {
    Summary->setText(QStringLiteral("%1 on %2")
                         .arg(Plural(SheetLabelCount(s, entries), "label", "labels"),
                              Plural(SheetCount(s, entries), "sheet", "sheets")));
  }
}

// Collects the settings and the entries of the chosen source, and throws an AppError with a
// message for the user when there is nothing to print. It does not check the sheet settings;
// CheckedJob does that first.
SheetJob LabelSheetDialog::Job() const {
  SheetJob job;
  job.sheet = Sheet();
  job.font = font_;
  switch (EntryChoice()) {
    case Entries::kLetter:
      // A count of 0 also covers a missing or closed query, so the dereference below is reached
      // with a dataset that exists and has rows.
      if (RowsOf(sources_.letter_query) == 0) {
        throw AppError(sources_.letter.isEmpty()
                           ? "There are no entries in the list to print labels for."
                           : "There are no entries under '" + sources_.letter.toStdString() +
                                 "' to print labels for.");
      }
      job.entries = DatasetEntries(*sources_.letter_query);
      break;
    case Entries::kFind: {
      const auto records =
          sources_.find_records ? sources_.find_records() : std::optional<std::vector<uint32_t>>();
      if (!records) {
        throw AppError(
            "The Find window is still searching. Print the labels when it has finished.");
      }
      std::vector<int> rows;
      if (sources_.table) rows = RowsOfRecords(*sources_.table, *records);
      // Without a table the rows stay empty, so this check also protects the dereference of the
      // table in the next statement.
      if (rows.empty()) throw AppError("The Find result has no entries to print labels for.");
      job.entries = DatasetEntries(*sources_.table, std::move(rows));
      break;
    }
    case Entries::kTable:
      if (RowsOf(sources_.table) == 0) {
        throw AppError("The table has no entries to print labels for.");
      }
      {
        // In name order, as every letter's and the Find result's labels come.
        std::vector<std::uint32_t> records(static_cast<std::size_t>(RowsOf(sources_.table)));
        for (std::size_t row = 0; row < records.size(); ++row) {
          records[row] = static_cast<std::uint32_t>(
              sources_.table->RecordNumber(static_cast<int>(row)));
        }
        sources_.table->PutInNameOrder(records);
        job.entries = DatasetEntries(*sources_.table, RowsOfRecords(*sources_.table, records));
      }
      break;
  }
  return job;
}

// Points printer_ at the chosen queue or PDF file and returns it. PrintJob and TestSheetClick draw
// on printer_ directly, so this must have run, through CheckedJob, before either of them draws.
Printer& LabelSheetDialog::ChosenPrinter() {
  const QString queue = PrinterCombo->currentData().toString();
  if (queue.isEmpty()) {
    SelectSheetPdfFile(printer_, PdfFileEdit->text().trimmed());
  } else {
    SelectSheetPrinter(printer_, queue);
  }
  return printer_;
}

// Takes all the steps that can fail before the first sheet is drawn, and leaves printer_ set to
// the destination. A test sheet skips Job(), so the chosen source may be empty.
SheetJob LabelSheetDialog::CheckedJob(bool test_sheet) {
  // What the user can fix in this window first, then the entries, then the printer.
  const std::string problem = SheetSettingsProblem(Sheet());
  if (!problem.empty()) throw AppError(problem);
  SheetJob job;
  if (test_sheet) {
    job.sheet = Sheet();
    job.font = font_;
    job.test_sheet = true;
  } else {
    job = Job();
  }
  CheckSheetJob(job);
  CheckSheetPaper(ChosenPrinter(), job);
  return job;
}

void LabelSheetDialog::PrintJob(const SheetJob& job) {
  // If drawing throws, the lines below do not run: the settings stay as they were stored before,
  // and the window stays open for another try.
  DrawSheets(printer_, job);
  SaveSettings();
  accept();
}

void LabelSheetDialog::FontClick() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, font_, this, QStringLiteral("Label Font"),
                                          QFontDialog::DontUseNativeDialog);
  if (ok) SetLabelFont(font);
}

void LabelSheetDialog::BrowseClick() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Print Labels to PDF File"), PdfFileEdit->text(),
      QStringLiteral("PDF files (*.pdf)"), nullptr, QFileDialog::DontUseNativeDialog);
  if (!path.isEmpty()) PdfFileEdit->setText(path);
}

void LabelSheetDialog::TestSheetClick() {
  // The window stays open: the user holds the sheet against the stationery and mends the offset.
  const SheetJob job = CheckedJob(true);
  DrawSheets(printer_, job);
  // Stored at once, so an offset found with a test sheet is kept even if the user then cancels the
  // window.
  SaveSettings();
  // Stands in place of the label count until the next change of a field calls UpdateTexts.
  Summary->setText(QStringLiteral("Test sheet printed to %1").arg(printer_.Destination()));
}

void LabelSheetDialog::PreviewClick() {
  const SheetJob job = CheckedJob();
  SheetPreviewDialog preview(job, this);
  if (preview.exec() != QDialog::Accepted) return;
  // The destination again: the file or queue may have gone while the preview was open.
  CheckedJob();
  PrintJob(job);
}

void LabelSheetDialog::PrintClick() { PrintJob(CheckedJob()); }

void LabelSheetDialog::HelpClick() { ShowHelpTopic(kLabelSheetHelpTopic); }

// Returns once the window is closed. Whether labels were printed is not reported, since the window
// does the printing and the storing of settings itself.
void RunLabelSheetDialog(const SheetSources& sources, QWidget* parent) {
  LabelSheetDialog dialog(sources, parent);
  dialog.exec();
}

}  // namespace quillory
