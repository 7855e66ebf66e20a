#include "labels/LabelDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QCursor>
#include <QFontDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "data/Dataset.h"
#include "labels/LabelPrint.h"
#include "toolkit/Application.h"
#include "toolkit/ComponentNames.h"
#include "toolkit/Guarded.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Printer.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/TableText.h"
#include "toolkit/WindowPlacement.h"

namespace quillory {

namespace {

QFont DialogFont(int points, bool bold) {
  QFont font = DesignFont(points);
  font.setBold(bold);
  return font;
}

// Black text where the control is enabled; a disabled one keeps the style's greyed colours.
void SetBlack(QWidget* w) {
  QPalette p = w->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::WindowText, Qt::black);
    p.setColor(group, QPalette::Text, Qt::black);
    p.setColor(group, QPalette::ButtonText, Qt::black);
  }
  w->setPalette(p);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h,
                  Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, h);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

// A left-aligned caption grows to the right when the stand-in font is a little wider than the
// design font, rather than losing its last letters.
void FitWidth(QLabel* label) {
  const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
  if (needed > label->width()) label->resize(needed, label->height());
}

QFrame* MakeBevel(QWidget* parent, int x, int y, int w, int h) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);
  frame->setGeometry(x, y, w, h);
  return frame;
}

// The sixteen basic colours the font dialog offers for the text.
struct NamedColor {
  const char* name;
  QRgb rgb;
};
constexpr NamedColor kFontColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

// Qt's font dialog has the underline and strikeout effects but no text colour; add a colour
// choice to its effects box so the dialog offers all three.
QComboBox* AddColorChoice(QFontDialog* dialog) {
  auto* combo = new QComboBox;
  combo->setObjectName(QStringLiteral("FontColor"));
  for (const NamedColor& c : kFontColors) {
    QPixmap swatch(12, 12);
    swatch.fill(QColor::fromRgb(c.rgb));
    combo->addItem(QIcon(swatch), QString::fromLatin1(c.name), QColor::fromRgb(c.rgb));
  }
  for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
    if (box->title().remove(QLatin1Char('&')) == QLatin1String("Effects") && box->layout()) {
      box->layout()->addWidget(new QLabel(QStringLiteral("Color:")));
      box->layout()->addWidget(combo);
      return combo;
    }
  }
  combo->setParent(dialog);  // not shown, but the colour keeps working
  combo->hide();
  return combo;
}

QComboBox* ColorChoice(QFontDialog* dialog) {
  return dialog->findChild<QComboBox*>(QStringLiteral("FontColor"));
}

}  // namespace

LabelDialog::LabelDialog(Dataset& query, QWidget* parent) : QDialog(parent), query_(query) {
  setObjectName(QStringLiteral("LabelDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The program ends with its main window; an open label dialog does not keep it running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Print Label"));
  setModal(false);
  setSizeGripEnabled(false);
  setFont(DialogFont(8, false));
  // An outer size of 445 x 290 with a 4-pixel frame and a 19-pixel caption leaves this client area.
  resize(437, 263);
  CreateComponents();
  ConnectHandlers();
}

LabelDialog::~LabelDialog() = default;

SpinEdit* LabelDialog::MakeSpinEdit(QWidget* parent, const SettingBounds& bounds, int x, int y,
                                    int width) {
  auto* spin = new SpinEdit(parent);
  spin->setRange(bounds.minimum, bounds.maximum);
  spin->setSingleStep(bounds.step);
  spin->setValue(bounds.initial);
  spin->setGeometry(x, y, width, 22);
  return spin;
}

void LabelDialog::CreateComponents() {
  CreatePreview();
  CreateLabelOptions();
  CreateLabelProperties();
  CreateSpinEdits();
  CreateButtons();
  // Tab order: within the window GroupBox3, GroupBox2, RichEdit1, OK, Cancel; within
  // GroupBox3 Row, Column, the two radio buttons (single first), the combo box.
  const QList<QWidget*> chain = {SpinEdit8, SpinEdit7, RadioButton2, RadioButton1, ComboBox1,
                                 SpinEdit1, SpinEdit2, SpinEdit3,    SpinEdit4,    SpinEdit5,
                                 SpinEdit6, RichEdit1, BitBtn1,      BitBtn2};
  for (int i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);
  CreateFontChoice();
}

