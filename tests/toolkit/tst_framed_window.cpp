// The window frame: the messages it sends its window procedure, the canvas over the frame, the
// default title bar, and moving, resizing and maximising without a window manager (the offscreen
// platform has none: the system move and resize are refused, so the frame's own fallbacks run).
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "toolkit/Application.h"
#include "toolkit/SystemColors.h"
#include "toolkit/SystemMetrics.h"
#include "toolkit/FramedWindow.h"

using quillory::FramedWindow;
using quillory::WindowMessage;

namespace {

// Records every message and answers WM_GETMINMAXINFO with a minimum; optionally paints a mark
// on the canvas for each WM_NCPAINT.
class RecordingWindow : public FramedWindow {
 public:
  RecordingWindow() {
    setCentralWidget(new QLabel(QStringLiteral("client")));
    setWindowTitle(QStringLiteral("Recorder"));
  }
  // A copy of each message as it came in, before any handling. Tests clear it to look at the
  // messages of one step alone.
  std::vector<WindowMessage> messages;
  bool mark_on_paint = false;
  // Smaller than the 400 x 300 used by most tests, so there is room to shrink a window until the
  // limit stops it.
  QSize min_track{300, 200};

  int Count(std::uint32_t msg) const {
    return int(std::count_if(messages.begin(), messages.end(),
                             [msg](const WindowMessage& m) { return m.msg == msg; }));
  }

