/*
 * Throws errors inside guarded handlers and checks that the user is told while the window goes on
 * working. Most tests put a callback in place of the message box with SetMessageSeam and inspect
 * the request it receives; one leaves the real QMessageBox in place and closes it from a timer.
 * The seam and the application title outlive a single test, so a test that changes them puts them
 * back before its checks, because a failing QCOMPARE or QVERIFY returns from the function at once.
 * The toolkit is initialised once, ahead of the tests.
 */
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

#include "data/AppError.h"
#include "toolkit/Application.h"
#include "toolkit/Guarded.h"
#include "toolkit/MessageBoxes.h"

using namespace quillory;

namespace {

// A small window whose handlers fail in the ways handlers do, beside one that works.
struct Window {
  // Declared first because action takes its address as parent. The buttons start without a parent
  // and become children of widget through the layout, so its destructor deletes them.
  QWidget widget;
  QPushButton* failing = new QPushButton(QStringLiteral("Fail"));
  QPushButton* working = new QPushButton(QStringLiteral("Work"));
  QAction* action = new QAction(QStringLiteral("Amend Entry"), &widget);
  int worked = 0;

  // The same fail runs behind the button and the action, so a test can raise the error by mouse
  // and by command.
  explicit Window(std::function<void()> fail) {
    auto* layout = new QVBoxLayout(&widget);
    layout->addWidget(failing);
    layout->addWidget(working);
    widget.addAction(action);
    QObject::connect(failing, &QPushButton::clicked, failing, guarded(fail));
    QObject::connect(action, &QAction::triggered, action, guarded(fail));
    QObject::connect(working, &QPushButton::clicked, working, guarded([this] { ++worked; }));
    widget.show();
  }
};

}  // namespace

class ApplicationTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitToolkit(); }

  void toolkitSetsTheDesignFontAndStyle() {
    // QFont keeps the family that was asked for, while QFontInfo reports the one actually matched.
    // The two names therefore differ here, and a new button must resolve to the matched one as
    // well.
    const QFont font = QApplication::font();
    QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(font.pointSize(), 8);
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
    QCOMPARE(QPushButton().fontInfo().family(), QStringLiteral("Liberation Sans"));
  }

  void errorInAHandlerIsShownAndTheWindowGoesOn_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("AppError") << 0 << QStringLiteral("Table does not exist: VESK.DBF");
    QTest::newRow("other std::exception") << 1 << QStringLiteral("vector::at");
    QTest::newRow("table bytes in the message")
        << 2 << QStringLiteral("Name 'M\u00fcller' is too long");
    QTest::newRow("not a std::exception") << 3
                                          << QStringLiteral(
                                                 "An unexpected error occurred. The last command "
                                                 "did not complete.");
  }

  // Runs once per data row. The order fail, work, fail, work shows that the window still answers
  // after either failure, which gives worked 2 and two messages.
  void errorInAHandlerIsShownAndTheWindowGoesOn() {
    QFETCH(int, kind);
    QFETCH(QString, expected);
    std::vector<MessageRequest> shown;
    // Answering kOk at once keeps a modal box from blocking the test. The callback holds a
    // reference to the local vector, so it must be removed before this function returns.
    SetMessageSeam([&](const MessageRequest& r) {
      shown.push_back(r);
      return MsgButton::kOk;
    });
    Window w([kind] {
      switch (kind) {
        case 0:
          throw AppError("Table does not exist: VESK.DBF");
        case 1:
          throw std::out_of_range("vector::at");
        case 2:
          throw AppError(
              "Name 'M\xfc"
              "ller' is too long");  // Windows-1252 bytes
        default:
          throw 42;
      }
    });

    QTest::mouseClick(w.failing, Qt::LeftButton);
    QTest::mouseClick(w.working, Qt::LeftButton);
    w.action->trigger();
    QTest::mouseClick(w.working, Qt::LeftButton);
    SetMessageSeam(nullptr);

    QCOMPARE(w.worked, 2);
    QCOMPARE(shown.size(), size_t{2});
    for (const MessageRequest& r : shown) {
      QCOMPARE(r.title, QStringLiteral("Quillory"));
      QCOMPARE(r.text, expected);
      QCOMPARE(r.icon, MsgIcon::kError);
      QVERIFY(r.buttons == std::vector<MsgButton>{MsgButton::kOk});
    }
  }

  // With no seam set, the click on the failing button does not return until the box is closed. The
  // timer fires inside the box's own event loop and presses OK there.
  void errorIsShownInARealMessageBox() {
    Window w([] { throw AppError("Key violation"); });
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int boxes = 0;
    // Closes every box that comes up, the way a user would, so the click below returns.
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A tick may come before the box is up; the next one tries again.
      if (box == nullptr || !box->isVisible()) return;
      ++boxes;
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      box->button(QMessageBox::Ok)->click();
    });
    closer.start();
    QTest::mouseClick(w.failing, Qt::LeftButton);
    QTest::mouseClick(w.working, Qt::LeftButton);
    closer.stop();
    QCOMPARE(boxes, 1);
    QCOMPARE(title, QStringLiteral("Quillory"));
    QCOMPARE(text, QStringLiteral("Key violation"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(w.worked, 1);
  }

  void boxTitleFollowsTheApplicationTitle() {
    QString title;
    SetMessageSeam([&](const MessageRequest& r) {
      title = r.title;
      return MsgButton::kOk;
    });
    Application::Instance().SetTitle(QStringLiteral("Other"));
    // RunGuarded reports by its result whether the callable finished: false means that it threw
    // and the error was dealt with.
    const bool ran = RunGuarded([] { throw AppError("x"); });
    Application::Instance().SetTitle(QStringLiteral("Quillory"));
    SetMessageSeam(nullptr);
    QVERIFY(!ran);
    QCOMPARE(title, QStringLiteral("Other"));
  }

  void aFailingMessageSeamDoesNotEscapeTheHandler() {
    // The return type is written out because a lambda that just throws would be deduced as
    // returning void. The second error, raised while the first is being shown, must also end
    // inside RunGuarded.
    SetMessageSeam([](const MessageRequest&) -> MsgButton { throw std::runtime_error("seam"); });
    const bool ran = RunGuarded([] { throw AppError("first"); });
    SetMessageSeam(nullptr);
    QVERIFY(!ran);
  }

  void programFolderEndsWithASeparator() {
    const QString folder = Application::ProgramFolder();
    QVERIFY(folder.endsWith(u'/'));
    // Qt gives the directory without a closing slash, so this also rules out a doubled one.
    QCOMPARE(folder, QCoreApplication::applicationDirPath() + u'/');
  }
};

QTEST_MAIN(ApplicationTest)
#include "tst_application.moc"