void LabelDialog::CreatePreview() {
  Label10 = MakeLabel(this, QStringLiteral("Preview Label"), 8, 0, 81, 13);
  Label10->setFont(DialogFont(8, true));
  SetBlack(Label10);
  FitWidth(Label10);

  RichEdit1 = new QTextEdit(this);
  RichEdit1->setGeometry(0, 16, 233, 121);
  RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
  RichEdit1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RichEdit1->setAcceptRichText(true);
  RichEdit1->setTabChangesFocus(true);
  // The popup opens only from RichEdit1MouseUp; no menu of its own, none on the menu key.
  RichEdit1->setContextMenuPolicy(Qt::NoContextMenu);
  RichEdit1->document()->setDocumentMargin(2);
  ApplyPreviewFont(DialogFont(10, true), Qt::black);
  RichEdit1->viewport()->installEventFilter(this);
  Label10->setBuddy(RichEdit1);
  NameComponents({{Label10, "Label10"}, {RichEdit1, "RichEdit1"}});
}

// The sheet's kind and the choice between a full page and a single label.
void LabelDialog::CreateLabelOptions() {
  GroupBox3 = new QGroupBox(QStringLiteral("Label Options"), this);
  GroupBox3->setGeometry(0, 144, 233, 113);
  GroupBox3->setFont(DialogFont(8, true));
  SetBlack(GroupBox3);

  ComboBox1 = new QComboBox(GroupBox3);
  ComboBox1->setEditable(true);
  ComboBox1->addItems(
      {QStringLiteral("Avery Standard 30cm x 10cm"), QStringLiteral("Custom Label")});
  ComboBox1->setCurrentIndex(0);
  ComboBox1->setGeometry(8, 12, 209, 21);
  ComboBox1->setFont(DialogFont(8, false));

  RadioButton1 = new QRadioButton(QStringLiteral("Full Page of Same Label"), GroupBox3);
  RadioButton1->setGeometry(8, 40, 201, 17);
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(QStringLiteral("Single Label at :-"), GroupBox3);
  RadioButton2->setGeometry(8, 64, 209, 17);
  NameComponents({{GroupBox3, "GroupBox3"},
                  {ComboBox1, "ComboBox1"},
                  {RadioButton1, "RadioButton1"},
                  {RadioButton2, "RadioButton2"}});
}

// The sheet's geometry: its group box, the two bevels its spin edits sit in, the units' note.
void LabelDialog::CreateLabelProperties() {
  GroupBox2 = new QGroupBox(QStringLiteral(" Label Properties "), this);
  GroupBox2->setGeometry(240, 0, 193, 225);
  GroupBox2->setFont(DialogFont(8, true));
  Bevel1 = MakeBevel(GroupBox2, 8, 16, 177, 137);
  Bevel2 = MakeBevel(GroupBox2, 8, 160, 177, 57);
  Label5 = MakeLabel(GroupBox2, QStringLiteral("Measurements in mm"), 50, 128, 99, 13);
  Label5->setFont(DialogFont(8, false));
  FitWidth(Label5);
  NameComponents(
      {{GroupBox2, "GroupBox2"}, {Bevel1, "Bevel1"}, {Bevel2, "Bevel2"}, {Label5, "Label5"}});
}

