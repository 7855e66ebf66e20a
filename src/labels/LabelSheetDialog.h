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
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quillory {

class Dataset;
class SheetDrawing;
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
// the Find result or of the whole table, on the label sheet the user bought: picked from the
// list of products by code or size (its drawing beside it) or one of the user's own, its
// geometry in millimetres (inches for US Letter sheets, or by choice), the text's inset and
// placement, the font, the first label on the first sheet, copies, outlines, a printer of its own
// and that printer's offset. Print Test Sheet prints every label's outline and number, Preview
// shows the pages to scale, Print prints them as one job.
//
// Modal. Its choices come back from the settings (section "Quillory") and are stored there again
// when the labels print; the offset is kept for each printer. A refusal (a first label outside
// the sheet, labels that do not fit on the paper, no entries, a missing printer, a PDF file that
// cannot be written) shows its message and leaves the window open with everything as it was.
class LabelSheetDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Entries { kLetter, kFind, kTable };
  enum class Units { kMm, kInches };

  explicit LabelSheetDialog(SheetSources sources, QWidget* parent = nullptr);
  ~LabelSheetDialog() override;

  // The choices as the controls hold them now.
  Entries EntryChoice() const;
  SheetSettings Sheet() const;
  QFont LabelFont() const { return font_; }
  void SetLabelFont(const QFont& font);
  // Puts a sheet's geometry in the fields (in the units shown).
  void SetGeometry(const SheetGeometry& geometry);
  // Picks the list's entry of a product code or a saved sheet's name; false when there is none.
  bool ChooseSheet(const QString& code_or_name);
  Units DisplayUnits() const;
  void SetDisplayUnits(Units units);
  // The chosen entries' labels with the choices; raises AppError naming an empty selection.
  SheetJob Job() const;
  // The printer of this window, pointed at the chosen destination (raises the printer refusals).
  Printer& ChosenPrinter();

  // Handlers.
  void SearchChanged();
  void SheetChosen();
  void SaveSheetClick();
  void DeleteSheetClick();
  void FontClick();
  void BrowseClick();
  void TestSheetClick();
  void PreviewClick();
  void PrintClick();
  void HelpClick();

  // Components.
  QLineEdit* SheetSearch = nullptr;
  QListWidget* SheetList = nullptr;
  QPushButton* SaveSheetButton = nullptr;
  QPushButton* DeleteSheetButton = nullptr;
  SheetDrawing* Drawing = nullptr;
  QRadioButton* LetterEntries = nullptr;
  QRadioButton* FindEntries = nullptr;
  QRadioButton* AllEntries = nullptr;
  QComboBox* PaperCombo = nullptr;
  QComboBox* UnitsCombo = nullptr;
  QDoubleSpinBox* WidthEdit = nullptr;
  QDoubleSpinBox* HeightEdit = nullptr;
  SpinEdit* AcrossEdit = nullptr;
  SpinEdit* DownEdit = nullptr;
  QDoubleSpinBox* TopEdit = nullptr;
  QDoubleSpinBox* LeftEdit = nullptr;
  QDoubleSpinBox* PitchXEdit = nullptr;
  QDoubleSpinBox* PitchYEdit = nullptr;
  QDoubleSpinBox* InsetEdit = nullptr;
  QComboBox* PlacementCombo = nullptr;
  QDoubleSpinBox* OffsetXEdit = nullptr;
  QDoubleSpinBox* OffsetYEdit = nullptr;
  SpinEdit* FirstColumnEdit = nullptr;
  SpinEdit* FirstRowEdit = nullptr;
  SpinEdit* CopiesEdit = nullptr;
  QCheckBox* OutlinesBox = nullptr;
  QLabel* FontLabel = nullptr;
  QLabel* FontNote = nullptr;
  QPushButton* FontButton = nullptr;
  QComboBox* PrinterCombo = nullptr;
  QLineEdit* PdfFileEdit = nullptr;
  QPushButton* BrowseButton = nullptr;
  QLabel* Summary = nullptr;
  QPushButton* HelpButton = nullptr;
  QPushButton* TestSheetButton = nullptr;
  QPushButton* PreviewButton = nullptr;
  QPushButton* PrintButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // The PDF-file entry of the printer list (after the system's printers).
  static QString PdfChoiceText() { return QStringLiteral("PDF file"); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QGroupBox* CreateChooserBox();
  QGroupBox* CreateEntriesBox();
  QGroupBox* CreateGeometryBox();
  QGroupBox* CreateTextBox();
  QGroupBox* CreateSheetBox();
  QGroupBox* CreateOutputBox();
  void ConnectHandlers();
  void FillSheetList();
  void LoadSettings();
  void SaveSettings() const;
  void LoadOffset();
  void UpdateTexts();
  int EntryCount() const;
  QString OffsetQueue() const;
  // Checks the job against the chosen printer, as printing would, before anything is drawn.
  SheetJob CheckedJob(bool test_sheet = false);
  void PrintJob(const SheetJob& job);

  SheetSources sources_;
  QFont font_;
  QString font_family_;  // as chosen, before any fallback
  Printer printer_;
  Units units_ = Units::kMm;
  double corner_radius_ = 0;  // of the sheet chosen: the fields do not show it
  bool filling_ = false;      // fields being set from a sheet: no texts updated meanwhile
};

// Runs the window modally over the sources.
void RunLabelSheetDialog(const SheetSources& sources, QWidget* parent);

}  // namespace quillory
