#include "transfer/TransferDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "toolkit/Application.h"

namespace quillory {
namespace {

QString Plural(std::size_t count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString Lines(const std::vector<std::string>& lines) {
  QString text;
  for (const std::string& line : lines) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QString::fromStdString(line);
  }
  return text;
}

}  // namespace

QString ImportSummaryText(const ImportCheck& check, const QString& file_name) {
  if (check.Ok()) {
    QString text =
        Plural(check.entries.Size(), "entry", "entries") + QStringLiteral(" from ") + file_name;
    for (const std::string& note : ImportNotes(check)) {
      text += QLatin1Char('\n') + QString::fromStdString(note);
    }
    return text;
  }
  return Plural(check.fault_count, "fault", "faults") + QStringLiteral(" in ") + file_name +
         QStringLiteral("; nothing was imported");
}

ImportReportDialog::ImportReportDialog(const ImportCheck& check, const QString& file_name,
                                       QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ImportReportDialog"));
  setWindowTitle(QStringLiteral("Import"));
  auto* column = new QVBoxLayout(this);
  Summary = new QLabel(ImportSummaryText(check, file_name), this);
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setWordWrap(true);
  column->addWidget(Summary);

  QString details = Lines(check.faults);
  for (const ImportReport* report : {&check.compacted, &check.shortened, &check.substituted,
                                     &check.existing, &check.unkept_extras}) {
    const QString lines = Lines(report->lines);
    if (!lines.isEmpty()) details += (details.isEmpty() ? QString() : QStringLiteral("\n")) + lines;
  }
  if (!check.Ok() && check.fault_count > check.faults.size()) {
    details += QStringLiteral("\n... and %1 more").arg(check.fault_count - check.faults.size());
  }
  Details = new QPlainTextEdit(details, this);
  Details->setObjectName(QStringLiteral("Details"));
  Details->setReadOnly(true);
  Details->setLineWrapMode(QPlainTextEdit::NoWrap);
  Details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Details->setVisible(!details.isEmpty());
  column->addWidget(Details, 1);

  auto* buttons = new QDialogButtonBox(this);
  if (check.Ok()) {
    OkButton = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
  } else {
    if (check.fault_count == check.too_long) {
      ShortenButton =
          buttons->addButton(QStringLiteral("Shorten Texts"), QDialogButtonBox::ActionRole);
      ShortenButton->setToolTip(
          QStringLiteral("Check the file again, cutting each text that is too long to its "
                         "field's width"));
      connect(ShortenButton, &QPushButton::clicked, this, [this] { done(kShorten); });
    }
    buttons->addButton(QDialogButtonBox::Close)->setDefault(true);
  }
  if (!details.isEmpty()) {
    CopyButton = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
    connect(CopyButton, &QPushButton::clicked, this, [this] {
      QApplication::clipboard()->setText(Summary->text() + QLatin1Char('\n') +
                                         Details->toPlainText());
    });
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  resize(details.isEmpty() ? QSize(360, 100) : QSize(640, 360));
}

ExportDialog::ExportDialog(char letter, int letter_count, int all_count, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ExportDialog"));
  setWindowTitle(QStringLiteral("Export"));
  auto* column = new QVBoxLayout(this);

  auto* which = new QGroupBox(QStringLiteral("Entries"), this);
  auto* which_column = new QVBoxLayout(which);
  LetterEntries = new QRadioButton(
      QStringLiteral("Entries under '%1' (%2)").arg(QLatin1Char(letter)).arg(letter_count), which);
  EveryEntry = new QRadioButton(QStringLiteral("All entries (%1)").arg(all_count), which);
  // The letter the user is looking at, unless it has nothing to export.
  (letter_count > 0 ? LetterEntries : EveryEntry)->setChecked(true);
  which_column->addWidget(LetterEntries);
  which_column->addWidget(EveryEntry);
  column->addWidget(which);

  auto* format = new QGroupBox(QStringLiteral("Format"), this);
  auto* format_column = new QVBoxLayout(format);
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

ExportOptions ExportDialog::Options() const {
  ExportOptions options;
  const bool csv = CsvFormat->isChecked() || SpreadsheetFormat->isChecked();
  options.format = csv ? ExchangeFormat::kCsv : ExchangeFormat::kVCard;
  options.vcard_version = VCard4Format->isChecked() ? VCardVersion::k40 : VCardVersion::k30;
  options.for_spreadsheet = SpreadsheetFormat->isChecked();
  return options;
}

}  // namespace quillory