namespace {

// One of the eight spin edits with its caption, in its group box's coordinates.
struct SpinPlace {
  SpinEdit* LabelDialog::*spin;
  const char* spin_name;
  QLabel* LabelDialog::*label;
  const char* label_name;
  const char* caption;
  const SettingBounds& bounds;
  bool in_options;   // in GroupBox3 (the single label's place), else in GroupBox2
  QRect label_rect;  // a right-aligned caption ends where its box does
  Qt::Alignment align;
  QPoint spin_at;
  int spin_width;
};

const Qt::Alignment kLeft = Qt::AlignLeft;
const Qt::Alignment kRight = Qt::AlignRight;

// clang-format off
const SpinPlace kSpinPlaces[] = {
    // spin edit, its name, caption, its name, text, bounds, group, caption box, alignment,
    // spin edit's top-left corner and width
    {&LabelDialog::SpinEdit7, "SpinEdit7", &LabelDialog::Label8, "Label8", "Column",
     kColumnBounds, true, {8, 86, 42, 13}, kLeft, {56, 83}, 49},
    {&LabelDialog::SpinEdit8, "SpinEdit8", &LabelDialog::Label9, "Label9", "Row",
     kRowBounds, true, {120, 86, 26, 13}, kLeft, {152, 83}, 49},
    {&LabelDialog::SpinEdit1, "SpinEdit1", &LabelDialog::Label1, "Label1", "Label Height",
     kLabelHeightBounds, false, {24, 32, 95, 13}, kRight, {128, 28}, 49},
    {&LabelDialog::SpinEdit2, "SpinEdit2", &LabelDialog::Label2, "Label2", "Label Width",
     kLabelWidthBounds, false, {24, 56, 95, 13}, kRight, {128, 52}, 49},
    {&LabelDialog::SpinEdit3, "SpinEdit3", &LabelDialog::Label3, "Label3", "Number Across",
     kNumberAcrossBounds, false, {24, 80, 95, 13}, kRight, {128, 76}, 49},
    {&LabelDialog::SpinEdit4, "SpinEdit4", &LabelDialog::Label4, "Label4", "Number Down",
     kNumberDownBounds, false, {24, 104, 95, 13}, kRight, {128, 100}, 49},
    {&LabelDialog::SpinEdit5, "SpinEdit5", &LabelDialog::Label6, "Label6", "Vertical Spacing",
     kVerticalSpacingBounds, false, {24, 168, 105, 13}, kRight, {136, 164}, 41},
    {&LabelDialog::SpinEdit6, "SpinEdit6", &LabelDialog::Label7, "Label7", "Horizontal Spacing",
     kHorizontalSpacingBounds, false, {16, 192, 113, 13}, kRight, {136, 188}, 41},
};
// clang-format on

}  // namespace

void LabelDialog::CreateSpinEdits() {
  for (const SpinPlace& place : kSpinPlaces) {
    QWidget* box = place.in_options ? static_cast<QWidget*>(GroupBox3) : GroupBox2;
    const QRect& r = place.label_rect;
    QLabel* label = MakeLabel(box, QString::fromLatin1(place.caption), r.x(), r.y(), r.width(),
                              r.height(), place.align);
    if (place.align == kLeft) FitWidth(label);
    SpinEdit* spin =
        MakeSpinEdit(box, place.bounds, place.spin_at.x(), place.spin_at.y(), place.spin_width);
    NameComponents({{label, place.label_name}, {spin, place.spin_name}});
    // A screen reader names each spin edit by its label, not by the group around it.
    label->setBuddy(spin);
    this->*place.label = label;
    this->*place.spin = spin;
  }
  // The single label's place counts only once a single label is chosen.
  for (QWidget* w : std::initializer_list<QWidget*>{Label8, Label9, SpinEdit7, SpinEdit8})
    w->setEnabled(false);
}

void LabelDialog::CreateButtons() {
  BitBtn1 =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  BitBtn1->setGeometry(248, 232, 75, 25);
  BitBtn1->setDefault(true);
  BitBtn1->setAutoDefault(false);
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                            QStringLiteral("Cancel"), this);
  BitBtn2->setGeometry(352, 232, 75, 25);
  BitBtn2->setAutoDefault(false);
  NameComponents({{BitBtn1, "BitBtn1"}, {BitBtn2, "BitBtn2"}});
}

