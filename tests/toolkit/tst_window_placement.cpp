// Where windows go and where the keyboard goes when a dialog closes: back to the window that
// opened it, unless another window has taken the keyboard meanwhile; and a frame is slid inside
// the work area. (Placement on a real window manager and work area: tests/app/
// window_manager_test.sh.)
#include <QApplication>
#include <QDialog>
#include <QtTest>

#include "toolkit/Application.h"
#include "toolkit/WindowPlacement.h"

using namespace quillory;

class WindowPlacementTest : public QObject {
  Q_OBJECT

  static bool Activate(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }

 private slots:
  void initTestCase() { InitToolkit(); }

  // The dialog closes while it has the keyboard: it goes back to the window that opened it, which
  // need not be its parent. It closes while another window has it: that window keeps it.
  void FocusGoesBackOnlyToTheOpenerAndOnlyWhenNoOtherWindowTookIt() {
    QWidget opener;
    opener.setWindowTitle(QStringLiteral("opener"));
    opener.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opener));
    QVERIFY(Activate(opener));
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(Activate(opener));

    QDialog dialog(&opener);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(Activate(dialog));
    dialog.hide();
    QTRY_COMPARE(QApplication::activeWindow(), &opener);

    dialog.show();
    QVERIFY(Activate(dialog));
    QVERIFY(Activate(other));  // the user went on in another window
    dialog.hide();
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), &other);

    // Opened from the other window though it belongs to the first (as a message box of the
    // main window that the Find window asks for): the keyboard goes back where it was.
    QVERIFY(Activate(other));
    dialog.show();
    QVERIFY(Activate(dialog));
    dialog.hide();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), &other);
  }

  // A frame is moved, never resized, to lie inside the area; one larger than the area keeps the
  // area's top-left corner.
  void KeptInsideSlidesTheFrameIntoTheArea_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("kept");
    QTest::newRow("inside") << QRect(100, 100, 300, 200) << QRect(100, 100, 300, 200);
    QTest::newRow("below the bottom") << QRect(100, 700, 300, 200) << QRect(100, 540, 300, 200);
    QTest::newRow("beyond the right") << QRect(1100, 100, 300, 200) << QRect(980, 100, 300, 200);
    QTest::newRow("above and left") << QRect(-50, -20, 300, 200) << QRect(0, 30, 300, 200);
    QTest::newRow("higher than the area") << QRect(100, 100, 300, 900) << QRect(100, 30, 300, 900);
  }
  void KeptInsideSlidesTheFrameIntoTheArea() {
    QFETCH(QRect, frame);
    QFETCH(QRect, kept);
    QCOMPARE(KeptInside(frame, QRect(0, 30, 1280, 710)), kept);
  }
};

QTEST_MAIN(WindowPlacementTest)
#include "tst_window_placement.moc"
