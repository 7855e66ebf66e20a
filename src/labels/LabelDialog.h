#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QStringList>

#include "labels/LabelLayout.h"

class QComboBox;
class QFontDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace quillory {

class Dataset;
class SpinEdit;

// The "Print Label" window: a five-line label text built from the current entry of the main
// window's query, editable in a preview, the sheet's geometry in eight spin edits, and a choice
// between one label at a column and row or a full page of the same label. OK prints what the
// preview shows (PrintLabels) and closes.
//
// Modeless and short-lived: each Print command makes a new one, which reads the query once when
// first shown and deletes itself when closed. All of its state lives in its controls.
class LabelDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LabelDialog(Dataset& query, QWidget* parent = nullptr);
  ~LabelDialog() override;

  // Handlers, named as the rest of the program knows them.
  void FormShow();
  void RadioButton1Click();
  void RadioButton2Click();
  void RichEdit1MouseUp(Qt::MouseButton button);
  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void SelectAll1Click();
  void Fonts1Click();
  void BitBtn1Click();
  void BitBtn2Click();

  // Confirms, then prints one page on the application's printer.
  void PrintLabels();

  // The preview's lines as it shows them: a wrapped paragraph gives one line per visual line, and
  // an empty last line (after the final line break) is not counted.
  QStringList PreviewLines() const;
  // The eight settings as the spin edits hold them now, each within its bounds.
  LabelSettings Settings() const;
  // The colour of the preview's (and so the printed) text.
  QColor PreviewColor() const;

  // Components, named as the rest of the program knows them.
  QLabel* Label10 = nullptr;             // "Preview Label"
  QTextEdit* RichEdit1 = nullptr;        // the preview: the label text as it will print
  QGroupBox* GroupBox3 = nullptr;        // "Label Options"
  QComboBox* ComboBox1 = nullptr;        // the label sheet's kind (shown only)
  QRadioButton* RadioButton1 = nullptr;  // a full page of the same label
  QRadioButton* RadioButton2 = nullptr;  // a single label at a column and row
  QLabel* Label8 = nullptr;              // "Column"
  SpinEdit* SpinEdit7 = nullptr;         // column of a single label
  QLabel* Label9 = nullptr;              // "Row"
  SpinEdit* SpinEdit8 = nullptr;         // row of a single label
  QGroupBox* GroupBox2 = nullptr;        // " Label Properties ": the sheet's geometry
  QFrame* Bevel1 = nullptr;              // around the size and count spin edits
  QLabel* Label1 = nullptr;              // "Label Height"
  SpinEdit* SpinEdit1 = nullptr;         // label height, layout units
  QLabel* Label2 = nullptr;              // "Label Width"
  SpinEdit* SpinEdit2 = nullptr;         // label width, layout units
  QLabel* Label3 = nullptr;              // "Number Across"
  SpinEdit* SpinEdit3 = nullptr;         // labels across the sheet
  QLabel* Label4 = nullptr;              // "Number Down"
  SpinEdit* SpinEdit4 = nullptr;         // labels down the sheet
  QLabel* Label5 = nullptr;              // "Measurements in mm"
  QFrame* Bevel2 = nullptr;              // around the spacing spin edits
  QLabel* Label6 = nullptr;              // "Vertical Spacing"
  SpinEdit* SpinEdit5 = nullptr;         // vertical spacing between labels
  QLabel* Label7 = nullptr;              // "Horizontal Spacing"
  SpinEdit* SpinEdit6 = nullptr;         // horizontal spacing between labels
  QPushButton* BitBtn1 = nullptr;        // OK: prints, then closes
  QPushButton* BitBtn2 = nullptr;        // Cancel
  QFontDialog* FontDialog1 = nullptr;    // the preview's font and colour
  QMenu* PopupMenu1 = nullptr;           // the preview's right-button menu
  QAction* TextProperties1 = nullptr;    // its default item, a title
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* Fonts1 = nullptr;  // opens FontDialog1

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The steps of creation, in order.
  void CreateComponents();
  void CreatePreview();
  void CreateLabelOptions();
  void CreateLabelProperties();
  void CreateSpinEdits();
  void CreateButtons();
  void CreateFontChoice();
  void ConnectHandlers();
  SpinEdit* MakeSpinEdit(QWidget* parent, const SettingBounds& bounds, int x, int y, int width);
  void ApplyPreviewFont(const QFont& font, const QColor& color);

  Dataset& query_;
  bool shown_ = false;
  // FontDialog1's own font: the one last confirmed there, not the preview's.
  QFont font_dialog_font_;
  QColor font_dialog_color_;
};

}  // namespace quillory
