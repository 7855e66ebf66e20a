// The tab strip: tab layout from the captions, the faces drawn by the draw handler, the dithered
// background, selection by mouse and keys, and the scroller.
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "toolkit/Application.h"
#include "toolkit/TabSet.h"

using quillory::TabSet;

namespace {

QStringList LetterCaptions() {
  QStringList captions;
  for (char c = 'A'; c <= 'Z'; ++c) captions << QStringLiteral("&") + QChar(c);
  return captions;
}

struct DrawCall {
  QRect rect;
  int index;
  bool selected;
  QColor fill;        // the painted pixel inside the rect (the handler draws nothing)
  QColor background;  // the painter's background colour
  bool opaque;
};

}  // namespace

class TabSetTest : public QObject {
  Q_OBJECT

 private:
  // A strip in a window with a line edit on each side, so that focus moves can be seen.
  struct Fixture {
    QWidget window;
    QLineEdit* before;
    TabSet* tabs;
    QLineEdit* after;
    explicit Fixture(int width) {
      auto* layout = new QVBoxLayout(&window);
      layout->setContentsMargins(0, 0, 0, 0);
      before = new QLineEdit(&window);
      tabs = new TabSet(&window);
      tabs->setFixedHeight(24);
      tabs->SetTabs(LetterCaptions());
      tabs->SetTabIndex(0);
      after = new QLineEdit(&window);
      layout->addWidget(before);
      layout->addWidget(tabs);
      layout->addWidget(after);
      window.resize(width, 100);
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
  };

 private slots:
  void initTestCase() { quillory::InitToolkit(); }

  void TabsAreAsWideAsTheirCaptionsAndHangFromTheTop() {
    Fixture f(800);
    QFontMetrics fm(f.tabs->font());
    QVERIFY(!f.tabs->ScrollerVisible());
    QCOMPARE(f.tabs->LastVisibleTab(), 25);
    int previous_right = -1;
    for (int i = 0; i < 26; ++i) {
      QRect r = f.tabs->TabRect(i);
      QCOMPARE(r.width(), fm.horizontalAdvance(f.tabs->Tabs()[i]));  // ampersand included
      QCOMPARE(r.top(), 0);
      QCOMPARE(r.height(), 20);
      QVERIFY(r.left() > previous_right);
      previous_right = r.right();
    }
    // The first tab's slanted side starts at the start margin.
    QVERIFY(f.tabs->TabRect(0).left() > 5);
    QVERIFY(f.tabs->TabRect(0).left() <= 5 + 4);
  }

  void DrawHandlerGetsEachVisibleTabOnItsFilledRect() {
    Fixture f(800);
    f.tabs->SetSelectedColor(QColor(212, 208, 200));
    f.tabs->SetUnselectedColor(Qt::gray);
    f.tabs->SetTabIndex(3);
    std::vector<DrawCall> calls;
    f.tabs->SetDrawTabHandler(
        [&](TabSet* sender, QPainter& canvas, const QRect& r, int index, bool selected) {
          QCOMPARE(sender, f.tabs);
          calls.push_back({r, index, selected, QColor(), canvas.background().color(),
                           canvas.backgroundMode() == Qt::OpaqueMode});
          QCOMPARE(canvas.pen().color(), QColor(Qt::white));
          QCOMPARE(canvas.font(), f.tabs->font());
        });
    QImage image(f.tabs->size(), QImage::Format_RGB32);
    f.tabs->render(&image);
    QCOMPARE(int(calls.size()), 26);
    for (DrawCall& c : calls) c.fill = image.pixelColor(c.rect.topLeft() + QPoint(2, 2));
    for (const DrawCall& c : calls) {
      QCOMPARE(c.rect, f.tabs->TabRect(c.index));
      QCOMPARE(c.selected, c.index == 3);
      QColor expected = c.selected ? QColor(212, 208, 200) : QColor(Qt::gray);
      QCOMPARE(c.fill, expected);
      QCOMPARE(c.background, expected);
      QVERIFY(c.opaque);
    }
  }

  void BackgroundIsAquaDitheredWithWhite() {
    Fixture f(800);
    f.tabs->SetBackgroundColor(QColor(0, 255, 255));
    QImage image = f.tabs->grab().toImage();
    // Right of the last tab, below the top line: only background there.
    int x0 = f.tabs->TabRect(25).right() + 10;
    for (int y = 2; y < 6; ++y) {
      for (int x = x0; x < x0 + 4; ++x) {
        QColor expected = (x % 2) == (y % 2) ? QColor(Qt::white) : QColor(0, 255, 255);
        QCOMPARE(image.pixelColor(x, y), expected);
      }
    }
    // Under the tabs (rows 20 to 23) too.
    QCOMPARE(image.pixelColor(20, 22), QColor(Qt::white));
    QCOMPARE(image.pixelColor(21, 22), QColor(0, 255, 255));
  }