// The preview's right-button menu and the font dialog it opens.
void LabelDialog::CreateFontChoice() {
  FontDialog1 = new QFontDialog(this);
  FontDialog1->setOption(QFontDialog::DontUseNativeDialog);
  AddColorChoice(FontDialog1);
  font_dialog_font_ = DialogFont(8, false);
  font_dialog_color_ = palette().color(QPalette::WindowText);

  PopupMenu1 = new QMenu(this);
  TextProperties1 = PopupMenu1->addAction(QStringLiteral("Text Properties"));
  PopupMenu1->setDefaultAction(TextProperties1);
  PopupMenu1->addSeparator();  // N1
  Cut1 = PopupMenu1->addAction(QStringLiteral("Cut"));
  Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
  Paste1 = PopupMenu1->addAction(QStringLiteral("Paste"));
  SelectAll1 = PopupMenu1->addAction(QStringLiteral("Select All"));
  PopupMenu1->addSeparator();  // N2
  Fonts1 = PopupMenu1->addAction(QStringLiteral("Fonts ..."));
  PopupMenu1->addSeparator();  // N3
  // Qt hides a separator at the end of a menu unless told otherwise.
  PopupMenu1->setSeparatorsCollapsible(false);
  NameComponents({{FontDialog1, "FontDialog1"},
                  {PopupMenu1, "PopupMenu1"},
                  {TextProperties1, "TextProperties1"},
                  {Cut1, "Cut1"},
                  {Copy1, "Copy1"},
                  {Paste1, "Paste1"},
                  {SelectAll1, "SelectAll1"},
                  {Fonts1, "Fonts1"}});
}

void LabelDialog::ConnectHandlers() {
  connect(RadioButton1, &QRadioButton::clicked, this, guarded([this] { RadioButton1Click(); }));
  connect(RadioButton2, &QRadioButton::clicked, this, guarded([this] { RadioButton2Click(); }));
  connect(Cut1, &QAction::triggered, this, guarded([this] { Cut1Click(); }));
  connect(Copy1, &QAction::triggered, this, guarded([this] { Copy1Click(); }));
  connect(Paste1, &QAction::triggered, this, guarded([this] { Paste1Click(); }));
  connect(SelectAll1, &QAction::triggered, this, guarded([this] { SelectAll1Click(); }));
  connect(Fonts1, &QAction::triggered, this, guarded([this] { Fonts1Click(); }));
  connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
  connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }));
}

void LabelDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;  // the preview is filled once, from the entry current at first showing
  shown_ = true;
  CentreOnScreen(this);
  RunGuarded([this] { FormShow(); });
}

bool LabelDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RichEdit1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    RunGuarded([&] { RichEdit1MouseUp(button); });
  }
  return QDialog::eventFilter(watched, event);
}

void LabelDialog::FormShow() {
  RichEdit1->clear();
  RichEdit1->document()->setModified(false);
  auto field = [this](const char* name) {
    return FromTableText(query_.FieldByName(name).AsString(), &query_);
  };
  const QString name2 = field("NAME2");
  const QString name1 = field("NAME1");
  QStringList lines = {name2 + QLatin1Char(' ') + name1};
  for (const char* name : {"STREET", "AREA", "TOWN", "POSTCODE"}) lines << field(name);
  // Each added line ends with a line break, so the caret waits on an empty last line (which is
  // not printed).
  RichEdit1->setPlainText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  RichEdit1->document()->setModified(false);
}

void LabelDialog::RadioButton1Click() {
  if (!RadioButton1->isChecked()) return;
  RadioButton2->setChecked(false);
  Label8->setEnabled(false);
  Label9->setEnabled(false);
  SpinEdit7->setEnabled(false);
  SpinEdit8->setEnabled(false);
}

void LabelDialog::RadioButton2Click() {
  if (!RadioButton2->isChecked()) return;
  RadioButton1->setChecked(false);
  Label8->setEnabled(true);
  Label9->setEnabled(true);
  SpinEdit7->setEnabled(true);
  SpinEdit8->setEnabled(true);
}

void LabelDialog::RichEdit1MouseUp(Qt::MouseButton button) {
  // The system's cursor position at this moment, not the event's coordinates.
  if (button == Qt::RightButton) PopupMenu1->popup(QCursor::pos());
}

void LabelDialog::Cut1Click() { RichEdit1->cut(); }
void LabelDialog::Copy1Click() { RichEdit1->copy(); }
void LabelDialog::Paste1Click() { RichEdit1->paste(); }
void LabelDialog::SelectAll1Click() { RichEdit1->selectAll(); }

