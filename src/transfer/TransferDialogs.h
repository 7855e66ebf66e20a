#pragma once

#include <QDialog>
#include <QString>

#include "exchange/Exchange.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillory {

// What a checked import file would add, or every fault found in it, before anything is written.
// For a sound file: "214 entries from contacts.vcf", the texts that were shortened (if any), OK
// and Cancel; OK (Accepted) appends. For a faulty one: how many faults, the first 100 in a list
// the user can select and copy (Copy puts all of it on the clipboard), and Close. When every
// fault is a text too long for its field, "Shorten Texts" ends the dialog with kShorten, so
// that the caller checks again with shortening.
class ImportReportDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kShorten = 2;
  ImportReportDialog(const ImportCheck& check, const QString& file_name, QWidget* parent);

  QLabel* Summary = nullptr;
  QPlainTextEdit* Details = nullptr;  // the faults or the shortened texts; hidden when none
  QPushButton* OkButton = nullptr;    // a sound file only
  QPushButton* CopyButton = nullptr;
  QPushButton* ShortenButton = nullptr;  // only when shortening would mend every fault
};

// The summary line of a check, as the dialog shows it: "214 entries from contacts.vcf",
// "3 faults in contacts.vcf; nothing was imported".
QString ImportSummaryText(const ImportCheck& check, const QString& file_name);

// What to export and as what: the current letter's entries or all; vCard 3.0 (the default) or
// 4.0, CSV for spreadsheets or CSV with the field names.
class ExportDialog : public QDialog {
  Q_OBJECT
 public:
  ExportDialog(char letter, int letter_count, int all_count, QWidget* parent);
  bool AllEntries() const;
  ExportOptions Options() const;

  QRadioButton* LetterEntries = nullptr;  // "Entries under 'M' (7)"
  QRadioButton* EveryEntry = nullptr;     // "All entries (152)"
  QRadioButton* VCardFormat = nullptr;    // vCard 3.0
  QRadioButton* VCard4Format = nullptr;
  QRadioButton* SpreadsheetFormat = nullptr;  // CSV with the entry dialog's headings
  QRadioButton* CsvFormat = nullptr;          // CSV with the field names
};

}  // namespace quillory
