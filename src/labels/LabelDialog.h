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

  // Components.
  QLabel* Label10 = nullptr;
  QTextEdit* RichEdit1 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QLabel* Label8 = nullptr;
  SpinEdit* SpinEdit7 = nullptr;
  QLabel* Label9 = nullptr;
  SpinEdit* SpinEdit8 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* Label1 = nullptr;
  SpinEdit* SpinEdit1 = nullptr;
  QLabel* Label2 = nullptr;
  SpinEdit* SpinEdit2 = nullptr;
  QLabel* Label3 = nullptr;
  SpinEdit* SpinEdit3 = nullptr;
  QLabel* Label4 = nullptr;
  SpinEdit* SpinEdit4 = nullptr;
  QLabel* Label5 = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* Label6 = nullptr;
  SpinEdit* SpinEdit5 = nullptr;
  QLabel* Label7 = nullptr;
  SpinEdit* SpinEdit6 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QFontDialog* FontDialog1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* TextProperties1 = nullptr;
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* Fonts1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();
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
