#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "labels/SheetPrint.h"
#include "toolkit/HelpTopics.h"
#include "toolkit/Printer.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillory {

class Dataset;
class SpinEdit;

// The help topic of the window and of its menu item.
inline constexpr int kLabelSheetHelpTopic = TopicNumber(HelpTopic::kLabelSheets);

// Where the "Print Labels" window takes its entries from, as the main window offers them.
struct SheetSources {
  Dataset* letter_query = nullptr;  // the entries under the current letter (Query1)
  QString letter;                   // that letter ("M"); empty when the list shows no letter
  Dataset* table = nullptr;         // every entry of the table (Table1)
  // The Find window's result while it is open: the record numbers it lists, or nothing while its
  // search is still running. Not set when the Find window is closed.
  std::function<std::optional<std::vector<std::uint32_t>>()> find_records;
};

// The "Print Labels" window: a sheet of labels, one for each entry under the current letter, of
// the Find result or of the whole table. The label geometry is the Print Label dialog's (the same
// spin edits, in the same layout units of 1/300 inch), with the font, the first label on the
// first sheet, copies of each label, outlines for a test on plain paper, and a printer of its
// own. Preview shows the pages to scale; Print prints them as one job.
//
// Modal. The geometry, font, first label and printer come back from the settings (section
// "Quillory") and are stored there again when the labels print. A refusal (a first label outside
// the sheet, labels that do not fit on the paper, no entries, a missing printer, a PDF file that
// cannot be written) shows its message and leaves the window open with everything as it was.
class LabelSheetDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Entries { kLetter, kFind, kTable };

  explicit LabelSheetDialog(SheetSources sources, QWidget* parent = nullptr);
  ~LabelSheetDialog() override;

  // The choices as the controls hold them now.
  Entries EntryChoice() const;
  SheetSettings Sheet() const;
  QFont LabelFont() const { return font_; }
  void SetLabelFont(const QFont& font);
  // The chosen entries' labels with the choices; raises AppError naming an empty selection.
  SheetJob Job() const;
  // The printer of this window, pointed at the chosen destination (raises the printer refusals).
  Printer& ChosenPrinter();

  // Handlers.
  void FontClick();
  void BrowseClick();
  void PreviewClick();
  void PrintClick();
  void HelpClick();

  // Components.
  QRadioButton* LetterEntries = nullptr;
  QRadioButton* FindEntries = nullptr;
  QRadioButton* AllEntries = nullptr;
  SpinEdit* HeightEdit = nullptr;
  SpinEdit* WidthEdit = nullptr;
  SpinEdit* AcrossEdit = nullptr;
  SpinEdit* DownEdit = nullptr;
  SpinEdit* VSpacingEdit = nullptr;
  SpinEdit* HSpacingEdit = nullptr;
  QLabel* SizeNote = nullptr;
  SpinEdit* FirstColumnEdit = nullptr;
  SpinEdit* FirstRowEdit = nullptr;
  SpinEdit* CopiesEdit = nullptr;
  QCheckBox* OutlinesBox = nullptr;
  QLabel* FontLabel = nullptr;
  QPushButton* FontButton = nullptr;
  QComboBox* PrinterCombo = nullptr;
  QLineEdit* PdfFileEdit = nullptr;
  QPushButton* BrowseButton = nullptr;
  QLabel* Summary = nullptr;
  QPushButton* HelpButton = nullptr;
  QPushButton* PreviewButton = nullptr;
  QPushButton* PrintButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // The PDF-file entry of the printer list (after the system's printers).
  static QString PdfChoiceText() { return QStringLiteral("PDF file"); }

 private:
  QGroupBox* CreateEntriesBox();
  QGroupBox* CreateGeometryBox();
  QGroupBox* CreateSheetBox();
  QGroupBox* CreateOutputBox();
  void ConnectHandlers();
  void LoadSettings();
  void SaveSettings() const;
  void UpdateTexts();
  int EntryCount() const;
  // Checks the job against the chosen printer, as printing would, before anything is drawn.
  SheetJob CheckedJob();
  void PrintJob(const SheetJob& job);

  SheetSources sources_;
  QFont font_;
  Printer printer_;
};

// Runs the window modally over the sources.
void RunLabelSheetDialog(const SheetSources& sources, QWidget* parent);

}  // namespace quillory
