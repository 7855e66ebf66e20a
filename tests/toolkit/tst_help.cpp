/*
 * Checks the path from a topic number to a help page on screen: the help file is looked up by
 * name, opened, and its page shown in a single viewer, or a message explains why not. Messages are
 * caught by a seam that stores their text, so each test can tell a shown page from a refusal.
 * Every test starts with no viewer and no messages, and sets the help file it needs before asking
 * for a topic. The last test comes in through the F1 key and checks which topic a focused control
 * or a highlighted menu item leads to.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtEndian>
#include <QtTest>

#include "toolkit/Application.h"
#include "toolkit/HelpTopics.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/MessageBoxes.h"

using namespace quillory;

// The tests read the help file the build puts beside the test programs, as the program finds it.
class HelpTest : public QObject {
  Q_OBJECT
 private:
  QStringList messages_;

  // Waits until the viewer is really gone, since it may only disappear once events have run. With
  // no viewer open it passes at once.
  void CloseViewer() {
    if (HelpViewer* viewer = HelpViewer::Current()) viewer->close();
    QTRY_VERIFY(HelpViewer::Current() == nullptr);
  }

 private slots:
  void initTestCase() {
    InitToolkit();
    // Answers every message with OK at once, so no box waits for a user and blocks the run. The
    // function captures this object, which is why cleanupTestCase takes it out again.
    SetMessageSeam([this](const MessageRequest& r) {
      messages_ << r.text;
      return MsgButton::kOk;
    });
    QVERIFY2(QFile::exists(Application::ProgramFolder() + QStringLiteral("Pellanor.hlp")),
             "the help file is built beside the program");
  }
  // Qt Test runs this before each test function and before each data row, so a null viewer or a
  // message count afterwards speaks for that row alone.
  void init() {
    messages_.clear();
    CloseViewer();
  }
  void cleanupTestCase() { SetMessageSeam(nullptr); }

  void findsTheHelpFileWhateverTheLetterCase_data() {
    QTest::addColumn<QString>("name");
    const QString folder = Application::ProgramFolder();
    QTest::newRow("as set at start-up") << folder + QStringLiteral("pellanor.hlp");
    QTest::newRow("as set by Help Contents") << QStringLiteral("Pellanor.hlp");
    QTest::newRow("relative, lower case") << QStringLiteral("pellanor.hlp");
    QTest::newRow("relative, upper case") << QStringLiteral("PELLANOR.HLP");
    // replace() changes the string in place, so it works on a copy of folder. If the path holds no
    // "/bin/", nothing is replaced there and the row tests only the letter case of the file name.
    QTest::newRow("folder in another case")
        << QString(folder).replace(QStringLiteral("/bin/"), QStringLiteral("/BIN/")) +
               QStringLiteral("PeLLaNoR.hLp");
  }
  void findsTheHelpFileWhateverTheLetterCase() {
    QFETCH(QString, name);
    Application::Instance().SetHelpFile(name);
    ShowHelpTopic(5);
    // A failure prints the messages caught, which say why the file was not opened.
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
    HelpViewer* viewer = HelpViewer::Current();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->Topic(), 5);
    QCOMPARE(viewer->DocumentTitle(), QStringLiteral("The letter tabs"));
  }

  void everyTopicHasItsPageAndTheLinksWork() {
    Application::Instance().SetHelpFile(QStringLiteral("Pellanor.hlp"));
    // Numbers and titles as the help file has them. The numbers have gaps: there is no topic 2,
    // which the test of unusable files relies on.
    const QList<QPair<int, QString>> topics = {
        {1, QStringLiteral("Contents")},
        {3, QStringLiteral("Viewing an entry")},
        {4, QStringLiteral("The File and Help menus")},
        {5, QStringLiteral("The letter tabs")},
        {6, QStringLiteral("The list of entries")},
        {7, QStringLiteral("The Edit menu")},
        {8, QStringLiteral("Printing address labels")},
        {9, QStringLiteral("Finding an entry")},
        {14, QStringLiteral("Printing labels for many entries")},
    };
    for (const auto& [topic, title] : topics) {
      ShowHelpTopic(topic);
      QCOMPARE(HelpViewer::Current()->DocumentTitle(), title);
      QCOMPARE(HelpViewer::Current()->windowTitle(), QStringLiteral("Quillory Help - ") + title);
    }
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
    // Every topic the program names (HelpTopics.h) is one of these pages.
    for (const HelpTopic topic : kHelpTopics) {
      QVERIFY2(std::any_of(topics.begin(), topics.end(),
                           [&](const auto& page) { return page.first == TopicNumber(topic); }),
               qPrintable(QString::number(TopicNumber(topic))));
    }

    // The contents page links to every other topic, and a link opens its page.
    ShowHelpTopic(1);
    auto* browser = HelpViewer::Current()->findChild<QTextBrowser*>();
    QVERIFY(browser != nullptr);
    const QString html = browser->toHtml();
    for (const auto& [topic, title] : topics) {
      if (topic != 1)
        QVERIFY2(html.contains(QStringLiteral("topic%1.html").arg(topic)), qPrintable(title));
    }
    // Stands in for a click on the link. The relative name is resolved against the page shown, and
    // backward() then checks that the step was entered in the browser's history.
    browser->setSource(QUrl(QStringLiteral("topic8.html")));
    QCOMPARE(browser->documentTitle(), QStringLiteral("Printing address labels"));
    browser->backward();
    QCOMPARE(browser->documentTitle(), QStringLiteral("Contents"));
  }

  void aHelpFileThatCannotBeUsedGetsAClearMessage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("topic");
    QTest::addColumn<QStringList>("said");   // parts of the message
    QTemporaryDir* dir = new QTemporaryDir;  // lives as long as the test program
    QFile junk(dir->filePath(QStringLiteral("Junk.hlp")));
    junk.open(QIODevice::WriteOnly);
    junk.write("this is not a help file");
    junk.close();
    QTest::newRow("no help file set")
        << QString() << 1 << QStringList{QStringLiteral("No help file")};
    // The message has to give the program's folder as well as the name, so the user can see where
    // a relative name was looked for.
    QTest::newRow("relative name not in the program's folder")
        << QStringLiteral("nothere.hlp") << 1
        << QStringList{QStringLiteral("Cannot find the help file \"nothere.hlp\""),
                       Application::ProgramFolder()};
    QTest::newRow("missing absolute name")
        << dir->filePath(QStringLiteral("gone/Pellanor.hlp")) << 1
        << QStringList{QStringLiteral("Cannot find the help file"),
                       dir->filePath(QStringLiteral("gone/Pellanor.hlp"))};
    QTest::newRow("not a help file")
        << junk.fileName() << 1 << QStringList{QStringLiteral("cannot be read"), junk.fileName()};
    // The real help file with its root folder pointing far past the end of the file, as a
    // damaged copy might: refused, not followed.
    QFile good(Application::ProgramFolder() + QStringLiteral("Pellanor.hlp"));
    good.open(QIODevice::ReadOnly);
    QByteArray damaged = good.readAll();
    // The four bytes at offset 8 hold, high byte first, the position where the folder tree starts.
    // The four bytes at tree + 10 are overwritten with 16777215 in the same byte order. The rest
    // of the file stays as it was, so it still begins like a proper help file and the damage shows
    // only when the tree is followed.
    const qsizetype tree = qFromBigEndian<quint32>(damaged.constData() + 8);
    qToBigEndian<quint32>(0x00ffffff, damaged.data() + tree + 10);
    QFile broken(dir->filePath(QStringLiteral("Damaged.hlp")));
    broken.open(QIODevice::WriteOnly);
    broken.write(damaged);
    broken.close();
    QTest::newRow("damaged help file")
        << broken.fileName() << 1
        << QStringList{QStringLiteral("cannot be read"), broken.fileName()};
    // The file itself is good here; only the topic is missing.
    QTest::newRow("no such topic")
        << QStringLiteral("Pellanor.hlp") << 2 << QStringList{QStringLiteral("has no topic 2")};
  }
  void aHelpFileThatCannotBeUsedGetsAClearMessage() {
    QFETCH(QString, name);
    QFETCH(int, topic);
    QFETCH(QStringList, said);
    Application::Instance().SetHelpFile(name);
    ShowHelpTopic(topic);
    // Exactly one message: the failure must not be reported a second time further up.
    QCOMPARE(messages_.size(), 1);
    for (const QString& part : said) {
      QVERIFY2(messages_[0].contains(part),
               qPrintable(messages_[0] + QStringLiteral(" / ") + part));
    }
    // No empty viewer may be left behind by a failed request.
    QVERIFY(HelpViewer::Current() == nullptr);
  }

  void f1ShowsTheTopicOfTheFocusedControlOrTheHighlightedMenuItem() {
    Application::Instance().SetHelpFile(QStringLiteral("Pellanor.hlp"));
    QMainWindow window;
    auto* central = new QWidget;
    auto* grid = new QWidget;  // a control with a topic, holding one without
    auto* inner = new QLineEdit(grid);
    auto* tabs = new QPushButton(QStringLiteral("Tabs"));
    auto* plain = new QLineEdit;  // nothing around it has a topic
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(grid);
    layout->addWidget(tabs);
    layout->addWidget(plain);
    window.setCentralWidget(central);
    // Only the outer widget gets a topic. F1 in the line edit inside it has to search outwards
    // through the parents and arrive at 6.
    SetHelpContext(grid, 6);
    SetHelpContext(tabs, 5);
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    // The topic of the whole menu sits on its menu action. Print has its own, 8, while Open has
    // none and falls back to the menu's 4.
    SetHelpContext(file->menuAction(), 4);
    QAction* open = file->addAction(QStringLiteral("Open ..."));
    QAction* print = file->addAction(QStringLiteral("Print"));
    SetHelpContext(print, 8);
    InstallHelpKey(&window);
    window.show();

    // A help window opened by the previous key press may have taken the activation, so the main
    // window is made active again before the focus is set.
    auto press_f1_on = [&](QWidget* w) {
      window.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&window));
      w->setFocus();
      QTest::keyClick(w, Qt::Key_F1);
    };
    press_f1_on(inner);
    QVERIFY(HelpViewer::Current() != nullptr);
    QCOMPARE(HelpViewer::Current()->Topic(), 6);
    press_f1_on(tabs);
    QCOMPARE(HelpViewer::Current()->Topic(), 5);
    // The viewer still shows topic 5 here. It has to be closed first, or the null check after the
    // next key press would prove nothing.
    CloseViewer();
    press_f1_on(plain);
    QVERIFY(HelpViewer::Current() == nullptr);

    struct MenuCase {
      QAction* highlighted;
      int topic;
    };
    for (const MenuCase& c : {MenuCase{print, 8}, MenuCase{open, 4}}) {
      window.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&window));
      // popup() returns at once, where exec() would block until the menu closed. The item is then
      // highlighted directly, without a mouse, and the key goes to the menu itself.
      file->popup(window.mapToGlobal(QPoint(10, 30)));
      QTRY_VERIFY(file->isVisible());
      file->setActiveAction(c.highlighted);
      QTest::keyClick(file, Qt::Key_F1);
      QTRY_VERIFY(!file->isVisible());  // the menu closes for the help window
      QVERIFY(HelpViewer::Current() != nullptr);
      QCOMPARE(HelpViewer::Current()->Topic(), c.topic);
    }

    // A window that did not ask for the help key is left alone.
    CloseViewer();
    QWidget other;
    auto* other_edit = new QLineEdit(&other);
    // The topic is set but InstallHelpKey is not called for this window, so F1 must neither open
    // the viewer nor raise a message.
    SetHelpContext(&other, 1);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other_edit->setFocus();
    QTest::keyClick(other_edit, Qt::Key_F1);
    QVERIFY(HelpViewer::Current() == nullptr);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
  }
};

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
