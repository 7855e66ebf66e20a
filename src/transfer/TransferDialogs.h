#pragma once

#include <QDialog>
#include <QString>

#include "exchange/Exchange.h"

class QRadioButton;

namespace quillory {

// What to export and as what: the current letter's entries or all; vCard 3.0 (the default) or
// 4.0, CSV for spreadsheets or CSV with the field names.
class ExportDialog : public QDialog {
  Q_OBJECT
 public:
  // `letter` as RunExportCommand takes it.
  ExportDialog(const QString& letter, int letter_count, int all_count, QWidget* parent);
  bool AllEntries() const;
  ExportOptions Options() const;
  // The chosen format as the settings keep it ("vcard3", "vcard4", "spreadsheet", "csv"), and
  // the choice of a kept one (anything else leaves vCard 3.0).
  QString FormName() const;
  void ChooseForm(const QString& name);

  QRadioButton* LetterEntries = nullptr;  // "Entries under 'M' (7)"
  QRadioButton* EveryEntry = nullptr;     // "All entries (152)"
  QRadioButton* VCardFormat = nullptr;    // vCard 3.0
  QRadioButton* VCard4Format = nullptr;
  QRadioButton* SpreadsheetFormat = nullptr;  // CSV with the entry dialog's headings
  QRadioButton* CsvFormat = nullptr;          // CSV with the field names

 private:
  struct Form {
    QRadioButton* ExportDialog::*button;
    const char* name;
  };
  static const Form kForms[];
};

}  // namespace quillory