void LabelDialog::Fonts1Click() {
  // The dialog opens with the font last confirmed in it, not with the preview's.
  // The dialog lists installed families only; show a substituted design font as the family that
  // stands in for it, or the dialog would fall back to its first entry.
  QFont shown = font_dialog_font_;
  shown.setFamily(QFontInfo(shown).family());
  FontDialog1->setCurrentFont(shown);
  QComboBox* colors = ColorChoice(FontDialog1);
  if (colors != nullptr) {
    int index = colors->findData(font_dialog_color_);
    colors->setCurrentIndex(index >= 0 ? index : 0);
  }
  if (FontDialog1->exec() != QDialog::Accepted) return;
  font_dialog_font_ = FontDialog1->selectedFont();
  if (colors != nullptr) font_dialog_color_ = colors->currentData().value<QColor>();
  ApplyPreviewFont(font_dialog_font_, font_dialog_color_);
}

void LabelDialog::ApplyPreviewFont(const QFont& font, const QColor& color) {
  RichEdit1->setFont(font);
  QPalette p = RichEdit1->palette();
  p.setColor(QPalette::Text, color);
  RichEdit1->setPalette(p);
  // Pasted rich text may carry fonts of its own; the preview has one font for all of its text.
  QTextCharFormat format;
  format.setFont(font, QTextCharFormat::FontPropertiesAll);
  format.setForeground(color);
  QTextCursor cursor(RichEdit1->document());
  cursor.select(QTextCursor::Document);
  cursor.mergeCharFormat(format);
  RichEdit1->setCurrentCharFormat(format);
}

QColor LabelDialog::PreviewColor() const { return RichEdit1->palette().color(QPalette::Text); }

void LabelDialog::BitBtn1Click() {
  PrintLabels();
  close();  // not reached when printing failed: the dialog stays open with its state
}

void LabelDialog::BitBtn2Click() { close(); }

QStringList LabelDialog::PreviewLines() const {
  QTextDocument* document = RichEdit1->document();
  document->documentLayout()->documentSize();  // lays out the whole text, also below the view
  QStringList lines;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    const QTextLayout* layout = block.layout();
    const int count = layout != nullptr ? layout->lineCount() : 0;
    if (count == 0) {  // not laid out: the paragraph as one line
      lines << text;
      continue;
    }
    for (int i = 0; i < count; ++i) {
      const QTextLine line = layout->lineAt(i);
      QString part = text.mid(line.textStart(), line.textLength());
      // A line break inside a paragraph (Shift+Enter) ends its line; it is no character to print.
      if (part.endsWith(QChar::LineSeparator)) part.chop(1);
      lines << part;
    }
  }
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

LabelSettings LabelDialog::Settings() const {
  LabelSettings s;
  s.height = SpinEdit1->value();
  s.width = SpinEdit2->value();
  s.across = SpinEdit3->value();
  s.down = SpinEdit4->value();
  s.vertical_spacing = SpinEdit5->value();
  s.horizontal_spacing = SpinEdit6->value();
  s.column = SpinEdit7->value();
  s.row = SpinEdit8->value();
  return ClampToBounds(s);
}

void LabelDialog::PrintLabels() {
  const bool single = RadioButton2->isChecked();
  MessageRequest confirm;
  confirm.title = QStringLiteral("Confirm");
  confirm.icon = MsgIcon::kQuestion;
  confirm.buttons = {MsgButton::kOk, MsgButton::kCancel};
  confirm.default_button = MsgButton::kOk;
  confirm.escape_button = MsgButton::kCancel;
  // Before the answer only Column and Row are read, and nothing touches the printer.
  confirm.text =
      single ? QString::fromStdString(SingleLabelMessage(SpinEdit7->value(), SpinEdit8->value()))
             : QString::fromLatin1(kFullPageMessage);
  if (ShowMessage(confirm) != MsgButton::kOk) return;
  PrintLabelPage(Printer::Instance(), single ? LabelMode::kSingleLabel : LabelMode::kFullPage,
                 Settings(), PreviewLines(), RichEdit1->font(), PreviewColor());
}

}  // namespace quillory
