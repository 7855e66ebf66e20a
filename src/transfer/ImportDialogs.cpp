/*
 * Builds the two dialogs an import shows before anything is written: one that sends CSV columns to
 * fields, one that reports what a check found. Neither reads or checks the file. The caller merges
 * the column dialog's Changes() into its options, runs the check and passes the result to the
 * report dialog. That dialog ends with a result code, on which the caller sets an option and
 * checks again, reopens the columns, appends the entries or gives up. Buttons and boxes that do
 * not apply are not created, and their public pointers stay null.
 */
#include "transfer/ImportDialogs.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/EntryRecord.h"

namespace quillory {
namespace {

// Only a count of exactly 1 takes the singular, so zero reads "0 entries".
QString Plural(std::size_t count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// Puts newlines between lines but none at the end; no lines give an empty string, which the report
// dialog takes as nothing to show.
QString Lines(const std::vector<std::string>& lines) {
  QString text;
  for (const std::string& line : lines) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QString::fromStdString(line);
  }
  return text;
}

// The item data of a column's choices: a ColumnChoice field, or the guess.
constexpr int kGuess = 1000;

// Any separator but the semicolon and the tab, the comma included, is named as commas.
QString SeparatorName(char separator) {
  switch (separator) {
    case ';':
      return QStringLiteral("semicolons");
    case '\t':
      return QStringLiteral("tabs");
    default:
      return QStringLiteral("commas");
  }
}

}  // namespace

ImportColumnsDialog::ImportColumnsDialog(const CsvColumns& columns, const QString& file_name,
                                         QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ImportColumnsDialog"));
  setWindowTitle(QStringLiteral("Import Columns"));
  auto* layout = new QVBoxLayout(this);
  // The three texts go in through one arg() call, so a file name that itself contains "%2" is not
  // taken for a placeholder.
  Description = new QLabel(
      QStringLiteral("%1 is %2 text in columns separated by %3. Each column goes into the field "
                     "shown; choose another where that is wrong.")
          .arg(file_name, QString::fromStdString(columns.encoding),
               SeparatorName(columns.separator)),
      this);
  Description->setObjectName(QStringLiteral("Description"));
  Description->setWordWrap(true);
  layout->addWidget(Description);

  Columns = new QTableWidget(static_cast<int>(columns.columns.size()), 3, this);
  Columns->setObjectName(QStringLiteral("Columns"));
  Columns->setHorizontalHeaderLabels(
      {QStringLiteral("Column"), QStringLiteral("First values"), QStringLiteral("Goes into")});
  Columns->verticalHeader()->hide();
  Columns->setSelectionMode(QAbstractItemView::NoSelection);
  Columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (std::size_t c = 0; c < columns.columns.size(); ++c) {
    const CsvColumn& column = columns.columns[c];
    const int row = static_cast<int>(c);
    const QString heading = QString::fromStdString(column.heading);
    Columns->setItem(
        row, 0, new QTableWidgetItem(heading.isEmpty() ? QStringLiteral("(no heading)") : heading));
    QStringList samples;
    for (const std::string& sample : column.samples) samples << QString::fromStdString(sample);
    auto* values = new QTableWidgetItem(samples.join(QStringLiteral("  |  ")));
    values->setToolTip(samples.join(QLatin1Char('\n')));
    Columns->setItem(row, 1, values);

    auto* target = new QComboBox(Columns);
    target->setObjectName(QStringLiteral("Target%1").arg(row));
    target->setAccessibleName(QStringLiteral("Where column %1 goes").arg(heading));
    // The guess comes first and is therefore selected from the start. Its data, kGuess, must
    // differ from every field index and from the ColumnChoice constants, or Changes() would drop a
    // real choice.
    target->addItem(QString::fromStdString(RoleText(column.role)), kGuess);
    // A column guessed as Role::kNone gets no such item, as its first item already stands for
    // that.
    if (column.role.role != Role::kNone) {
      target->addItem(QStringLiteral("not imported"), ColumnChoice::kNoColumn);
    }
    // The item data is the index into kEntryFields, which Changes() hands on as the field.
    for (int f = 0; f < kEntryFieldCount; ++f) {
      target->addItem(QString::fromUtf8(kEntryFields[f].name.data(),
                                        static_cast<int>(kEntryFields[f].name.size())),
                      f);
    }
    target->addItem(QStringLiteral("NOTES1..NOTES3 (a note of any length)"),
                    ColumnChoice::kNotesColumn);
    Columns->setCellWidget(row, 2, target);
    // Row, position in Targets and CSV column number are the same index; Changes() relies on this,
    // so no column may be skipped in the loop.
    Targets.push_back(target);
  }
  // The headings and values at most so wide that "Goes into" stays in view; a long value is
  // cut short with an ellipsis (its tooltip has all of it).
  Columns->resizeColumnsToContents();
  // The caps only narrow: a column 320 wide becomes 200, one of 90 stays. Together they leave
  // roughly 280 of the dialog's 720 pixels to the last column, which matters because the
  // horizontal scroll bar is off.
  Columns->setColumnWidth(0, std::min(Columns->columnWidth(0), 200));
  Columns->setColumnWidth(1, std::min(Columns->columnWidth(1), 240));
  Columns->setTextElideMode(Qt::ElideRight);
  Columns->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Columns->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(Columns, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OkButton = buttons->button(QDialogButtonBox::Ok);
  OkButton->setText(QStringLiteral("Check"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(720, 420);
}

// Compares item data, not texts: if only the second of three columns is set to field 4, the result
// is the single pair {1, 4}. Picking the very field that was guessed still counts as a change.
// Columns left alone are absent, so the caller keeps its earlier choices for them.
std::vector<ColumnChoice> ImportColumnsDialog::Changes() const {
  std::vector<ColumnChoice> changes;
  for (std::size_t c = 0; c < Targets.size(); ++c) {
    const int field = Targets[c]->currentData().toInt();
    if (field != kGuess) changes.push_back({c, field});
  }
  return changes;
}

QString ImportSummaryText(const ImportCheck& check, const QString& file_name) {
  if (check.Ok()) {
    QString text =
        Plural(check.entries.Size(), "entry", "entries") + QStringLiteral(" from ") + file_name;
    for (const std::string& note : ImportNotes(check)) {
      text += QLatin1Char('\n') + QString::fromStdString(note);
    }
    return text;
  }
  // Uses the full fault count, which can be larger than the number of fault lines kept.
  return Plural(check.fault_count, "fault", "faults") + QStringLiteral(" in ") + file_name +
         QStringLiteral("; nothing was imported");
}

ImportReportDialog::ImportReportDialog(const ImportCheck& check, const ImportOptions& options,
                                       bool skip_existing, const QString& file_name, bool csv,
                                       QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ImportReportDialog"));
  setWindowTitle(QStringLiteral("Import"));
  auto* column = new QVBoxLayout(this);
  Summary = new QLabel(ImportSummaryText(check, file_name), this);
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setWordWrap(true);
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(Summary);

  QString details = Lines(check.faults);
  // With 250 faults and 100 lines kept this adds "... and 150 more". The comparison also keeps the
  // unsigned subtraction from wrapping round.
  if (check.fault_count > check.faults.size()) {
    details += QStringLiteral("\n... and %1 more").arg(check.fault_count - check.faults.size());
  }
  for (const ImportReport* report : {&check.compacted, &check.shortened, &check.substituted,
                                     &check.existing, &check.unkept_extras}) {
    QString lines = Lines(report->lines);
    if (report->count > report->lines.size()) {
      lines +=
          QStringLiteral("\n... and %1 more like these").arg(report->count - report->lines.size());
    }
    // The newline goes in only between sections, so the first one does not start with an empty
    // line.
    if (!lines.isEmpty()) details += (details.isEmpty() ? QString() : QStringLiteral("\n")) + lines;
  }
  Details = new QPlainTextEdit(details, this);
  Details->setObjectName(QStringLiteral("Details"));
  Details->setReadOnly(true);
  Details->setLineWrapMode(QPlainTextEdit::NoWrap);
  Details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Details->setVisible(!details.isEmpty());
  column->addWidget(Details, 1);

  // The choices that change what a sound file adds; either one checks the file again.
  if (!check.shape_fault) {
    // Both boxes are made together or not at all: on kRecheck the caller reads both, and only
    // these boxes send that code.
    SkipExistingBox =
        new QCheckBox(QStringLiteral("&Leave out entries the table has already"), this);
    SkipExistingBox->setObjectName(QStringLiteral("SkipExistingBox"));
    SkipExistingBox->setChecked(skip_existing);
    SkipExistingBox->setToolTip(
        QStringLiteral("An entry with the same names (letter case and accents aside) and the "
                       "same street or telephone number as one in the table is not added"));
    KeepExtrasBox = new QCheckBox(
        QStringLiteral("&Keep e-mail addresses, further numbers and other extras in empty notes "
                       "lines"),
        this);
    KeepExtrasBox->setObjectName(QStringLiteral("KeepExtrasBox"));
    KeepExtrasBox->setChecked(options.keep_extras);
    // Connected only after the initial states are set; otherwise setChecked(true) would emit
    // toggled and end the dialog with kRecheck from within the constructor.
    for (QCheckBox* box : {SkipExistingBox, KeepExtrasBox}) {
      column->addWidget(box);
      connect(box, &QCheckBox::toggled, this, [this] { done(kRecheck); });
    }
  }

  auto* buttons = new QDialogButtonBox(this);
  // The button is taken by reference to fill the member pointer, while the code is captured by
  // value because the click comes long after this call has returned. ActionRole buttons emit
  // neither accepted nor rejected, so done(code) alone sets the result.
  auto action = [&](QPushButton*& button, const QString& text, const QString& tip, int code) {
    button = buttons->addButton(text, QDialogButtonBox::ActionRole);
    button->setToolTip(tip);
    connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
  };
  if (csv) {
    action(ColumnsButton, QStringLiteral("C&olumns ..."),
           QStringLiteral("Choose again which column goes into which field"), kColumns);
  }
  // Each offer below disappears once its option is on, so a repeated check does not offer the same
  // remedy again.
  if (!check.shape_fault && check.fault_count > 0) {
    if (!options.substitute && check.foreign > 0) {
      action(SubstituteButton, QStringLiteral("&Substitute Characters"),
             QStringLiteral("Check the file again, putting the nearest character the table can "
                            "hold in place of each one it cannot (Ł as L, Greek and Cyrillic in "
                            "Latin letters)"),
             kSubstitute);
    }
    // Offered only if shortening would mend everything: 5 faults with 5 too long qualify, 5 with 4
    // do not.
    if (check.fault_count == check.too_long && !options.truncate) {
      action(ShortenButton, QStringLiteral("S&horten Texts"),
             QStringLiteral("Check the file again, cutting each text that is too long to its "
                            "field's width"),
             kShorten);
    }
    if (!options.skip_faulty) {
      action(SkipFaultyButton, QStringLiteral("Leave Out &Faulty"),
             QStringLiteral("Check the file again and add every entry without a fault, leaving "
                            "out those listed"),
             kSkipFaulty);
    }
  }
  // The caller appends under this same condition, so a file without faults that adds nothing gets
  // just Close, which rejects.
  if (check.Ok() && check.entries.Size() > 0) {
    OkButton = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
  } else {
    buttons->addButton(QDialogButtonBox::Close)->setDefault(true);
  }
  if (!details.isEmpty()) {
    CopyButton = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    // Reads both widgets at the click and leaves the dialog open.
    connect(CopyButton, &QPushButton::clicked, this, [this] {
      QApplication::clipboard()->setText(Summary->text() + QLatin1Char('\n') +
                                         Details->toPlainText());
    });
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  resize(details.isEmpty() ? QSize(480, 180) : QSize(720, 400));
}

}  // namespace quillory
