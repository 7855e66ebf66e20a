#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "exchange/CsvColumns.h"
#include "exchange/Exchange.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quillory {

// The columns of a CSV file before it is checked: each column's heading, its first values and
// the field it goes into, as the import guessed from the heading; the user may send any column
// elsewhere or nowhere. OK checks the file with the choices.
class ImportColumnsDialog : public QDialog {
  Q_OBJECT
 public:
  ImportColumnsDialog(const CsvColumns& columns, const QString& file_name, QWidget* parent);
  // The columns whose place the user changed, and where they now go.
  std::vector<ColumnChoice> Changes() const;

  QLabel* Description = nullptr;
  QTableWidget* Columns = nullptr;  // "Column", "First values", "Goes into"
  std::vector<QComboBox*> Targets;  // one per column; the first item is the guess
  QPushButton* OkButton = nullptr;
};

// What a checked import file would add, or every fault found in it, before anything is written.
// For a sound file: "214 entries from contacts.vcf" and what the confirmation counts
// (ImportNotes), what was compacted, shortened, substituted or left out, OK and Cancel; OK
// (Accepted) appends. For a faulty one: how many faults, the first 100 in a list the user can
// select and copy (Copy puts all of it on the clipboard), and Close. Each way through ends the
// dialog with its code, so that the caller checks the file again with that option: "Leave Out
// Faulty" (kSkipFaulty) when entries without faults remain, "Substitute Characters"
// (kSubstitute) when a stand-in would mend a character, "Shorten Texts" (kShorten) when
// every fault is a text too long, "Columns ..." (kColumns) for a CSV file, and either check
// box changed (kRecheck).
class ImportReportDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kShorten = 2;
  static constexpr int kSkipFaulty = 3;
  static constexpr int kSubstitute = 4;
  static constexpr int kRecheck = 5;
  static constexpr int kColumns = 6;
  // `options` and `skip_existing` are those the check ran with.
  ImportReportDialog(const ImportCheck& check, const ImportOptions& options, bool skip_existing,
                     const QString& file_name, bool csv, QWidget* parent);

  QLabel* Summary = nullptr;
  QPlainTextEdit* Details = nullptr;     // the faults and reports; hidden when none
  QCheckBox* SkipExistingBox = nullptr;  // "Leave out entries the table has already"
  QCheckBox* KeepExtrasBox = nullptr;    // "Keep e-mail addresses, ... in empty notes lines"
  QPushButton* OkButton = nullptr;       // a sound file with entries to add only
  QPushButton* CopyButton = nullptr;
  QPushButton* ShortenButton = nullptr;
  QPushButton* SkipFaultyButton = nullptr;
  QPushButton* SubstituteButton = nullptr;
  QPushButton* ColumnsButton = nullptr;  // a CSV file only
};

// The summary of a check, as the dialog shows it: "214 entries from contacts.vcf" and the lines
// of ImportNotes, or "3 faults in contacts.vcf; nothing was imported".
QString ImportSummaryText(const ImportCheck& check, const QString& file_name);

}  // namespace quillory
