// The Print Label window: the preview text from the current entry, the controls and their states,
// the popup menu and the font dialog, and what OK sends to the printer (on a recording canvas).
#include <QComboBox>
#include <QCursor>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "RecordingCanvas.h"
#include "data/Dataset.h"
#include "labels/LabelDialog.h"
#include "support/TestPrinters.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Printer.h"
#include "toolkit/SpinEdit.h"

using namespace quillory;
using quillory::testing::RecordingCanvas;

namespace {

// Rows 0 and 1 of the test table. Row 0 has neither a Christian name nor an area, to show how gaps
// come out; row 1 carries single-byte code page text. The street literal is split after \xdf
// because a hex escape takes every hex digit that follows, and the "e" would be read as part of
// it.
const std::vector<quillory::testing::TestEntry> kEntries = {
    {"Abbot & Sons", "", "1 High Street", "", "Leeds", "LS1 1AA"},
    {"M\xfcller", "Anna",
     "Hauptstra\xdf"
     "e 5",
     "Mitte", "Berlin", "10115"},
};

// Runs `act` on the first modal dialog that appears after the call, from the event loop.
void WhenModal(std::function<void(QWidget*)> act) {
  // Call this before the action that opens the dialog: a modal dialog runs its own event loop
  // inside that action, and this timer fires from there. The timer is on the heap because it has
  // to outlive this function.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before `act` runs, so that events handled inside `act` cannot start it a second
      // time. The deletion is deferred because the timer is still emitting the signal that called
      // this lambda.
      timer->stop();
      timer->deleteLater();
      act(modal);
    }
  });
  timer->start();
}

// Replaces the whole content by keystrokes, as a user would, so the widget's own input handling
// runs; setValue would bypass it. An empty text leaves the edit blank. The focus stays on the
// widget, so a test can then move it away to check what leaving does.
void Type(QWidget* w, const QString& text) {
  w->setFocus();
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_Backspace);
  if (!text.isEmpty()) QTest::keyClicks(w, text);
}

}  // namespace

// Qt Test calls initTestCase once, and init and cleanup around each test function and each of its
// data rows. The tables and queries are therefore shared by all tests, while the canvas calls, the
// recorded boxes, the answer and the query's position start afresh.
class LabelDialogTest : public QObject {
  Q_OBJECT
 private:
  std::string folder_, empty_folder_;
  std::unique_ptr<Query> query_, empty_query_;
  RecordingCanvas canvas_{300, 100};
  // Message requests in the order they were made: when a test presses OK, the confirmation is
  // boxes_[0] and an error from the printer boxes_[1].
  std::vector<MessageRequest> boxes_;
  // The reply to boxes titled "Confirm"; init sets it back to OK, so a test that declines must set
  // it before pressing the button.
  MsgButton answer_ = MsgButton::kOk;
  QString private_queue_;  // the default printer beside the test, or empty for none

