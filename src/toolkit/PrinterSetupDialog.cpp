/*
 * Fills a modal form from a given choice of destination and paper, and reads the widgets back into
 * a new choice. The constructor builds the lists, selects the current values and only then
 * connects the signals; afterwards a change of printer or file name runs UpdateControls, which
 * decides what is enabled. The widgets hold all the state, so Chosen reports what they show
 * whether or not the dialog was accepted, and the caller has to look at the dialog's result first.
 */
#include "toolkit/PrinterSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The paper sizes offered; a current size outside the list is offered as well.
constexpr QPageSize::PageSizeId kPapers[] = {
    QPageSize::A3,     QPageSize::A4,    QPageSize::A5,       QPageSize::B5,
    QPageSize::Letter, QPageSize::Legal, QPageSize::Executive};

}  // namespace

PrinterSetupDialog::PrinterSetupDialog(const Choice& current, const QStringList& printers,
                                       const QString& default_printer, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Print Setup"));
  setModal(true);

  auto* printer_box = new QGroupBox(tr("Printer"), this);
  auto* printer_form = new QFormLayout(printer_box);
  printers_ = new QComboBox(printer_box);
  printers_->setObjectName(QStringLiteral("printers"));
  // Item data: the printer's name; empty for the PDF file.
  for (const QString& name : printers) {
    // The default mark is part of the label only: "Office" is shown as "Office (default)" while
    // its data stays "Office", which is what findData and Chosen work with.
    printers_->addItem(name == default_printer ? tr("%1 (default)").arg(name) : name, name);
  }
  // Must stay the last entry, since PdfChosen and the initial selection know it by position: with
  // two printers it is index 2 of 3. It also keeps the list from being empty when the system has
  // no printers.
  printers_->addItem(tr("PDF file"), QString());
  auto* name_label = new QLabel(tr("&Name:"), printer_box);
  name_label->setBuddy(printers_);
  printer_form->addRow(name_label, printers_);
  file_name_ = new QLineEdit(current.pdf_path, printer_box);
  file_name_->setObjectName(QStringLiteral("filename"));
  browse_ = new QPushButton(tr("&Browse ..."), printer_box);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(file_name_, 1);
  file_row->addWidget(browse_);
  auto* file_label = new QLabel(tr("&File:"), printer_box);
  file_label->setBuddy(file_name_);
  printer_form->addRow(file_label, file_row);

  auto* paper_box = new QGroupBox(tr("Paper"), this);
  auto* paper_form = new QFormLayout(paper_box);
  paper_ = new QComboBox(paper_box);
  paper_->setObjectName(QStringLiteral("paper"));
  for (QPageSize::PageSizeId id : kPapers) paper_->addItem(QPageSize::name(id), int(id));
  // Added before the selection is made, so that findData finds the current size and does not
  // return -1, which would leave the box with nothing selected.
  if (paper_->findData(int(current.paper.id())) < 0)
    paper_->addItem(current.paper.name(), int(current.paper.id()));
  paper_->setCurrentIndex(paper_->findData(int(current.paper.id())));
  auto* paper_label = new QLabel(tr("Si&ze:"), paper_box);
  paper_label->setBuddy(paper_);
  paper_form->addRow(paper_label, paper_);
  // The two buttons share a parent, so Qt keeps them exclusive without a button group.
  portrait_ = new QRadioButton(tr("&Portrait"), paper_box);
  landscape_ = new QRadioButton(tr("&Landscape"), paper_box);
  (current.orientation == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
  auto* orientation_row = new QHBoxLayout;
  orientation_row->addWidget(portrait_);
  orientation_row->addWidget(landscape_);
  orientation_row->addStretch(1);
  paper_form->addRow(tr("Orientation:"), orientation_row);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* column = new QVBoxLayout(this);
  column->addWidget(printer_box);
  column->addWidget(paper_box);
  column->addWidget(buttons_);
  column->setSizeConstraint(QLayout::SetFixedSize);  // nothing in it gains from more room

  // The current choice; where it names no printer of the system, its default (or PDF).
  int current_index = printers_->count() - 1;
  // An empty current.printer looks up the default printer instead. A name that is not in the list
  // gives -1, and the PDF entry stays selected.
  if (!current.pdf) {
    int wanted = printers_->findData(current.printer.isEmpty() ? default_printer : current.printer);
    if (wanted >= 0) current_index = wanted;
  }
  printers_->setCurrentIndex(current_index);

  connect(printers_, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
  connect(file_name_, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
  connect(browse_, &QPushButton::clicked, this, [this] { BrowseForFile(); });
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The values above were set before the signals were connected, so the first enabled state has to
  // be worked out by an explicit call.
  UpdateControls();
}

bool PrinterSetupDialog::PdfChosen() const {
  return printers_->currentIndex() == printers_->count() - 1;
}

// For a system printer OK is always enabled and the file controls are off. For PDF a name of
// blanks alone counts as empty and keeps OK disabled; whether the path can be written is not
// checked here.
void PrinterSetupDialog::UpdateControls() {
  const bool pdf = PdfChosen();
  file_name_->setEnabled(pdf);
  browse_->setEnabled(pdf);
  // PDF output needs a file to write to.
  buttons_->button(QDialogButtonBox::Ok)
      ->setEnabled(!pdf || !file_name_->text().trimmed().isEmpty());
}

void PrinterSetupDialog::BrowseForFile() {
  QString path = QFileDialog::getSaveFileName(this, tr("PDF File"), file_name_->text(),
                                              tr("PDF Files (*.pdf)"), nullptr,
                                              QFileDialog::DontUseNativeDialog);
  // Cancelling gives an empty path, which must not wipe the name already typed. Setting the text
  // fires textChanged, which refreshes the OK button.
  if (!path.isEmpty()) file_name_->setText(path);
}

// Fills only the field of the chosen destination, so a file name typed before switching to a
// printer is not returned. A default printer comes back by its name, even when the dialog was
// opened with an empty one.
PrinterSetupDialog::Choice PrinterSetupDialog::Chosen() const {
  Choice c;
  c.pdf = PdfChosen();
  if (c.pdf) {
    // Trimmed as in UpdateControls, so the path returned is the one that enabled OK.
    c.pdf_path = file_name_->text().trimmed();
  } else {
    c.printer = printers_->currentData().toString();
  }
  c.paper = QPageSize(QPageSize::PageSizeId(paper_->currentData().toInt()));
  c.orientation = landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
  return c;
}

}  // namespace quillory
