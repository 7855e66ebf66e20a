#include "labels/LabelSheetDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/AppError.h"
#include "data/Dataset.h"
#include "labels/SheetEntries.h"
#include "labels/SheetPreview.h"
#include "toolkit/Guarded.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/Registry.h"
#include "toolkit/SpinEdit.h"

namespace quillory {

namespace {

const QString kSettingsKeyName = SettingsName(kSettingsKey);
const QString kSection = SettingsName(kSettingsSection);

// The values this window keeps in the settings, and the spin edit each belongs to.
struct StoredNumber {
  const char* name;
  SpinEdit* LabelSheetDialog::*edit;
  SettingBounds bounds;
};
constexpr SettingBounds kFirstColumnBounds{1, kNumberAcrossBounds.maximum, 1, 1};
constexpr SettingBounds kFirstRowBounds{1, kNumberDownBounds.maximum, 1, 1};
const StoredNumber kStoredNumbers[] = {
    {"LabelSheetHeight", &LabelSheetDialog::HeightEdit, kLabelHeightBounds},
    {"LabelSheetWidth", &LabelSheetDialog::WidthEdit, kLabelWidthBounds},
    {"LabelSheetAcross", &LabelSheetDialog::AcrossEdit, kNumberAcrossBounds},
    {"LabelSheetDown", &LabelSheetDialog::DownEdit, kNumberDownBounds},
    {"LabelSheetVSpacing", &LabelSheetDialog::VSpacingEdit, kVerticalSpacingBounds},
    {"LabelSheetHSpacing", &LabelSheetDialog::HSpacingEdit, kHorizontalSpacingBounds},
    {"LabelSheetFirstColumn", &LabelSheetDialog::FirstColumnEdit, kFirstColumnBounds},
    {"LabelSheetFirstRow", &LabelSheetDialog::FirstRowEdit, kFirstRowBounds},
};
const QString kFontValue = QStringLiteral("LabelSheetFont");
const QString kPrinterValue = QStringLiteral("LabelSheetPrinter");  // a queue, or empty: PDF
const QString kPdfFileValue = QStringLiteral("LabelSheetPdfFile");

SpinEdit* MakeSpinEdit(QWidget* parent, const SettingBounds& bounds) {
  auto* spin = new SpinEdit(parent);
  spin->setRange(bounds.minimum, bounds.maximum);
  spin->setSingleStep(bounds.step);
  spin->setValue(bounds.initial);
  spin->setKeyboardTracking(false);
  spin->setMaximumWidth(64);
  return spin;
}

QString FontText(const QFont& font) {
  const LabelFontChoice choice = SheetFontChoice(font);
  QString text = QStringLiteral("%1, %2 pt").arg(font.family()).arg(choice.points);
  if (choice.bold) text += QStringLiteral(", bold");
  if (choice.italic) text += QStringLiteral(", italic");
  return text;
}

QString Plural(std::int64_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

int RowsOf(const Dataset* dataset) {
  if (dataset == nullptr || !dataset->Active()) return 0;
  return std::max(0, dataset->RecordCount());
}

}  // namespace

LabelSheetDialog::LabelSheetDialog(SheetSources sources, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), font_(SheetFont(LabelFontChoice{})) {
  setWindowTitle(QStringLiteral("Print Labels"));
  setModal(true);
  auto* grid = new QGridLayout;
  grid->addWidget(CreateEntriesBox(), 0, 0);
  grid->addWidget(CreateSheetBox(), 1, 0);
  grid->addWidget(CreateGeometryBox(), 0, 1, 2, 1);
  grid->addWidget(CreateOutputBox(), 2, 0, 1, 2);

  Summary = new QLabel(this);
  Summary->setObjectName(QStringLiteral("Summary"));
  HelpButton = new QPushButton(QStringLiteral("&Help"), this);
  PreviewButton = new QPushButton(QStringLiteral("P&review ..."), this);
  PrintButton = new QPushButton(QStringLiteral("&Print"), this);
  PrintButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Summary, 1);
  for (QPushButton* b : {HelpButton, PreviewButton, PrintButton, CancelButton}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  PrintButton->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  SetHelpContext(this, kLabelSheetHelpTopic);
  InstallHelpKey(this);

  LoadSettings();
  ConnectHandlers();
  UpdateTexts();
}

LabelSheetDialog::~LabelSheetDialog() = default;

QGroupBox* LabelSheetDialog::CreateEntriesBox() {
  auto* box = new QGroupBox(QStringLiteral("Entries"), this);
  // Their texts, with the counts, come from UpdateTexts.
  LetterEntries = new QRadioButton(box);
  FindEntries = new QRadioButton(QStringLiteral("The Find result"), box);
  AllEntries = new QRadioButton(box);
  LetterEntries->setChecked(true);
  FindEntries->setEnabled(static_cast<bool>(sources_.find_records));
  auto* layout = new QVBoxLayout(box);
  for (QRadioButton* b : {LetterEntries, FindEntries, AllEntries}) layout->addWidget(b);
  layout->addStretch();
  return box;
}

QGroupBox* LabelSheetDialog::CreateGeometryBox() {
  auto* box = new QGroupBox(QStringLiteral("Label Properties"), this);
  HeightEdit = MakeSpinEdit(box, kLabelHeightBounds);
  WidthEdit = MakeSpinEdit(box, kLabelWidthBounds);
  AcrossEdit = MakeSpinEdit(box, kNumberAcrossBounds);
  DownEdit = MakeSpinEdit(box, kNumberDownBounds);
  VSpacingEdit = MakeSpinEdit(box, kVerticalSpacingBounds);
  HSpacingEdit = MakeSpinEdit(box, kHorizontalSpacingBounds);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  form->addRow(QStringLiteral("Label &Height"), HeightEdit);
  form->addRow(QStringLiteral("Label &Width"), WidthEdit);
  form->addRow(QStringLiteral("Number &Across"), AcrossEdit);
  form->addRow(QStringLiteral("Number &Down"), DownEdit);
  form->addRow(QStringLiteral("&Vertical Spacing"), VSpacingEdit);
  form->addRow(QStringLiteral("Hori&zontal Spacing"), HSpacingEdit);
  SizeNote = new QLabel(box);
  SizeNote->setWordWrap(true);
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(form);
  layout->addWidget(SizeNote);
  layout->addStretch();
  return box;
}

QGroupBox* LabelSheetDialog::CreateSheetBox() {
  auto* box = new QGroupBox(QStringLiteral("Sheet"), this);
  FirstColumnEdit = MakeSpinEdit(box, kFirstColumnBounds);
  FirstRowEdit = MakeSpinEdit(box, kFirstRowBounds);
  CopiesEdit = MakeSpinEdit(box, kCopiesBounds);
  OutlinesBox = new QCheckBox(QStringLiteral("Print &outlines (a test on plain paper)"), box);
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
  auto* box = new QGroupBox(QStringLiteral("Font and Printer"), this);
  FontLabel = new QLabel(box);
  FontButton = new QPushButton(QStringLiteral("&Font ..."), box);
  PrinterCombo = new QComboBox(box);
  PrinterCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const QString& name : QPrinterInfo::availablePrinterNames()) {
    PrinterCombo->addItem(name, name);
  }
  PrinterCombo->addItem(PdfChoiceText(), QString());
  PdfFileEdit = new QLineEdit(box);
  BrowseButton = new QPushButton(QStringLiteral("&Browse ..."), box);
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("Font"), box), 0, 0);
  grid->addWidget(FontLabel, 0, 1, 1, 2);
  grid->addWidget(FontButton, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Printer"), box), 1, 0);
  grid->addWidget(PrinterCombo, 1, 1);
  grid->addWidget(PdfFileEdit, 1, 2);
  grid->addWidget(BrowseButton, 1, 3);
  grid->setColumnStretch(2, 1);
  return box;
}