  void ClickSelectsOtherTabsOnly() {
    Fixture f(800);
    QSignalSpy changed(f.tabs, &TabSet::tabChanged);
    QTest::mouseClick(f.tabs, Qt::LeftButton, {}, f.tabs->TabRect(16).center());
    QCOMPARE(f.tabs->TabIndex(), 16);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 16);
    // The selected tab again, and the empty area: nothing.
    QTest::mouseClick(f.tabs, Qt::LeftButton, {}, f.tabs->TabRect(16).center());
    QTest::mouseClick(f.tabs, Qt::LeftButton, {}, QPoint(f.tabs->width() - 3, 10));
    QCOMPARE(changed.count(), 1);
    f.tabs->SetTabIndex(16);
    QCOMPARE(changed.count(), 1);
    // The right button selects nothing.
    QTest::mouseClick(f.tabs, Qt::RightButton, {}, f.tabs->TabRect(2).center());
    QCOMPARE(f.tabs->TabIndex(), 16);
  }

  void LettersSelectTheirTabAndArrowsMoveTheFocus() {
    Fixture f(800);
    QSignalSpy changed(f.tabs, &TabSet::tabChanged);
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.tabs->setFocus();
    QTest::keyClick(f.tabs, Qt::Key_M);  // lower case m
    QCOMPARE(f.tabs->TabIndex(), 12);
    QTest::keyClick(f.tabs, Qt::Key_Q, Qt::ShiftModifier);  // upper case Q
    QCOMPARE(f.tabs->TabIndex(), 16);
    QTest::keyClick(f.tabs, Qt::Key_Q, Qt::ShiftModifier);  // already selected
    QCOMPARE(changed.count(), 2);
    QTest::keyClick(f.tabs, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), f.after);
    f.tabs->setFocus();
    QTest::keyClick(f.tabs, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), f.before);
    QCOMPARE(f.tabs->TabIndex(), 16);
    QCOMPARE(changed.count(), 2);
  }

  void AccessKeys() {
    TabSet tabs;
    tabs.SetTabs({"&Alpha", "B&eta", "Rock && Roll", "&&x&Z"});
    QCOMPARE(tabs.TabForAccessKey(QLatin1Char('a')), 0);
    QCOMPARE(tabs.TabForAccessKey(QLatin1Char('E')), 1);
    QCOMPARE(tabs.TabForAccessKey(QLatin1Char('R')), -1);  // "&&" is no access key
    QCOMPARE(tabs.TabForAccessKey(QLatin1Char('z')), 3);
    QCOMPARE(tabs.TabForAccessKey(QLatin1Char('x')), -1);
  }

  void ScrollerShowsWhenTabsDoNotFitAndFollowsTheSelection() {
    Fixture f(300);
    QVERIFY(f.tabs->ScrollerVisible());
    QVERIFY(f.tabs->ScrollLeftButton()->isVisible());
    QVERIFY(f.tabs->ScrollRightButton()->isVisible());
    QVERIFY(!f.tabs->ScrollLeftButton()->isEnabled());
    QVERIFY(f.tabs->ScrollRightButton()->isEnabled());
    int last = f.tabs->LastVisibleTab();
    QVERIFY(last < 25);
    // Visible tabs end before the scroller.
    QVERIFY(f.tabs->TabRect(last).right() < f.tabs->ScrollLeftButton()->x());
    QVERIFY(f.tabs->TabRect(last + 1).isNull());

    // A selected tab beyond the run is scrolled into view.
    f.tabs->SetTabIndex(25);
    QVERIFY(!f.tabs->TabRect(25).isNull());
    QCOMPARE(f.tabs->LastVisibleTab(), 25);
    QVERIFY(!f.tabs->ScrollRightButton()->isEnabled());
    QVERIFY(f.tabs->ScrollLeftButton()->isEnabled());
    // And one before it as well.
    f.tabs->SetTabIndex(1);
    QCOMPARE(f.tabs->FirstVisibleTab(), 1);

    // The arrows move the run one tab at a time, and do not change the selection.
    int first = f.tabs->FirstVisibleTab();
    QTest::mouseClick(f.tabs->ScrollRightButton(), Qt::LeftButton);
    QCOMPARE(f.tabs->FirstVisibleTab(), first + 1);
    QTest::mouseClick(f.tabs->ScrollLeftButton(), Qt::LeftButton);
    QTest::mouseClick(f.tabs->ScrollLeftButton(), Qt::LeftButton);
    QCOMPARE(f.tabs->FirstVisibleTab(), 0);
    QCOMPARE(f.tabs->TabIndex(), 1);

    // Widened until everything fits: the scroller goes and the run starts at A again.
    f.tabs->SetTabIndex(25);
    f.window.resize(900, 100);
    QTRY_VERIFY(!f.tabs->ScrollerVisible());
    QCOMPARE(f.tabs->FirstVisibleTab(), 0);
    QVERIFY(!f.tabs->ScrollLeftButton()->isVisible());
  }
};

QTEST_MAIN(TabSetTest)
#include "tst_tab_set.moc"