 protected:
  // Records first, then answers, and passes every message on to DefaultHandler last. Without that
  // call the frame's own handling of the message would be skipped.
  void WndProc(WindowMessage& m) override {
    messages.push_back(m);
    if (m.msg == quillory::WM_GETMINMAXINFO) SetMinTrackSize(min_track);
    if (m.msg == quillory::WM_NCPAINT && mark_on_paint) {
      // The painter lives only in this block, so it has finished with the canvas before
      // DefaultHandler runs. The mark covers x 30 to 39 and y 6 to 15, which includes the pixel
      // (35, 10) that the canvas test looks at.
      QPainter p(&WindowCanvas());
      p.fillRect(QRect(30, 6, 10, 10), Qt::red);
    }
    DefaultHandler(m);
  }
};

// Delivers the event straight to the widget and returns once it is handled. button is the one that
// changed and buttons are those held afterwards, so a plain hover passes NoButton for both.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// A press at from, moves to to (in the window's coordinates at press time), a release.
void Drag(QWidget* w, QPoint from, QPoint to) {
  // Both ends are fixed in screen coordinates before the press. The window may move or change size
  // under the pointer during the drag, so a local position worked out at the start would soon be
  // wrong; each step maps its screen point back to local coordinates at that moment.
  QPoint global_from = w->mapToGlobal(from);
  QPoint global_to = w->mapToGlobal(to);
  SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step) {
    // Four equal steps, the last exactly on the target: a drag by (60, 40) passes (15, 10), (30,
    // 20) and (45, 30). Several moves show that the frame does not add up its own movement twice.
    QPoint g = global_from + (global_to - global_from) * step / 4;
    // A move is caused by no button, hence NoButton, but the left one is still held.
    QMouseEvent move(QEvent::MouseMove, QPointF(w->mapFromGlobal(g)), QPointF(g), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(w->mapFromGlobal(global_to)),
                      QPointF(global_to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace

class FramedWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    // Set before InitToolkit so that the variable is in place when the toolkit starts. It names a
    // file in a temporary folder that goes away with the test object.
    qputenv("QUILLORY_REGISTRY", dir_.filePath(QStringLiteral("hive.reg")).toLocal8Bit());
    quillory::InitToolkit();
  }

  void FrameSurroundsTitleBarMenuAndClient() {
    RecordingWindow w;
    w.setGeometry(100, 100, 400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int fx = quillory::GetSystemMetrics(quillory::SM_CXFRAME);
    int fy = quillory::GetSystemMetrics(quillory::SM_CYFRAME);
    int bh = quillory::GetSystemMetrics(quillory::SM_CYSIZE);
    // Outer size is the window's size: no window manager frame is added.
    QCOMPARE(w.frameGeometry().size(), QSize(400, 300));
    QCOMPARE(w.TitleBarRect(), QRect(fx, fy, 400 - 2 * fx, bh));
    QCOMPARE(w.centralWidget()->geometry().left(), fx);
    // This window has no menu bar, so the client area starts directly below the title bar.
    QCOMPARE(w.centralWidget()->geometry().top(), fy + bh);
    // QRect::right() is left + width - 1, the last pixel inside, hence the extra 1.
    QCOMPARE(w.centralWidget()->geometry().right(), 400 - fx - 1);
    // The three caption buttons at the right end of the title bar, button-sized.
    auto buttons = w.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(buttons.size(), 3);
    for (QToolButton* b : buttons) {
      QCOMPARE(b->size(), QSize(quillory::GetSystemMetrics(quillory::SM_CXSIZE), bh));
      QCOMPARE(b->y(), fy);
      // All three buttons have to fit in three button widths inside the right frame edge. With a
      // frame of 4 and buttons 18 wide, none may start left of 400 - 4 - 54 = 342.
      QVERIFY(b->x() >= 400 - fx - 3 * b->width());
    }
  }

  void MessagesReachTheWindowProcedure() {
    RecordingWindow w;
    w.resize(400, 300);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // At creation the window asks for its minimum tracking size.
    QCOMPARE(w.messages.front().msg, quillory::WM_GETMINMAXINFO);
    QCOMPARE(w.MinTrackSize(), QSize(300, 200));
    // Activation: WM_NCACTIVATE, then WM_ACTIVATE, both saying "active"; then the frame
    // repaints and says so.
    auto find = [&](std::uint32_t msg, std::uint32_t wparam) {
      return std::find_if(w.messages.begin(), w.messages.end(), [&](const WindowMessage& m) {
        return m.msg == msg && (m.wparam & 0xFFFF) == wparam;
      });
    };
    QTRY_VERIFY(find(quillory::WM_ACTIVATE, 1) != w.messages.end());
    // Iterators into the same vector compare by position, so this checks the order. A missing
    // WM_NCACTIVATE would give end() and fail too.
    QVERIFY(find(quillory::WM_NCACTIVATE, 1) < find(quillory::WM_ACTIVATE, 1));
    // The search starts at the activation, so a paint from before it does not count.
    QTRY_VERIFY(std::find_if(find(quillory::WM_ACTIVATE, 1), w.messages.end(), [](auto& m) {
                  return m.msg == quillory::WM_NCPAINT;
                }) != w.messages.end());

    // From here only what the loss of activation causes is recorded, which is why exactly one
    // WM_ACTIVATE can be demanded below.
    w.messages.clear();
    RecordingWindow other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(find(quillory::WM_ACTIVATE, 0) != w.messages.end());
    QVERIFY(find(quillory::WM_NCACTIVATE, 0) < find(quillory::WM_ACTIVATE, 0));
    QCOMPARE(w.Count(quillory::WM_ACTIVATE), 1);
    QTRY_VERIFY(w.Count(quillory::WM_NCPAINT) >= 1);
  }

  void ActivationByAClickSaysSo() {
    RecordingWindow w;
    w.resize(400, 300);
    w.show();
    RecordingWindow other;
    // The other window takes the activation first; w can only report being activated if it was
    // inactive before.
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w.messages.clear();
    // The window becomes active while a mouse button is down on it.
    QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, QPoint(200, 150));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, {}, QPoint(200, 150));
    auto act = std::find_if(w.messages.begin(), w.messages.end(),
                            [](const WindowMessage& m) { return m.msg == quillory::WM_ACTIVATE; });
    QVERIFY(act != w.messages.end());
    // 2 is the Windows value for activation by a mouse click; activation by other means gives 1,
    // as in the test above.
    QCOMPARE(act->wparam & 0xFFFF, 2u);
  }

  void CanvasIsDrawnOverTheFrameAndClearedBeforeEachPaint() {
    RecordingWindow w;
    w.resize(400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The canvas is measured in device pixels, so its size is the window's size times the pixel
    // ratio.
    QCOMPARE(w.WindowCanvas().size(), w.size() * w.devicePixelRatioF());
    w.mark_on_paint = true;
    // Each grab paints the window anew, which sends WM_NCPAINT. The second grab draws no mark, so
    // red left at that pixel would mean the canvas still held the first picture.
    QImage marked = w.grab().toImage();
    QCOMPARE(marked.pixelColor(35, 10), QColor(Qt::red));
    w.mark_on_paint = false;
    QImage plain = w.grab().toImage();
    QVERIFY(plain.pixelColor(35, 10) != QColor(Qt::red));
    // The canvas follows the window's size.
    w.resize(500, 320);
    QTRY_COMPARE(w.WindowCanvas().size(), QSize(500, 320) * w.devicePixelRatioF());
  }

  void TitleBarTakesTheSystemTitleColours() {
    RecordingWindow w;
    w.resize(400, 300);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QColor active = quillory::ResolveColor(0x80000002);
    QColor inactive = quillory::ResolveColor(0x80000003);
    // Right of the caption text, left of the buttons.
    QPoint probe(w.width() - 100, w.TitleBarRect().center().y());
    QCOMPARE(w.grab().toImage().pixelColor(probe), active);
    RecordingWindow other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(w.grab().toImage().pixelColor(probe), inactive);
  }

  void DraggingTheTitleBarMovesTheWindow() {
    RecordingWindow w;
    w.setGeometry(100, 100, 400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Relative to the window, so the same point is still on the title bar after the move and can
    // be used again below.
    QPoint on_title(150, w.TitleBarRect().center().y());
    Drag(&w, on_title, on_title + QPoint(60, 40));
    QTRY_COMPARE(w.pos(), QPoint(160, 140));
    QCOMPARE(w.size(), QSize(400, 300));
    // A click without the drag distance does not move it.
    Drag(&w, on_title, on_title + QPoint(1, 0));
    QCOMPARE(w.pos(), QPoint(160, 140));
  }

  void DraggingTheFrameResizesDownToTheMinimumTrackingSize_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    // Window at (100,100) 400x300, minimum 300x200.
    QTest::newRow("right edge wider")
        << QPoint(398, 150) << QPoint(50, 0) << QRect(100, 100, 450, 300);
    QTest::newRow("right edge held at min")
        << QPoint(398, 150) << QPoint(-250, 0) << QRect(100, 100, 300, 300);
    QTest::newRow("left edge held, right fixed")
        << QPoint(1, 150) << QPoint(250, 0) << QRect(200, 100, 300, 300);
    QTest::newRow("bottom edge") << QPoint(200, 298) << QPoint(0, 30) << QRect(100, 100, 400, 330);
    QTest::newRow("top edge held") << QPoint(200, 1) << QPoint(0, 200) << QRect(100, 200, 400, 200);
    QTest::newRow("bottom-right corner")
        << QPoint(398, 298) << QPoint(20, -150) << QRect(100, 100, 420, 200);
  }

  void DraggingTheFrameResizesDownToTheMinimumTrackingSize() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    RecordingWindow w;
    w.setGeometry(100, 100, 400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Drops the request made at creation, so the first message found below must come from the
    // drag.
    w.messages.clear();
    Drag(&w, from, from + delta);
    QTRY_COMPARE(w.geometry(), expected);
    // The minimum was asked for before the size changed.
    QCOMPARE(w.messages.front().msg, quillory::WM_GETMINMAXINFO);
  }

  void SizingCursorOnTheFrameOnly() {
    RecordingWindow w;
    w.setGeometry(100, 100, 400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const struct {
      QPoint at;
      Qt::CursorShape shape;
    } cases[] = {{{1, 150}, Qt::SizeHorCursor},   {{398, 150}, Qt::SizeHorCursor},
                 {{200, 1}, Qt::SizeVerCursor},   {{200, 298}, Qt::SizeVerCursor},
                 {{1, 1}, Qt::SizeFDiagCursor},   {{398, 298}, Qt::SizeFDiagCursor},
                 {{398, 1}, Qt::SizeBDiagCursor}, {{150, 12}, Qt::ArrowCursor}};
    for (const auto& c : cases) {
      // No button is held: the cursor has to change on hovering alone.
      SendMouse(&w, QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoButton);
      QCOMPARE(w.cursor().shape(), c.shape);
    }
    // Into the client area: the child does not keep the frame's sizing cursor.
    SendMouse(&w, QEvent::MouseMove, QPoint(1, 150), Qt::NoButton, Qt::NoButton);
    QWidget* client = w.centralWidget();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(w.mapToGlobal(QPoint(10, 10))));
    QApplication::sendEvent(client, &enter);
    QCOMPARE(client->cursor().shape(), Qt::ArrowCursor);
  }

  void DoubleClickMaximisesAndRestores() {
    RecordingWindow w;
    w.setGeometry(100, 100, 400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPoint on_title(150, w.TitleBarRect().center().y());
    QTest::mouseDClick(&w, Qt::LeftButton, {}, on_title);
    QTRY_COMPARE(w.geometry(), w.screen()->availableGeometry());
    QVERIFY(w.isMaximized());
    // No frame edges while maximised: the edge does not resize.
    Drag(&w, QPoint(w.width() - 1, 200), QPoint(w.width() - 100, 200));
    QCOMPARE(w.geometry(), w.screen()->availableGeometry());
    QTest::mouseDClick(&w, Qt::LeftButton, {}, on_title);
    QTRY_COMPARE(w.geometry(), QRect(100, 100, 400, 300));
    QVERIFY(!w.isMaximized());
  }

  void CaptionButtonsAndSystemMenu() {
    RecordingWindow w;
    w.setGeometry(100, 100, 400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto buttons = w.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    // findChildren does not promise an order by position, so the buttons are sorted from left to
    // right: index 1 is Maximize and index 2 is Close.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QToolButton* maximize = buttons[1];
    QToolButton* close = buttons[2];

    // The icon opens the system menu.
    int fx = quillory::GetSystemMetrics(quillory::SM_CXFRAME);
    int fy = quillory::GetSystemMetrics(quillory::SM_CYFRAME);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(fx + 8, fy + 8));
    QMenu* menu = w.SystemMenu();
    QTRY_VERIFY(menu->isVisible());
    QStringList items;
    // Separators are left out of the list and the ampersands that mark access keys are removed.
    // The numbers used below index the full action list, which matches this one up to Maximize at
    // 4, so a separator added before that would shift them.
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator()) items << a->text().remove(QLatin1Char('&'));
    }
    QCOMPARE(items, QStringList({"Restore", "Move", "Size", "Minimize", "Maximize", "Close"}));
    QVERIFY(!menu->actions()[0]->isEnabled());  // Restore: the window is not maximised
    QVERIFY(menu->actions()[4]->isEnabled());
    menu->hide();

    maximize->click();
    QTRY_VERIFY(w.isMaximized());
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(fx + 8, fy + 8));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->actions()[0]->isEnabled());
    QVERIFY(!menu->actions()[1]->isEnabled());  // Move
    QVERIFY(!menu->actions()[4]->isEnabled());  // Maximize
    // trigger() runs the command without a click in the menu, so the popup stays open and has to
    // be hidden by hand afterwards.
    menu->actions()[0]->trigger();              // Restore
    QTRY_COMPARE(w.geometry(), QRect(100, 100, 400, 300));
    menu->hide();

    close->click();
    QTRY_VERIFY(!w.isVisible());
  }
};

QTEST_MAIN(FramedWindowTest)
#include "tst_framed_window.moc"