void LabelSheetDialog::ConnectHandlers() {
  for (SpinEdit* spin : {HeightEdit, WidthEdit, AcrossEdit, DownEdit, VSpacingEdit, HSpacingEdit,
                         FirstColumnEdit, FirstRowEdit, CopiesEdit}) {
    connect(spin, &QSpinBox::valueChanged, this, guarded([this] { UpdateTexts(); }));
  }
  for (QRadioButton* b : {LetterEntries, FindEntries, AllEntries}) {
    connect(b, &QRadioButton::toggled, this, guarded([this] { UpdateTexts(); }));
  }
  connect(PrinterCombo, &QComboBox::currentIndexChanged, this, guarded([this] { UpdateTexts(); }));
  connect(FontButton, &QPushButton::clicked, this, guarded([this] { FontClick(); }));
  connect(BrowseButton, &QPushButton::clicked, this, guarded([this] { BrowseClick(); }));
  connect(PreviewButton, &QPushButton::clicked, this, guarded([this] { PreviewClick(); }));
  connect(PrintButton, &QPushButton::clicked, this, guarded([this] { PrintClick(); }));
  connect(HelpButton, &QPushButton::clicked, this, guarded([this] { HelpClick(); }));
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void LabelSheetDialog::LoadSettings() {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  for (const StoredNumber& n : kStoredNumbers) {
    const int value = settings.ReadInteger(kSection, QString::fromLatin1(n.name), n.bounds.initial);
    (this->*n.edit)->setValue(std::clamp(value, n.bounds.minimum, n.bounds.maximum));
  }
  LabelFontChoice stored_font;
  std::string ignored;
  const QString font = settings.ReadString(kSection, kFontValue, QString());
  if (ParseLabelFont(font.toStdString(), &stored_font, &ignored)) font_ = SheetFont(stored_font);
  // The printer last used; a queue that has gone since stays chosen, so that printing says so.
  const QString queue = settings.ReadString(kSection, kPrinterValue, QString());
  const QString pdf = settings.ReadString(kSection, kPdfFileValue, QString());
  const bool stored = !queue.isEmpty() || !pdf.isEmpty();
  QString choice = stored ? queue : QPrinterInfo::defaultPrinterName();
  if (!choice.isEmpty() && PrinterCombo->findData(choice) < 0) {
    PrinterCombo->insertItem(PrinterCombo->count() - 1, choice + QStringLiteral(" (not found)"),
                             choice);
  }
  PrinterCombo->setCurrentIndex(PrinterCombo->findData(choice));
  PdfFileEdit->setText(pdf.isEmpty() ? QDir::home().filePath(QStringLiteral("labels.pdf")) : pdf);
}

void LabelSheetDialog::SaveSettings() const {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  for (const StoredNumber& n : kStoredNumbers) {
    settings.WriteInteger(kSection, QString::fromLatin1(n.name), (this->*n.edit)->value());
  }
  settings.WriteString(kSection, kFontValue,
                       QString::fromStdString(FormatLabelFont(SheetFontChoice(font_))));
  settings.WriteString(kSection, kPrinterValue, PrinterCombo->currentData().toString());
  settings.WriteString(kSection, kPdfFileValue, PdfFileEdit->text());
}

LabelSheetDialog::Entries LabelSheetDialog::EntryChoice() const {
  if (FindEntries->isChecked()) return Entries::kFind;
  if (AllEntries->isChecked()) return Entries::kTable;
  return Entries::kLetter;
}

SheetSettings LabelSheetDialog::Sheet() const {
  SheetSettings s;
  s.geometry.height = HeightEdit->value();
  s.geometry.width = WidthEdit->value();
  s.geometry.across = AcrossEdit->value();
  s.geometry.down = DownEdit->value();
  s.geometry.vertical_spacing = VSpacingEdit->value();
  s.geometry.horizontal_spacing = HSpacingEdit->value();
  s.first_column = FirstColumnEdit->value();
  s.first_row = FirstRowEdit->value();
  s.copies = CopiesEdit->value();
  s.outlines = OutlinesBox->isChecked();
  return s;
}

void LabelSheetDialog::SetLabelFont(const QFont& font) {
  font_ = font;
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
      return records ? static_cast<int>(records->size()) : 0;
    }
  }
  return 0;
}

