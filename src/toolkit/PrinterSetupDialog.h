#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillory {

// Print Setup: chooses where later jobs print (a printer of the system, or a PDF file) and on what
// paper. It chooses and never prints: no copies, no page range, and its confirm button is OK.
// Cancel, Esc and the close box leave the choice as it was.
class PrinterSetupDialog : public QDialog {
  Q_OBJECT
 public:
  struct Choice {
    bool pdf = false;
    QString printer;   // a system printer; empty: the system's default printer
    QString pdf_path;  // with pdf
    QPageSize paper{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
  };

  // printers: the system's printers; default_printer: the one the system prints to by default.
  PrinterSetupDialog(const Choice& current, const QStringList& printers,
                     const QString& default_printer, QWidget* parent = nullptr);

  Choice Chosen() const;

  QComboBox* Printers() const { return printers_; }
  QLineEdit* FileName() const { return file_name_; }
  QComboBox* Paper() const { return paper_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

 private:
  bool PdfChosen() const;
  void UpdateControls();
  void BrowseForFile();

  QComboBox* printers_ = nullptr;
  QLineEdit* file_name_ = nullptr;
  QPushButton* browse_ = nullptr;
  QComboBox* paper_ = nullptr;
  QRadioButton* portrait_ = nullptr;
  QRadioButton* landscape_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace quillory
