/*
 * Builds the export dialog and turns its checked radio buttons into ExportOptions or a short
 * format name. The constructor leaves one button checked in each of its two groups, so there is a
 * choice to read even if the user touches nothing. FormName and ChooseForm walk the same table in
 * opposite directions, while Options tests the buttons itself, so a new format has to be added in
 * both places.
 */
#include "transfer/TransferDialogs.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "toolkit/Application.h"

namespace quillory {

// Member pointers, not button addresses, so one static table serves each dialog instance. A
// changed string no longer matches a name kept earlier, and ChooseForm then does nothing.
const ExportDialog::Form ExportDialog::kForms[] = {
    {&ExportDialog::VCardFormat, "vcard3"},
    {&ExportDialog::VCard4Format, "vcard4"},
    {&ExportDialog::SpreadsheetFormat, "spreadsheet"},
    {&ExportDialog::CsvFormat, "csv"}};

ExportDialog::ExportDialog(const QString& letter, int letter_count, int all_count, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ExportDialog"));
  setWindowTitle(QStringLiteral("Export"));
  auto* column = new QVBoxLayout(this);

  // Radio buttons exclude each other within one parent, so the two group boxes keep the choice of
  // entries independent of the choice of format.
  auto* which = new QGroupBox(QStringLiteral("Entries"), this);
  auto* which_column = new QVBoxLayout(which);
  const QString shown = letter.isEmpty() ? QStringLiteral("Entries in the list")
                                         : QStringLiteral("Entries under '%1'").arg(letter);
  // With letter "M" and a count of 7 this reads "Entries under 'M' (7)".
  LetterEntries = new QRadioButton(QStringLiteral("%1 (%2)").arg(shown).arg(letter_count), which);
  EveryEntry = new QRadioButton(QStringLiteral("All entries (%1)").arg(all_count), which);
  // The letter the user is looking at, unless it has nothing to export.
  (letter_count > 0 ? LetterEntries : EveryEntry)->setChecked(true);
  which_column->addWidget(LetterEntries);
  which_column->addWidget(EveryEntry);
  column->addWidget(which);

  auto* format = new QGroupBox(QStringLiteral("Format"), this);
  auto* format_column = new QVBoxLayout(format);
  // The parent `format` puts each button in the same exclusive set.
  auto add = [&](const QString& object_name, const QString& text, const QString& tip) {
    auto* button = new QRadioButton(text, format);
    button->setObjectName(object_name);
    button->setToolTip(tip);
    format_column->addWidget(button);
    return button;
  };
  VCardFormat = add(QStringLiteral("VCardFormat"),
                    QStringLiteral("vCard 3.0 (.vcf), for phones, mail and contact programs"),
                    QStringLiteral("The version that phones, mail programs and contact "
                                   "managers read best"));
  VCard4Format = add(QStringLiteral("VCard4Format"), QStringLiteral("vCard 4.0 (.vcf)"),
                     QStringLiteral("The newer version, for programs that ask for it"));
  SpreadsheetFormat =
      add(QStringLiteral("SpreadsheetFormat"), QStringLiteral("CSV (.csv), for spreadsheets"),
          QStringLiteral("UTF-8 with a byte order mark, so that spreadsheet "
                         "programs show every character right; the headings "
                         "as this program names the fields"));
  CsvFormat = add(QStringLiteral("CsvFormat"),
                  QStringLiteral("CSV (.csv) with field names, for quillory-table and scripts"),
                  QStringLiteral("The headings NAME1, NAME2, ... as the table names its fields"));
  VCardFormat->setChecked(true);
  column->addWidget(format);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

bool ExportDialog::AllEntries() const { return EveryEntry->isChecked(); }

// vcard_version is filled for CSV too: SpreadsheetFormat gives kCsv, k30 and for_spreadsheet true,
// and VCard4Format gives kVCard, k40 and false.
ExportOptions ExportDialog::Options() const {
  ExportOptions options;
  const bool csv = CsvFormat->isChecked() || SpreadsheetFormat->isChecked();
  options.format = csv ? ExchangeFormat::kCsv : ExchangeFormat::kVCard;
  options.vcard_version = VCard4Format->isChecked() ? VCardVersion::k40 : VCardVersion::k30;
  options.for_spreadsheet = SpreadsheetFormat->isChecked();
  return options;
}

QString ExportDialog::FormName() const {
  for (const Form& form : kForms) {
    if ((this->*form.button)->isChecked()) return QLatin1String(form.name);
  }
  return {};
}

// The match is exact, case included. Checking a button unchecks the one checked before it.
void ExportDialog::ChooseForm(const QString& name) {
  for (const Form& form : kForms) {
    if (name == QLatin1String(form.name)) (this->*form.button)->setChecked(true);
  }
}

}  // namespace quillory