void LabelSheetDialog::UpdateTexts() {
  const SheetSettings s = Sheet();
  SizeNote->setText(QStringLiteral("Sizes in 1/300 inch: each label %1 x %2 mm")
                        .arg(QString::fromStdString(LayoutUnitsAsMm(LabelBoxWidth(s.geometry))),
                             QString::fromStdString(LayoutUnitsAsMm(LabelBoxHeight(s.geometry)))));
  FontLabel->setText(FontText(font_));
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
  LetterEntries->setText(QStringLiteral("%1 (%2)").arg(
      letter, Plural(RowsOf(sources_.letter_query), "entry", "entries")));
  AllEntries->setText(QStringLiteral("The whole table (%1)")
                          .arg(Plural(RowsOf(sources_.table), "entry", "entries")));
  const int entries = EntryCount();
  if (!SheetSettingsProblem(s).empty()) {
    Summary->setText(QStringLiteral("The first label lies outside the sheet"));
  } else {
    Summary->setText(QStringLiteral("%1 on %2")
                         .arg(Plural(SheetLabelCount(s, entries), "label", "labels"),
                              Plural(SheetCount(s, entries), "sheet", "sheets")));
  }
}

SheetJob LabelSheetDialog::Job() const {
  SheetJob job;
  job.sheet = Sheet();
  job.font = font_;
  std::vector<EntryAddress> entries;
  const Dataset* code_page = sources_.letter_query;
  switch (EntryChoice()) {
    case Entries::kLetter:
      if (sources_.letter_query) entries = ReadSheetEntries(*sources_.letter_query);
      if (entries.empty()) {
        throw AppError(sources_.letter.isEmpty()
                           ? "There are no entries in the list to print labels for."
                           : "There are no entries under '" + sources_.letter.toStdString() +
                                 "' to print labels for.");
      }
      break;
    case Entries::kFind: {
      const auto records =
          sources_.find_records ? sources_.find_records() : std::optional<std::vector<uint32_t>>();
      if (!records) {
        throw AppError(
            "The Find window is still searching. Print the labels when it has finished.");
      }
      if (sources_.table) entries = ReadSheetEntries(*sources_.table, *records);
      if (entries.empty()) throw AppError("The Find result has no entries to print labels for.");
      code_page = sources_.table;
      break;
    }
    case Entries::kTable:
      if (sources_.table) entries = ReadSheetEntries(*sources_.table);
      if (entries.empty()) throw AppError("The table has no entries to print labels for.");
      code_page = sources_.table;
      break;
  }
  job.labels = SheetLabelTexts(entries, code_page);
  return job;
}

