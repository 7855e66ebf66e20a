/*
 * Puts up real modal message boxes, drives them as a user would, and compares what they showed and
 * answered with the request. Showing a box blocks its caller, so a test first arms a polling timer
 * with WhenBoxShown and only then makes the call. The callback runs inside the box's own event
 * loop, copies what it needs into locals of the test and closes the box. The comparisons then use
 * those copies. The last test puts a function in the box's place and takes it out again before it
 * checks anything.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"

using namespace quillory;

// Lets a MsgButton travel in a QVariant, which the test table's columns and QFETCH need. The macro
// has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(MsgButton)

namespace {

// What a test saw of the box while it was up.
struct Seen {
  // Stays false when the callback never ran, which tells a missing box from one with wrong
  // contents.
  bool shown = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // left to right
  // Empty when the box has no default button.
  QString default_button;
  bool centred = false;
  // Set only by the branch that presses Esc and then clicks Yes.
  bool still_open_after_esc = false;
};

// Runs act on the box as soon as it is up. act must close the box, whatever it checks, or the
// box's exec() would never return; checks happen after ShowMessage returned.
void WhenBoxShown(std::function<void(QMessageBox*)> act) {
  // On the heap because it must outlive this function: it first ticks when an event loop runs,
  // normally that of the box shown afterwards.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No box yet, or one not visible yet: the timer keeps running and looks again 10 ms later.
    if (box == nullptr || !box->isVisible()) return;
    // Stopped before act runs, so that events handled during act cannot bring another tick and a
    // second call.
    timer->stop();
    // Deleted later, not at once, because the timer is still in the middle of emitting timeout.
    timer->deleteLater();
    act(box);
  });
  timer->start();
}

// Has to run while the box is up and before any input that may close it, since it reads positions
// on the screen.
Seen Look(QMessageBox* box) {
  Seen seen;
  seen.shown = true;
  seen.title = box->windowTitle();
  seen.text = box->text();
  seen.icon = box->icon();
  QList<QAbstractButton*> buttons = box->buttons();
  // The order of buttons() need not be the order on the screen, so the buttons are sorted by their
  // global x.
  std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
  });
  for (QAbstractButton* b : buttons) seen.buttons << b->text();
  if (box->defaultButton() != nullptr) seen.default_button = box->defaultButton()->text();
  const QPoint centre = box->frameGeometry().center();
  const QPoint screen_centre = box->screen()->availableGeometry().center();
  // The length is |dx| + |dy|, so being one pixel off both ways passes (1 + 1 = 2) and two by one
  // does not. The slack absorbs the rounding of centres to whole pixels.
  seen.centred = (centre - screen_centre).manhattanLength() <= 2;
  return seen;
}

// Compares the whole label, ampersand included: "No" does not find "&No". Gives null when no
// button matches.
QAbstractButton* ButtonByText(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// The default and the escape button differ, so the answer shows which of the two a key took.
MessageRequest DeleteConfirmation() {
  MessageRequest r;
  r.title = QStringLiteral("Warning");
  r.text = QStringLiteral("Delete the entry?");
  r.icon = MsgIcon::kWarning;
  r.buttons = {MsgButton::kYes, MsgButton::kNo};
  r.default_button = MsgButton::kYes;
  r.escape_button = MsgButton::kNo;
  return r;
}

}  // namespace

class MessageBoxesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitToolkit(); }

  // The strings in "how" must match those the test compares with. Any other string falls to its
  // last branch, Esc and then a click on Yes.
  void realBoxShowsTheRequestAndAnswers_data() {
    QTest::addColumn<QString>("how");  // what the user does
    QTest::addColumn<bool>("has_escape");
    QTest::addColumn<MsgButton>("expected");
    QTest::newRow("Enter takes the default") << "enter" << true << MsgButton::kYes;
    QTest::newRow("Esc takes the escape button") << "esc" << true << MsgButton::kNo;
    QTest::newRow("close box takes the escape button") << "close" << true << MsgButton::kNo;
    QTest::newRow("a click takes its button") << "click No" << true << MsgButton::kNo;
    QTest::newRow("no escape: Esc does nothing")
        << "esc, then click Yes" << false << MsgButton::kYes;
    QTest::newRow("no escape: close box answers no button") << "close" << false << MsgButton::kNone;
  }

  void realBoxShowsTheRequestAndAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, has_escape);
    QFETCH(MsgButton, expected);
    MessageRequest request = DeleteConfirmation();
    if (!has_escape) request.escape_button = MsgButton::kNone;

    Seen seen;
    // seen can be captured by reference because ShowMessage does not return before the box has
    // closed.
    WhenBoxShown([&seen, how](QMessageBox* box) {
      seen = Look(box);
      if (how == QLatin1String("enter")) {
        QTest::keyClick(box, Qt::Key_Return);
      } else if (how == QLatin1String("esc")) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else if (how == QLatin1String("close")) {
        box->close();
      } else if (how == QLatin1String("click No")) {
        QTest::mouseClick(ButtonByText(box, QStringLiteral("&No")), Qt::LeftButton);
      } else {
        QTest::keyClick(box, Qt::Key_Escape);
        // Read between the two inputs, as the click on Yes closes the box.
        seen.still_open_after_esc = box->isVisible();
        ButtonByText(box, QStringLiteral("&Yes"))->click();
      }
      // Ends exec() when the input had no effect, so the test fails on a comparison instead of
      // hanging.
      if (box->isVisible()) box->done(0);  // never leave a box open
    });
    const MsgButton answer = ShowMessage(request);

    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Warning"));
    QCOMPARE(seen.text, QStringLiteral("Delete the entry?"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    QCOMPARE(seen.default_button, QStringLiteral("&Yes"));
    QVERIFY(seen.centred);
    if (how.startsWith(QLatin1String("esc, then"))) QVERIFY(seen.still_open_after_esc);
    QCOMPARE(answer, expected);
  }

  void appMessageIsTitledWithTheApplicationAndClosesWithEsc() {
    Seen seen;
    WhenBoxShown([&seen](QMessageBox* box) {
      seen = Look(box);
      QTest::keyClick(box, Qt::Key_Escape);
      if (box->isVisible()) box->done(0);
    });
    ShowAppMessage(QStringLiteral("Cannot open <b>VESK.DBF</b>"), MsgIcon::kError);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, Application::Instance().Title());
    QCOMPARE(seen.text, QStringLiteral("Cannot open <b>VESK.DBF</b>"));  // plain text, as given
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(seen.centred);
  }

  void okCancelBoxKeepsItsButtonOrder() {
    MessageRequest r;
    r.title = QStringLiteral("Question");
    r.text = QStringLiteral("Go on?");
    r.icon = MsgIcon::kQuestion;
    r.buttons = {MsgButton::kOk, MsgButton::kCancel};
    // Cancel is the second button, so the default cannot pass by merely being the first. The click
    // on OK then gives an answer that is neither the default nor the escape button.
    r.default_button = MsgButton::kCancel;
    r.escape_button = MsgButton::kCancel;
    Seen seen;
    WhenBoxShown([&seen](QMessageBox* box) {
      seen = Look(box);
      ButtonByText(box, QStringLiteral("OK"))->click();
      if (box->isVisible()) box->done(0);
    });
    QCOMPARE(ShowMessage(r), MsgButton::kOk);
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    QCOMPARE(seen.default_button, QStringLiteral("Cancel"));
  }

  void lineBreakPairsShowAsOneBreak() {
    MessageRequest r = DeleteConfirmation();
    // Each "\n\r" pair must come out as a single "\n".
    r.text = QStringLiteral(
        "You are about to delete the following entry : \n\rSmith.  John\n\r"
        "Do you wish to continue?");
    QString shown;
    WhenBoxShown([&shown](QMessageBox* box) {
      shown = box->text();
      box->done(0);
    });
    ShowMessage(r);
    QCOMPARE(shown, QStringLiteral("You are about to delete the following entry : \nSmith.  John\n"
                                   "Do you wish to continue?"));
  }

  // A text with no place to break (a folder path of 100,000 characters), or too long for the
  // screen at all, still gives a box that fits on the screen, with both ends of the text shown.
  void longTextsWrapAndElideWithinTheScreen_data() {
    QTest::addColumn<QString>("text");
    // 6 + 100,000 + 9 = 100,015 characters without a space.
    const QString path =
        QStringLiteral("/home/") + QString(100000, QLatin1Char('d')) + QStringLiteral("/VESK.DBF");
    QTest::newRow("one long word")
        << QStringLiteral("Cannot open table %1: File name too long").arg(path);
    // 20,000 letters hold 2,222 runs of nine with two left over, which gives 22,220 characters of
    // words and a final "ww".
    QTest::newRow("many words") << QString(20000, QLatin1Char('w'))
                                       .replace(QRegularExpression(QStringLiteral("w{9}")),
                                                QStringLiteral("word word "));
  }
  void longTextsWrapAndElideWithinTheScreen() {
    QFETCH(QString, text);
    MessageRequest r;
    r.title = QStringLiteral("Quillory");
    r.text = text;
    r.buttons = {MsgButton::kOk};
    r.escape_button = MsgButton::kOk;
    QRect frame, screen;
    QString shown;
    WhenBoxShown([&](QMessageBox* box) {
      frame = box->frameGeometry();
      screen = box->screen()->availableGeometry();
      // U+200B is a zero-width space, an invisible place to break a line. It is taken out of this
      // copy so that the ends compare with the text as passed.
      shown = box->text().remove(QChar(0x200B));
      box->done(0);
    });
    ShowMessage(r);
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                    .arg(frame.width())
                                                    .arg(frame.height())
                                                    .arg(screen.width())
                                                    .arg(screen.height())));
    // Only the two ends are compared, since the middle may be elided.
    QVERIFY(shown.startsWith(text.left(40)));
    QVERIFY(shown.endsWith(text.right(20)));
  }

  void seamAnswersWithoutAWindow() {
    MessageRequest asked;
    int calls = 0;
    bool box_up = false;
    SetMessageSeam([&](const MessageRequest& r) {
      asked = r;
      ++calls;
      box_up = QApplication::activeModalWidget() != nullptr;
      return MsgButton::kNo;
    });
    const MsgButton answer = ShowMessage(DeleteConfirmation());
    // Removed before the checks, because a failing check returns from the test at once. A seam
    // left behind would refer to locals that no longer exist.
    SetMessageSeam(nullptr);
    QCOMPARE(answer, MsgButton::kNo);
    QCOMPARE(calls, 1);
    QVERIFY(!box_up);
    QCOMPARE(asked.title, QStringLiteral("Warning"));
    QCOMPARE(asked.icon, MsgIcon::kWarning);
    QVERIFY(asked.buttons == (std::vector<MsgButton>{MsgButton::kYes, MsgButton::kNo}));
    QCOMPARE(asked.default_button, MsgButton::kYes);
    QCOMPARE(asked.escape_button, MsgButton::kNo);
  }
};

QTEST_MAIN(MessageBoxesTest)
#include "tst_message_boxes.moc"