  // A dialog over the query, shown (off screen) and active, as the Print command leaves it.
  LabelDialog* Open(Query& query) {
    // No owner is kept here: the dialog deletes itself when closed, and cleanup deletes those a
    // test leaves open. A test that closes its dialog holds it in a QPointer, since a plain
    // pointer would dangle.
    auto* dialog = new LabelDialog(query);
    dialog->show();
    dialog->activateWindow();
    [[maybe_unused]] bool active = QTest::qWaitForWindowActive(dialog);
    return dialog;
  }
  // Delete-on-close only posts a deferred deletion, so it is delivered here by hand. The pointer
  // is taken by reference and turns null with the deletion; isNull is asked first so that a
  // deleted dialog is not dereferenced.
  static bool Closed(QPointer<LabelDialog>& dialog) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dialog.isNull() || !dialog->isVisible();
  }

 private slots:
  void initTestCase() {
    // Kept for the printer choice test, whose data function runs after this one and takes its
    // expected error from it.
    private_queue_ = quillory::testing::ChooseTestPrinters();
    InitToolkit();
    folder_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder_, kEntries);
    empty_folder_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(empty_folder_, {});
    // Pairs of pointers, because the loop assigns to the members and a unique_ptr cannot be copied
    // into the list. The second query runs over a table without rows, which gives the dialog no
    // current record.
    for (auto [q, f] : {std::pair{&query_, &folder_}, std::pair{&empty_query_, &empty_folder_}}) {
      *q = std::make_unique<Query>("Query1");
      (*q)->SetDatabaseName(*f);
      (*q)->AddSql("select * from vesk");
      (*q)->Open();
    }
  }
  void init() {
    canvas_.calls.clear();
    boxes_.clear();
    answer_ = MsgButton::kOk;
    // Boxes are recorded and answered at once, so a test can press OK and go straight on to its
    // checks. Any box not titled "Confirm", such as a printer error, gets OK whatever answer_
    // holds.
    SetMessageSeam([this](const MessageRequest& r) {
      boxes_.push_back(r);
      return r.title == QLatin1String("Confirm") ? answer_ : MsgButton::kOk;
    });
    Printer::Instance().SetCanvas(&canvas_);
    // The tests share this query and some move it, so each begins at the first entry again.
    query_->MoveTo(0);
  }
  void cleanup() {
    SetMessageSeam(nullptr);
    // A failed check returns from its test at once and may leave a job begun; it is aborted while
    // the recording canvas is still attached.
    if (Printer::Instance().Printing()) Printer::Instance().Abort();
    Printer::Instance().SetCanvas(nullptr);
    // The dialogs are gathered first and deleted afterwards. The QPointers turn null if one
    // deletion takes another dialog with it, and deleting null does nothing.
    QList<QPointer<LabelDialog>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<LabelDialog*>(w)) open << d;
    for (const QPointer<LabelDialog>& d : open) delete d.data();
  }

  void previewHoldsFiveLinesOfTheCurrentEntry_data() {
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("lines");
    // The first line is Christian name, blank, surname, so an empty Christian name leaves the
    // blank in front. The empty area keeps its place as an empty line.
    QTest::newRow("empty Christian names and area")
        << false << 0 << QStringList{" Abbot & Sons", "1 High Street", "", "Leeds", "LS1 1AA"};
    QTest::newRow("code page text")
        << false << 1
        << QStringList{QString::fromUtf8("Anna M\u00fcller"),
                       QString::fromUtf8("Hauptstra\u00dfe 5"), "Mitte", "Berlin", "10115"};
    // Without a record both names are empty and the joining blank alone remains on the first line;
    // the other four lines are empty.
    QTest::newRow("a letter without entries") << true << 0 << QStringList{" ", "", "", "", ""};
  }
  void previewHoldsFiveLinesOfTheCurrentEntry() {
    QFETCH(bool, empty);
    QFETCH(int, row);
    QFETCH(QStringList, lines);
    Query& query = empty ? *empty_query_ : *query_;
    if (!empty) query.MoveTo(row);
    LabelDialog* dialog = Open(query);
    QCOMPARE(dialog->PreviewLines(), lines);
    // Each line was added with its line break; the empty line after the last is not printed.
    QCOMPARE(dialog->RichEdit1->toPlainText(), lines.join('\n') + '\n');
    // Filling in the entry must not count as an edit by the user.
    QVERIFY(!dialog->RichEdit1->document()->isModified());
    QCOMPARE(boxes_.size(), size_t(0));  // nothing reported, also without a current record
  }

  void anOpenDialogKeepsItsEntry() {
    LabelDialog* first = Open(*query_);
    // Both dialogs are given the same query. Moving it between the two openings shows that the
    // first took its text when it opened and does not follow the query.
    query_->MoveTo(1);
    LabelDialog* second = Open(*query_);
    QCOMPARE(first->PreviewLines().first(), QStringLiteral(" Abbot & Sons"));
    QCOMPARE(second->PreviewLines().first(), QString::fromUtf8("Anna M\u00fcller"));
    QVERIFY(first->isVisible() && second->isVisible());
  }

  void opensWithTheDesignedValuesAndStates() {
    LabelDialog* d = Open(*query_);
    QCOMPARE(d->windowTitle(), QStringLiteral("Print Label"));
    QVERIFY(!d->isModal());
    QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!d->testAttribute(Qt::WA_QuitOnClose));  // the main window's closing ends the program
    // As the printing tests show, SpinEdit1 and SpinEdit2 are the label's height and width,
    // SpinEdit3 and SpinEdit4 the labels across and down, SpinEdit6 the horizontal spacing,
    // SpinEdit7 the column and SpinEdit8 the row. The last two start disabled because full page
    // mode is preselected.
    struct {
      SpinEdit* spin;
      int min, max, step, value;
      bool enabled;
    } const spins[] = {
        {d->SpinEdit1, 10, 1000, 10, 100, true}, {d->SpinEdit2, 10, 1000, 10, 300, true},
        {d->SpinEdit3, 1, 6, 1, 2, true},        {d->SpinEdit4, 1, 20, 1, 7, true},
        {d->SpinEdit5, 0, 99, 1, 0, true},       {d->SpinEdit6, 0, 99, 1, 2, true},
        {d->SpinEdit7, 1, 99, 1, 1, false},      {d->SpinEdit8, 1, 99, 1, 1, false},
    };
    for (const auto& s : spins) {
      QCOMPARE(s.spin->minimum(), s.min);
      QCOMPARE(s.spin->maximum(), s.max);
      QCOMPARE(s.spin->singleStep(), s.step);
      QCOMPARE(s.spin->value(), s.value);
      QCOMPARE(s.spin->isEnabled(), s.enabled);
    }
    QVERIFY(d->RadioButton1->isChecked() && !d->RadioButton2->isChecked());
    QVERIFY(!d->Label8->isEnabled() && !d->Label9->isEnabled());
    QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("Avery Standard 30cm x 10cm"));
    QCOMPARE(d->RichEdit1->font().pointSize(), 10);
    QVERIFY(d->RichEdit1->font().bold());
    QVERIFY(d->BitBtn1->isDefault());
    // Tab order: the options group (row and column first), the properties group, the preview,
    // OK, Cancel.
    const QList<QWidget*> order = {d->SpinEdit8, d->SpinEdit7, d->RadioButton2, d->RadioButton1,
                                   d->ComboBox1, d->SpinEdit1, d->SpinEdit2,    d->SpinEdit3,
                                   d->SpinEdit4, d->SpinEdit5, d->SpinEdit6,    d->RichEdit1,
                                   d->BitBtn1,   d->BitBtn2};
    // The focus chain is a ring that also holds labels, group boxes and the inner edits of the
    // spin boxes; widgets not in `order` are passed over. The walk ends once all are found or the
    // ring is back at its start, so a missing widget gives a failed comparison and not an endless
    // loop.
    QList<QWidget*> chain;
    for (QWidget* w = order.first(); chain.size() < order.size(); w = w->nextInFocusChain()) {
      if (order.contains(w) && !chain.contains(w)) chain << w;
      if (w->nextInFocusChain() == order.first()) break;
    }
    QCOMPARE(chain, order);
  }

  void modeSwitchesEnableColumnAndRowAndKeepTheirValues() {
    LabelDialog* d = Open(*query_);
    QTest::mouseClick(d->RadioButton2, Qt::LeftButton);
    QVERIFY(d->RadioButton2->isChecked() && !d->RadioButton1->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(d->Label8), static_cast<QWidget*>(d->Label9),
                       static_cast<QWidget*>(d->SpinEdit7), static_cast<QWidget*>(d->SpinEdit8)})
      QVERIFY(w->isEnabled());
    d->SpinEdit7->setValue(4);
    d->SpinEdit8->setValue(9);
    QTest::mouseClick(d->RadioButton1, Qt::LeftButton);
    QVERIFY(d->RadioButton1->isChecked() && !d->RadioButton2->isChecked());
    QVERIFY(!d->Label8->isEnabled() && !d->SpinEdit7->isEnabled() && !d->SpinEdit8->isEnabled());
    // Going back to full page disables column and row but must not reset them.
    QCOMPARE(d->SpinEdit7->value(), 4);
    QCOMPARE(d->SpinEdit8->value(), 9);

    // Disabled, Column and Row are drawn greyed as every disabled control is, not black.
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    // Were the palette's disabled colour itself black, the comparisons below could not tell greyed
    // from normal text.
    QVERIFY(grey != QColor(Qt::black));
    QCOMPARE(d->Label8->palette().color(QPalette::Disabled, QPalette::WindowText), grey);
    QCOMPARE(d->SpinEdit7->palette().color(QPalette::Disabled, QPalette::Text),
             QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    QTest::mouseClick(d->RadioButton2, Qt::LeftButton);
    QCOMPARE(d->Label8->palette().color(d->Label8->foregroundRole()), QColor(Qt::black));
  }

  void typedValuesSettleWhenTheEditIsLeft_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("settled");
    QTest::newRow("above the maximum") << "1500" << 1000;
    // More than a 32-bit int can hold, so it must end at the maximum and neither wrap around nor
    // count as no number.
    QTest::newRow("far above") << "99999999999" << 1000;
    QTest::newRow("below the minimum") << "5" << 10;
    QTest::newRow("negative") << "-20" << 10;
    // The step of 10 applies to the arrows; a typed value within the bounds is not rounded to it.
    QTest::newRow("off the step") << "255" << 255;
    QTest::newRow("no number") << "abc" << 10;
    QTest::newRow("empty") << "" << 10;
  }
  void typedValuesSettleWhenTheEditIsLeft() {
    QFETCH(QString, typed);
    QFETCH(int, settled);
    LabelDialog* d = Open(*query_);
    Type(d->SpinEdit1, typed);
    QCOMPARE(d->SpinEdit1->value(), settled);  // read while still typing, as OK by mnemonic would
    d->SpinEdit2->setFocus();
    QCOMPARE(d->SpinEdit1->text(), QString::number(settled));
    // The qualified call goes past SpinEdit's own value() to the number QSpinBox stores, which
    // must have settled too and not just the displayed text.
    QCOMPARE(d->SpinEdit1->QSpinBox::value(), settled);
    QTest::keyClick(d->SpinEdit1, Qt::Key_Up);  // steps from the settled value, within bounds
    // From 255 one step up gives 265, from the minimum 10 it gives 20, and at 1000 the value stays
    // where it is.
    QCOMPARE(d->SpinEdit1->value(), std::min(settled + 10, 1000));
  }

  void fifteenHundredPrintsAsOneThousand_data() {
    QTest::addColumn<bool>("enter");
    QTest::newRow("OK clicked with the mouse") << false;
    QTest::newRow("Enter in the spin edit") << true;
  }
  void fifteenHundredPrintsAsOneThousand() {
    QFETCH(bool, enter);
    QPointer<LabelDialog> d = Open(*query_);
    // One label across and two down, so the two tops differ by exactly one row.
    d->SpinEdit3->setValue(1);
    d->SpinEdit4->setValue(2);
    Type(d->SpinEdit1, "1500");
    if (enter) {
      QTest::keyClick(d->SpinEdit1, Qt::Key_Return);
    } else {
      QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    }
    QCOMPARE(boxes_.size(), size_t(1));
    std::vector<int> tops;
    for (const auto& c : canvas_.Texts())
      if (c.text == QLatin1String(" Abbot & Sons")) tops.push_back(c.y);
    // This line occurs once per label, so its y values are the label tops. 1500 settles at 1000
    // and a row takes 4 x 1000 + 40 = 4040 units; an unsettled 1500 would put the second label at
    // 6040.
    QCOMPARE(tops, (std::vector<int>{0, 4 * 1000 + 40}));
    QVERIFY(Closed(d));
  }

  void labelStockChangesNothing() {
    std::vector<RecordingCanvas::Call> runs[2];
    for (int run = 0; run < 2; ++run) {
      // Each run must record its own calls only: run 0 leaves the label stock alone, run 1 picks
      // another and then types over it.
      canvas_.calls.clear();
      LabelDialog* d = Open(*query_);
      if (run == 1) {
        d->ComboBox1->setCurrentIndex(1);
        QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("Custom Label"));
        Type(d->ComboBox1, "Anything 5cm x 2cm");
      }
      QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
      runs[run] = canvas_.calls;
    }
    // Equal sizes keep the index below valid in both runs, and the check after it rules out two
    // empty recordings that would agree trivially.
    QCOMPARE(runs[0].size(), runs[1].size());
    QVERIFY(!runs[0].empty());
    for (size_t i = 0; i < runs[0].size(); ++i) {
      QCOMPARE(runs[1][i].op, runs[0][i].op);
      QCOMPARE(runs[1][i].text, runs[0][i].text);
      QCOMPARE(runs[1][i].x, runs[0][i].x);
      QCOMPARE(runs[1][i].y, runs[0][i].y);
    }
  }

  void popupOpensOnTheRightButtonAtTheCursor() {
    LabelDialog* d = Open(*query_);
    QStringList captions;
    for (QAction* a : d->PopupMenu1->actions()) captions << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(captions.join('|'),
             QStringLiteral("Text Properties|-|Cut|Copy|Paste|Select All|-|Fonts ...|-"));
    QCOMPARE(d->PopupMenu1->defaultAction(), d->TextProperties1);
    // The separator at the end is shown, not collapsed away.
    QVERIFY(!d->PopupMenu1->actionGeometry(d->PopupMenu1->actions().last()).isEmpty());

    // A place away from the clicks at (5,5), so that the menu's position shows which of the two it
    // follows.
    const QPoint cursor(321, 234);
    QCursor::setPos(cursor);
    QWidget* view = d->RichEdit1->viewport();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton}) {
      QTest::mouseClick(view, b, {}, QPoint(5, 5));
      QVERIFY(!d->PopupMenu1->isVisible());
    }
    // The keyboard's menu key (a context-menu event) opens nothing.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &key);
    // Asks for any popup, so the text edit's built-in context menu would be caught as well as
    // PopupMenu1.
    QVERIFY(QApplication::activePopupWidget() == nullptr);

    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(d->PopupMenu1->isVisible());
    QCOMPARE(QCursor::pos(), cursor);
    QCOMPARE(d->PopupMenu1->pos(), cursor);  // the cursor's place, not the click's
    const QString before = d->RichEdit1->toPlainText();
    d->PopupMenu1->hide();
    d->TextProperties1->trigger();  // does nothing
    QCOMPARE(d->RichEdit1->toPlainText(), before);
  }

  void popupEditsThePreview() {
    LabelDialog* d = Open(*query_);
    d->SelectAll1->trigger();
    // Sizes are compared, not texts: selectedText gives U+2029 where toPlainText gives a newline,
    // one character for one.
    QCOMPARE(d->RichEdit1->textCursor().selectedText().size(), d->RichEdit1->toPlainText().size());
    d->Cut1->trigger();
    QCOMPARE(d->RichEdit1->toPlainText(), QString());
    d->Paste1->trigger();
    d->Paste1->trigger();
    // The cut text ends with a line break, so the second paste starts on a line of its own: 5 + 5
    // = 10 lines.
    QCOMPARE(d->PreviewLines().size(), 10);
  }

  void fontDialogRemembersItsOwnFontAndCancelChangesNothing() {
    LabelDialog* d = Open(*query_);
    QFont first_shown;
    // Set up before the trigger below, which returns only when the font dialog is closed; the
    // locals captured by reference are therefore still alive when this runs.
    WhenModal([&](QWidget* modal) {
      auto* fd = qobject_cast<QFontDialog*>(modal);
      QVERIFY(fd);
      first_shown = fd->currentFont();
      QFont f(QStringLiteral("Liberation Serif"), 14);
      f.setBold(true);
      f.setUnderline(true);
      fd->setCurrentFont(f);
      auto* colors = fd->findChild<QComboBox*>(QStringLiteral("FontColor"));
      if (colors) colors->setCurrentIndex(colors->findText(QStringLiteral("Navy")));
      fd->accept();
    });
    d->Fonts1->trigger();
    QCOMPARE(first_shown.pointSize(), 8);  // its own font, not the preview's 10 points bold
    QVERIFY(!first_shown.bold() && !first_shown.italic());
    // QFontInfo gives the family the system really uses for the design font, which may differ from
    // the one asked for.
    QCOMPARE(first_shown.family(), QFontInfo(DesignFont()).family());
    const QFont chosen = d->RichEdit1->font();
    QCOMPARE(chosen.family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(chosen.pointSize(), 14);
    QVERIFY(chosen.bold() && chosen.underline());
    QCOMPARE(d->PreviewColor(), QColor(0x00, 0x00, 0x80));
    // All of the text takes the font, whatever formatting it carried.
    for (QTextBlock b = d->RichEdit1->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        QCOMPARE(it.fragment().charFormat().font().family(), QStringLiteral("Liberation Serif"));

    QFont second_shown;
    WhenModal([&](QWidget* modal) {
      auto* fd = qobject_cast<QFontDialog*>(modal);
      second_shown = fd->currentFont();
      // A different font is set before the dialog is rejected, so that a cancel that still applied
      // it would show.
      fd->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 20));
      fd->reject();
    });
    d->Fonts1->trigger();
    QCOMPARE(second_shown.family(), QStringLiteral("Liberation Serif"));  // the last confirmed
    QCOMPARE(d->RichEdit1->font(), chosen);

    // Every printed line uses that font.
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    int fonts = 0;
    for (const auto& c : canvas_.calls) {
      if (c.op != QLatin1String("font")) continue;
      ++fonts;
      QCOMPARE(c.font, chosen);
      QCOMPARE(c.color, QColor(0x00, 0x00, 0x80));
    }
    // The default sheet has 2 x 7 = 14 labels and the font is set once for each, not for each of
    // their five lines.
    QCOMPARE(fonts, 14);
  }

  void declinedConfirmationBeginsNoJob_data() {
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("message");
    QTest::newRow("full page") << false << "Printing Full Page of Same Label";
    QTest::newRow("single label") << true << "Printing Single Label at Column 2, Row 3";
  }
  void declinedConfirmationBeginsNoJob() {
    QFETCH(bool, single);
    QFETCH(QString, message);
    QPointer<LabelDialog> d = Open(*query_);
    if (single) {
      QTest::mouseClick(d->RadioButton2, Qt::LeftButton);
      d->SpinEdit7->setValue(2);
      d->SpinEdit8->setValue(3);
    }
    answer_ = MsgButton::kCancel;
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    QCOMPARE(boxes_.size(), size_t(1));
    const MessageRequest& box = boxes_[0];
    QCOMPARE(box.title, QStringLiteral("Confirm"));
    QCOMPARE(box.text, message);
    QCOMPARE(box.icon, MsgIcon::kQuestion);
    QVERIFY((box.buttons == std::vector<MsgButton>{MsgButton::kOk, MsgButton::kCancel}));
    QCOMPARE(box.default_button, MsgButton::kOk);
    QCOMPARE(box.escape_button, MsgButton::kCancel);
    // Not even the font was set, though a confirmed job sets it before it begins.
    QCOMPARE(canvas_.Ops(), QString());  // the printer was not touched
    QVERIFY(Closed(d));
  }

  void confirmedSingleLabelPrintsTheEditedText() {
    QPointer<LabelDialog> d = Open(*query_);
    QTest::mouseClick(d->RadioButton2, Qt::LeftButton);
    d->SpinEdit7->setValue(2);
    d->SpinEdit8->setValue(3);
    d->RichEdit1->setPlainText("Edited\nlabel");
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    // One letter per canvas call: the font, the job's beginning with its title as call 1, two text
    // lines, the end. A single label has one font call.
    QCOMPARE(canvas_.Ops(), QStringLiteral("fbhthte"));  // font before the job
    QCOMPARE(canvas_.calls[1].text, QStringLiteral("Label Printer"));
    const auto texts = canvas_.Texts();
    QCOMPARE(texts[0].text, QStringLiteral("Edited"));
    // Column 2 starts one pitch to the right, 4 x 300 + 2 = 1202; row 3 starts two pitches down, 2
    // x (4 x 100 + 40) = 880.
    QCOMPARE(QPoint(texts[0].x, texts[0].y), QPoint(1202, 880));
    QCOMPARE(QPoint(texts[1].x, texts[1].y), QPoint(1202, 980));
    QVERIFY(Closed(d));
  }

  void previewLinesAreTheLinesItShows() {
    LabelDialog* d = Open(*query_);
    const QString long_line =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor";
    d->RichEdit1->setPlainText(long_line + "\nshort");
    const QStringList lines = d->PreviewLines();
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('|')));  // the long line wraps
    // Joined without a separator, the wrapped pieces give the paragraph back, so the blank at a
    // wrap stays with its line. That is why the width check below trims each line first.
    QCOMPARE(lines.mid(0, lines.size() - 1).join(QString()), long_line);
    QCOMPARE(lines.last(), QStringLiteral("short"));
    const QFontMetrics fm(d->RichEdit1->font());
    for (const QString& l : lines)
      QVERIFY(fm.horizontalAdvance(l.trimmed()) <= d->RichEdit1->viewport()->width());

    // Lines below the visible part still count; a line break inside a paragraph ends a line.
    QStringList many;
    for (int i = 1; i <= 12; ++i) many << QStringLiteral("line %1").arg(i);
    d->RichEdit1->setPlainText(many.join('\n'));
    QCOMPARE(d->PreviewLines(), many);
    d->RichEdit1->setPlainText(QStringLiteral("one") + QChar(QChar::LineSeparator) + "two\n");
    // A line separator divides lines as a paragraph break does, while the final newline adds no
    // empty line.
    QCOMPARE(d->PreviewLines(), (QStringList{"one", "two"}));
    d->RichEdit1->clear();
    // A cleared preview has no lines at all, not one empty line.
    QCOMPARE(d->PreviewLines(), QStringList());
    // Inside the preview Enter starts a new line instead of pressing OK.
    d->RichEdit1->setFocus();
    QTest::keyClicks(d->RichEdit1, "a");
    QTest::keyClick(d->RichEdit1, Qt::Key_Return);
    QTest::keyClicks(d->RichEdit1, "b");
    QCOMPARE(d->PreviewLines(), (QStringList{"a", "b"}));
    QVERIFY(boxes_.empty() && d->isVisible());
  }

  void cancelAndTheCloseBoxPrintNothing() {
    QPointer<LabelDialog> a = Open(*query_);
    QTest::mouseClick(a->BitBtn2, Qt::LeftButton);
    QVERIFY(Closed(a));
    QPointer<LabelDialog> b = Open(*query_);
    QTest::keyClick(b->SpinEdit1, Qt::Key_Escape);
    QVERIFY(Closed(b));
    QPointer<LabelDialog> c = Open(*query_);
    c->close();
    QVERIFY(Closed(c));
    // The lists are cleared only in init, so these two checks cover all three ways of closing: the
    // Cancel button, Escape pressed in a spin edit, and the window's close.
    QVERIFY(boxes_.empty());
    QVERIFY(canvas_.calls.empty());
  }

  // A printer that cannot be used shows its error and leaves the dialog as it was. The empty
  // choice is the system's default printer: with no printer at all that is the no-default error;
  // beside the private queue the label prints there and the dialog closes.
  void printerChoiceShowsTheErrorOrPrints_data() {
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("error");
    QTest::newRow("a queue that does not exist") << "quillory-no-such-queue"
                                                 << "Printer selected is not valid";
    // An empty error text marks the case in which printing is expected to succeed.
    QTest::newRow("the default printer")
        << "" << (private_queue_.isEmpty() ? "There is no default printer currently selected" : "");
  }
  void printerChoiceShowsTheErrorOrPrints() {
    QFETCH(QString, queue);
    QFETCH(QString, error);
    Printer& printer = Printer::Instance();
    // With the recording canvas detached, the job goes to the printer selected on the next line.
    printer.SetCanvas(nullptr);
    printer.SelectSystemPrinter(queue);
    QPointer<LabelDialog> d = Open(*query_);
    QTest::mouseClick(d->RadioButton2, Qt::LeftButton);
    d->SpinEdit8->setValue(5);
    d->RichEdit1->setPlainText("Kept text");
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    QVERIFY(!printer.Printing());
    if (error.isEmpty()) {
      QCOMPARE(boxes_.size(), size_t(1));  // the confirmation only
      QVERIFY(Closed(d));
    } else {
      // The confirmation comes first and the error second, since the printer is used only after
      // the user has agreed.
      QCOMPARE(boxes_.size(), size_t(2));
      QCOMPARE(boxes_[1].text, error);
      QCOMPARE(boxes_[1].icon, MsgIcon::kError);
      QVERIFY(!Closed(d));
      QVERIFY(d->RadioButton2->isChecked());
      QCOMPARE(d->SpinEdit8->value(), 5);
      QCOMPARE(d->RichEdit1->toPlainText(), QStringLiteral("Kept text"));
    }
    // The Printer instance outlives the test, so the queue chosen above must not stay selected for
    // the tests that follow.
    printer.SelectPdfFile(QString());
  }
};

QTEST_MAIN(LabelDialogTest)
#include "tst_label_dialog.moc"