Printer& LabelSheetDialog::ChosenPrinter() {
  const QString queue = PrinterCombo->currentData().toString();
  if (queue.isEmpty()) {
    SelectSheetPdfFile(printer_, PdfFileEdit->text().trimmed());
  } else {
    SelectSheetPrinter(printer_, queue);
  }
  return printer_;
}

SheetJob LabelSheetDialog::CheckedJob() {
  // What the user can fix in this window first, then the entries, then the printer.
  const std::string problem = SheetSettingsProblem(Sheet());
  if (!problem.empty()) throw AppError(problem);
  SheetJob job = Job();
  CheckSheetJob(job);
  CheckSheetPaper(ChosenPrinter(), job);
  return job;
}

void LabelSheetDialog::PrintJob(const SheetJob& job) {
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

void LabelSheetDialog::PreviewClick() {
  const SheetJob job = CheckedJob();
  SheetPreviewDialog preview(job, printer_, this);
  if (preview.exec() != QDialog::Accepted) return;
  // The destination again: the file or queue may have gone while the preview was open.
  CheckedJob();
  PrintJob(job);
}

void LabelSheetDialog::PrintClick() { PrintJob(CheckedJob()); }

void LabelSheetDialog::HelpClick() { ShowHelpTopic(kLabelSheetHelpTopic); }

void RunLabelSheetDialog(const SheetSources& sources, QWidget* parent) {
  LabelSheetDialog dialog(sources, parent);
  dialog.exec();
}

}  // namespace quillory
