// The main window as a user meets it: start-up with and without settings, the counts, the letter
// tabs by mouse and keys, the menu, the size rules, the title-bar hook and the settings at close.
// The screen is 1024 x 768 with a second one of 640 x 480 beside it, for the maximise rules.
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "caption/GradientCaption.h"
#include "data/LetterQuery.h"
#include "data/TableFile.h"
#include "support/RecordMessages.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/DBGrid.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Registry.h"
#include "toolkit/SystemMetrics.h"
#include "toolkit/TabSet.h"

using namespace quillory;
using quillory::testing::TestEntry;

namespace {

// Before QTEST_MAIN creates the application: the offscreen platform with two screens.
const bool kScreensConfigured = [] {
  static QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("screens.json"));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(R"({"screens": [
      {"name": "big", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
      {"name": "small", "x": 1024, "y": 0, "width": 640, "height": 480, "logicalDpi": 96}]})");
  }
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
  return true;
}();

// Seven entries: two under A (one is the single letter A), one under B, one under M, one that
// begins with a digit and counts under no letter, two under Q.
const std::vector<TestEntry> kEntries = {
    {.name1 = "Abbot", .name2 = "Ann", .town = "Leeds", .phone = "0113 1"},
    {.name1 = "Baker", .name2 = "Bob", .town = "York", .phone = "01904 2"},
    {.name1 = "A", .name2 = "Alice", .town = "Hull"},
    {.name1 = "Moss", .name2 = "Mary", .town = "Bath"},
    {.name1 = "9 Lives Ltd", .town = "Derby"},
    {.name1 = "Quince", .town = "Ely"},
    {.name1 = "Quayle", .town = "Ripon"},
};

using quillory::testing::Store;
using quillory::testing::Stored;

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;
  std::unique_ptr<QTemporaryDir> settings_;
  std::string folder_;
  std::unique_ptr<MainWindow> window_;

  MainWindow& W() { return *window_; }
  QString Counts() { return W().StatusPanelText(1); }
  int GridRows() { return W().DBGrid1->model()->rowCount(); }

  void Start() {
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void StartActive() {
    Start();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

 private slots:
  void initTestCase() {
    QVERIFY(kScreensConfigured);
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1024, 768));
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
  }

  // Every test has its own settings file and a fresh table; most store the table's folder.
  void init() {
    messages_.clear();
    settings_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORY_REGISTRY", settings_->filePath(QStringLiteral("hive.reg")).toLocal8Bit());
    folder_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder_, kEntries);
  }

  void cleanup() { window_.reset(); }

  void FirstRunUsesTheDefaultsAndWritesEverySettingAtClose() {
    Start();
    QCOMPARE(W().size(), QSize(600, 258));
    QCOMPARE(QString::fromStdString(W().Query1.DatabaseName()), Application::ProgramFolder());
    // Opened centred on the screen, with the stored (here the default) size.
    QCOMPARE(W().pos(), QPoint((1024 - 600) / 2, (768 - 258) / 2));
    QCOMPARE(W().Panel1->text(), QStringLiteral("Browse Entries under 'A'"));
    QCOMPARE(W().TabSet1->TabIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), W().TabSet1);
    W().close();
    QCOMPARE(Stored("LeftPos"), QString::number((1024 - 600) / 2));
    QCOMPARE(Stored("TopPos"), QString::number((768 - 258) / 2));
    QCOMPARE(Stored("WndWidth"), QStringLiteral("600"));
    QCOMPARE(Stored("WndHeight"), QStringLiteral("258"));
    QCOMPARE(Stored("Database"), Application::ProgramFolder());
  }

  void StoredSizeIsRead_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("decimal") << "520"
                             << "300" << QSize(520, 300);
    QTest::newRow("0x hexadecimal") << "0x258"
                                    << "0X12C" << QSize(600, 300);
    QTest::newRow("$ hexadecimal, blanks") << "  $1F4"
                                           << "+310" << QSize(500, 310);
    QTest::newRow("no number") << "wide"
                               << "" << QSize(600, 258);
    QTest::newRow("0x alone") << "0x"
                              << "12px" << QSize(600, 258);
  }

  void StoredSizeIsRead() {
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QSize, expected);
    Store("WndWidth", width);
    Store("WndHeight", height);
    Store("Database", QString::fromStdString(folder_));
    Start();
    QCOMPARE(W().size(), expected);
    QVERIFY(messages_.empty());
  }

  void CountsAfterStartUpShowTheWholeTableTwice() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    QVERIFY(messages_.empty());
    QCOMPARE(Counts(), QStringLiteral("7 : 7 Entries"));
    // ... while the grid already shows the letter A: Abbot and the single letter A.
    QCOMPARE(W().Query1.SqlText(), std::string(kLetterQueryPrefix) + "\"A%\"");
    QCOMPARE(GridRows(), 2);
    QCOMPARE(W().StatusPanelText(2), QString());
    QVERIFY(!W().StatusPanelText(0).isEmpty());
  }

  void TabsChooseTheLetter() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    struct Step {
      int tab;
      const char* banner;
      const char* counts;
      int rows;
    };
    const Step steps[] = {
        {16, " Browse Entries under 'Q'", "2 : 7 Entries", 2},
        {1, " Browse Entries under 'B'", "1 : 7 Entries", 1},
        {25, " Browse Entries under 'Z'", "0 : 7 Entries", 0},
        {0, " Browse Entries under 'A'", "2 : 7 Entries", 2},  // now with the blank
    };
    for (const Step& s : steps) {
      QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(s.tab).center());
      QCOMPARE(W().TabSet1->TabIndex(), s.tab);
      QCOMPARE(W().Panel1->text(), QString::fromLatin1(s.banner));
      QCOMPARE(Counts(), QString::fromLatin1(s.counts));
      QCOMPARE(GridRows(), s.rows);
    }
    QVERIFY(messages_.empty());
  }

  void ClickingTheSelectedTabDoesNothing() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(1).center());
    QCOMPARE(Counts(), QStringLiteral("1 : 7 Entries"));
    // Another entry under B arrives behind the window's back; B again does not re-query.
    AppendEntries(folder_, [n = 0](std::array<std::string, kEntryFieldCount>& f) mutable {
      f = {};
      f[0] = "Brown";
      return n++ == 0;
    });
    W().Panel1->setText(QStringLiteral("marker"));
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(1).center());
    QCOMPARE(W().Panel1->text(), QStringLiteral("marker"));
    QCOMPARE(Counts(), QStringLiteral("1 : 7 Entries"));
    QCOMPARE(GridRows(), 1);
  }

  void MissingTableAtStartUpGivesOneMessageAndAWorkingWindow() {
    std::string empty = quillory::testing::MakeTempFolder();
    Store("Database", QString::fromStdString(empty));
    Start();
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].title, QStringLiteral("Quillory"));
    QCOMPARE(messages_[0].text, QStringLiteral("Table 'vesk' does not exist in folder ") +
                                    QString::fromStdString(empty));
    QVERIFY(!W().Query1.Active());
    QCOMPARE(GridRows(), 0);
    QCOMPARE(Counts(), QString());
    // The tabs still run their handler: the banner follows, the query fails again.
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(2).center());
    QCOMPARE(W().Panel1->text(), QStringLiteral(" Browse Entries under 'C'"));
    QCOMPARE(W().TabSet1->TabIndex(), 2);
    QCOMPARE(int(messages_.size()), 2);
    QCOMPARE(Counts(), QString());
    // The menus work too.
    W().About1->trigger();
    QCOMPARE(int(messages_.size()), 3);
    // The failed folder is what close stores.
    W().close();
    QCOMPARE(Stored("Database"), QString::fromStdString(empty));
  }

  void ErrorInATabChangeLeavesTheWindowWorking() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    QString table = QString::fromStdString(FindTableFile(folder_, "VESK.DBF"));
    QVERIFY(QFile::rename(table, table + ".away"));
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(12).center());
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(W().Panel1->text(), QStringLiteral(" Browse Entries under 'M'"));
    QCOMPARE(W().TabSet1->TabIndex(), 12);
    QCOMPARE(Counts(), QStringLiteral("7 : 7 Entries"));  // not refreshed
    QCOMPARE(GridRows(), 0);
    QVERIFY(QFile::rename(table + ".away", table));
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(1).center());
    QCOMPARE(Counts(), QStringLiteral("1 : 7 Entries"));
    QCOMPARE(GridRows(), 1);
    QCOMPARE(int(messages_.size()), 1);
  }

  void LetterKeysChooseTabs() {
    Store("Database", QString::fromStdString(folder_));
    StartActive();
    // A lower-case m with the grid focused; the grid's own keyboard search does not run.
    W().DBGrid1->setFocus();
    QTest::keyClick(W().DBGrid1, Qt::Key_M);
    QCOMPARE(W().TabSet1->TabIndex(), 12);
    QCOMPARE(W().Panel1->text(), QStringLiteral(" Browse Entries under 'M'"));
    QCOMPARE(Counts(), QStringLiteral("1 : 7 Entries"));
    QTest::keyClick(W().DBGrid1, Qt::Key_B, Qt::ShiftModifier);
    QCOMPARE(W().TabSet1->TabIndex(), 1);
    // On the tab strip as well.
    W().TabSet1->setFocus();
    QTest::keyClick(W().TabSet1, Qt::Key_Q);
    QCOMPARE(W().TabSet1->TabIndex(), 16);
    // Arrow keys move the focus on and leave the tab alone.
    QTest::keyClick(W().TabSet1, Qt::Key_Right);
    QCOMPARE(W().TabSet1->TabIndex(), 16);
    QVERIFY(QApplication::focusWidget() != W().TabSet1);
  }

  void AltLettersChooseTabsBeforeTheMenus_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("tab");
    const int alt = Qt::AltModifier;
    const int alt_shift = Qt::AltModifier | Qt::ShiftModifier;
    QTest::newRow("Alt+E") << int(Qt::Key_E) << alt << 4;
    QTest::newRow("Alt+F") << int(Qt::Key_F) << alt << 5;
    QTest::newRow("Alt+H") << int(Qt::Key_H) << alt << 7;
    QTest::newRow("Alt+Q") << int(Qt::Key_Q) << alt << 16;
    // Shift held as well makes no difference.
    QTest::newRow("Alt+Shift+F") << int(Qt::Key_F) << alt_shift << 5;
    QTest::newRow("Alt+Shift+Q") << int(Qt::Key_Q) << alt_shift << 16;
  }

  void AltLettersChooseTabsBeforeTheMenus() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, tab);
    Store("Database", QString::fromStdString(folder_));
    StartActive();
    for (QWidget* focus :
         {static_cast<QWidget*>(W().DBGrid1), static_cast<QWidget*>(W().TabSet1)}) {
      W().TabSet1->SetTabIndex(tab == 0 ? 1 : 0);
      focus->setFocus();
      QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      QCOMPARE(W().TabSet1->TabIndex(), tab);
      QVERIFY(!W().File1->isVisible());
      QVERIFY(!W().Edit1->isVisible());
      QVERIFY(!W().Help1->isVisible());
      QCOMPARE(W().MainMenu1->activeAction(), nullptr);
    }
    QVERIFY(messages_.empty());
  }

  void F10AndTheAltKeyStillReachTheMenus() {
    Store("Database", QString::fromStdString(folder_));
    StartActive();
    W().DBGrid1->setFocus();
    QTest::keyClick(W().DBGrid1, Qt::Key_F10);
    QTRY_VERIFY(W().File1->isVisible());
    QTest::keyClick(W().File1, Qt::Key_Escape);
    QTRY_VERIFY(!W().File1->isVisible());
    QTest::keyClick(W().MainMenu1, Qt::Key_Escape);
    W().DBGrid1->setFocus();
    QTest::keyPress(W().DBGrid1, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(W().DBGrid1, Qt::Key_Alt, Qt::NoModifier);
    QTRY_COMPARE(W().MainMenu1->activeAction(), W().File1->menuAction());
    QCOMPARE(W().TabSet1->TabIndex(), 0);
  }

  void MenuItemsHaveTheirCaptionsShortcutsAndHelpTopics() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    struct Item {
      QAction* action;
      const char* caption;
      QKeySequence shortcut;
      int help;
    };
    const Item items[] = {
        {W().File1->menuAction(), "&File", {}, 4},
        {W().File1->findChild<QAction*>(QStringLiteral("NewBook1")), "New Book ...", {}, 4},
        {W().Open1, "Open ...", {}, 0},
        {W().Import1, "Import ...", {}, 4},
        {W().Export1, "Export ...", {}, 4},
        {W().PrintSetup1, "Print Setup ...", {}, 4},
        {W().Print1, "Print", QKeySequence(Qt::CTRL | Qt::Key_P), 8},
        {W().Exit1, "E&xit", {}, 4},
        {W().Edit1->menuAction(), "&Edit", {}, 7},
        {W().AddEntry1, "Add Entry", QKeySequence(Qt::CTRL | Qt::Key_A), 7},
        {W().AmendEntry1, "Amend Entry", QKeySequence(Qt::CTRL | Qt::Key_M), 7},
        {W().DeleteEntry1, "Delete Entry", QKeySequence(Qt::CTRL | Qt::Key_Delete), 7},
        {W().ViewEntry1, "View Entry", QKeySequence(Qt::CTRL | Qt::Key_V), 3},
        {W().Help1->menuAction(), "&Help", {}, 4},
        {W().HelpContents1, "Help &Contents", {}, 4},
        {W().About1, "&About", {}, 4},
    };
    for (const Item& item : items) {
      QCOMPARE(item.action->text(), QString::fromLatin1(item.caption));
      QCOMPARE(item.action->shortcut(), item.shortcut);
      QCOMPARE(HelpContext(item.action), item.help);
    }
    // Import and Export come after Open, Print Labels for All Entries after Print; the separators
    // sit before Exit and after Help Contents.
    QList<QAction*> file = W().File1->actions();
    QCOMPARE(file.size(), 14);  // with the four recent books and their separator
    QCOMPARE(file.indexOf(W().Import1), file.indexOf(W().Open1) + 1);
    QCOMPARE(file.indexOf(W().Export1), file.indexOf(W().Import1) + 1);
    QCOMPARE(file.indexOf(W().PrintSetup1), file.indexOf(W().Export1) + 1);
    QCOMPARE(file.indexOf(W().PrintLabels1), file.indexOf(W().Print1) + 1);
    QVERIFY(file[file.indexOf(W().PrintLabels1) + 1]->isSeparator());
    // The recent books between Print Labels for All Entries and Exit, each in a section of its
    // own; Exit stays last.
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(file.indexOf(W().RecentBookItems[i]), file.indexOf(W().PrintLabels1) + 2 + i);
    }
    QVERIFY(file[file.indexOf(W().Exit1) - 1]->isSeparator());
    QCOMPARE(file.last(), W().Exit1);
    // About Qt after About.
    QList<QAction*> help = W().Help1->actions();
    QCOMPARE(help.size(), 4);
    QVERIFY(help[1]->isSeparator());
    QCOMPARE(help.indexOf(W().AboutQt1), help.indexOf(W().About1) + 1);
    QCOMPARE(W().AboutQt1->text(), QStringLiteral("About &Qt"));
    QCOMPARE(HelpContext(W().AboutQt1), 4);
    QCOMPARE(HelpContext(W().TabSet1), 5);
    QCOMPARE(HelpContext(W().DBGrid1), 6);
  }

  // Screen readers, tests and the window itself find every item by its object name.
  void EveryMenuItemHasItsOwnName() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    QStringList names;
    for (QMenu* menu : {W().File1, W().Edit1, W().Help1}) {
      for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) names << action->objectName();
      }
    }
    QVERIFY(names.contains(QStringLiteral("Find1")));
    QVERIFY(names.contains(QStringLiteral("UndoDelete1")));
    QVERIFY(!names.contains(QString()));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
  }

  void LayoutAndStatusPanels() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    QCOMPARE(W().Panel1->height(), 25);
    QCOMPARE(W().TabSet1->height(), 24);
    QVERIFY(W().Panel1->geometry().bottom() < W().TabSet1->geometry().top());
    QVERIFY(W().TabSet1->geometry().bottom() < W().DBGrid1->geometry().top());
    QCOMPARE(W().StatusPanels[0]->width(), 210);
    QCOMPARE(W().StatusPanels[1]->width(), 100);
    QCOMPARE(W().StatusPanels[2]->width(), 50);
    QCOMPARE(W().StatusBar1->height(), 19);
    QStringList titles;
    for (int c = 0; c < 4; ++c)
      titles << W().DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles,
             QStringList({"Surname / Company", "Christian Names", "Town / City", "Telephone No."}));
    // The caption is painted; task bars and window switchers read the platform window's title.
    QCOMPARE(W().windowTitle(), QStringLiteral("Mervane"));
    QCOMPARE(W().windowHandle()->title(), QStringLiteral("Quillory"));
    // The counts panel widens for a long text; the others keep their widths.
    W().StatusPanels[1]->setText(QStringLiteral("46393 : 1205000 Entries"));
    QTRY_VERIFY(W().StatusPanels[1]->width() >=
                W().StatusPanels[1]->fontMetrics().horizontalAdvance(W().StatusPanels[1]->text()));
    QCOMPARE(W().StatusPanels[0]->width(), 210);
    QCOMPARE(W().StatusPanels[2]->width(), 50);
  }

  void ColumnWidthsFollowTheOuterWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("default 600") << 600 << QList<int>{150, 150, 125, 120};
    QTest::newRow("minimum 440") << 440 << QList<int>{110, 110, 93, 88};
    QTest::newRow("odd 803") << 803 << QList<int>{200, 200, 165, 160};
  }

  void ColumnWidthsFollowTheOuterWidth() {
    QFETCH(int, width);
    QFETCH(QList<int>, columns);
    Store("Database", QString::fromStdString(folder_));
    Start();
    // A width the user dragged is replaced at the next resize.
    W().DBGrid1->SetColumnWidth(0, 33);
    W().resize(width, 300);
    QTRY_COMPARE(W().width(), width);
    for (int c = 0; c < 4; ++c) QCOMPARE(W().DBGrid1->ColumnWidth(c), columns[c]);
  }

  void MaximisedWindowIsHeldTo640By480OnLargerScreens() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    W().ToggleMaximized();
    QTRY_COMPARE(W().size(), QSize(640, 480));
    QVERIFY(W().isMaximized());
    for (int c = 0; c < 4; ++c) {
      QCOMPARE(W().DBGrid1->ColumnWidth(c), (QList<int>{160, 160, 133, 128})[c]);
    }
    // Closed while maximised: the maximised window's place and size are stored.
    QPoint pos = W().pos();
    W().close();
    QCOMPARE(Stored("LeftPos"), QString::number(pos.x()));
    QCOMPARE(Stored("TopPos"), QString::number(pos.y()));
    QCOMPARE(Stored("WndWidth"), QStringLiteral("640"));
    QCOMPARE(Stored("WndHeight"), QStringLiteral("480"));
  }

  void MaximisedWindowFillsA640By480Screen() {
    Store("Database", QString::fromStdString(folder_));
    window_ = std::make_unique<MainWindow>();
    QScreen* small = QGuiApplication::screens().at(1);
    window_->setScreen(small);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->move(small->geometry().topLeft() + QPoint(10, 10));
    QTRY_COMPARE(W().screen(), small);
    W().ToggleMaximized();
    QTRY_COMPARE(W().geometry(), small->availableGeometry());
    QCOMPARE(W().size(), QSize(640, 480));
  }

  void MinimumTrackingSizeHoldsTheFrameAndScrollsTheTabs() {
    Store("Database", QString::fromStdString(folder_));
    StartActive();
    QCOMPARE(W().MinTrackSize(), QSize(440, 296));
    // Drag the right edge far to the left, then the bottom edge far up.
    auto drag = [&](QPoint from, QPoint delta) {
      QTest::mousePress(&W(), Qt::LeftButton, {}, from);
      QMouseEvent move(QEvent::MouseMove, QPointF(from + delta),
                       QPointF(W().mapToGlobal(from + delta)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(&W(), &move);
      QTest::mouseRelease(&W(), Qt::LeftButton, {}, from + delta);
    };
    drag(QPoint(W().width() - 2, 150), QPoint(-400, 0));
    QTRY_COMPARE(W().width(), 440);
    W().resize(440, 400);
    QTRY_COMPARE(W().height(), 400);
    drag(QPoint(200, W().height() - 2), QPoint(0, -300));
    QTRY_COMPARE(W().height(), 296);
    // At the minimum width not every tab fits; a letter's key scrolls its tab into view.
    QVERIFY(W().TabSet1->ScrollerVisible());
    QVERIFY(W().TabSet1->TabRect(25).isNull());
    W().TabSet1->setFocus();
    QTest::keyClick(W().TabSet1, Qt::Key_Z);
    QCOMPARE(W().TabSet1->TabIndex(), 25);
    QVERIFY(!W().TabSet1->TabRect(25).isNull());
    QVERIFY(W().TabSet1->TabRect(25).right() < W().TabSet1->ScrollLeftButton()->x());
    QTest::keyClick(W().TabSet1, Qt::Key_A);
    QVERIFY(!W().TabSet1->TabRect(0).isNull());
  }

  void GradientCaptionIsSetUpAndPaintsTheTitleBar() {
    Store("Database", QString::fromStdString(folder_));
    StartActive();
    TGradientCaption* caption = W().GradientCaption1;
    QVERIFY(caption != nullptr);
    QCOMPARE(caption->parent(), &W());
    QCOMPARE(caption->GradientColor(), clBlue);
    QCOMPARE(caption->ProductCaption(), QStringLiteral("Quillory"));
    QCOMPARE(caption->ProductCaptionColor(), clYellow);
    QCOMPARE(caption->CaptionColor(), clYellow);
    QCOMPARE(caption->ProductCaptionFontStyle(), TFontStyles(fsBold | fsItalic));
    QCOMPARE(caption->CaptionFontStyle(), TFontStyles(fsBold | fsItalic));
    // Each frame paint reaches the painter through the window procedure: its solid blue block
    // lies under the product caption, 100 pixels from the frame.
    int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    QImage shot = W().grab().toImage();
    QCOMPARE(shot.pixelColor(fx + 97, fy + 16), QColor(0, 0, 255));
    QCOMPARE(shot.pixelColor(fx + 2, fy + 17), QColor(0, 0, 255));
  }

  // The title colours come from the per-user colour store, which the user or another program
  // may have filled with anything: a colour that cannot be read is reported, and the window
  // starts and works all the same.
  void UnreadableTitleColourIsReportedAndTheWindowStarts_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << QStringLiteral("\"dark blue\"")
                               << QStringLiteral("'d' is not a valid integer value");
    QTest::newRow("not text") << QStringLiteral("dword:00ff0000")
                              << QStringLiteral("Invalid data type for 'ActiveTitle'");
  }
  void UnreadableTitleColourIsReportedAndTheWindowStarts() {
    QFETCH(QString, value);
    QFETCH(QString, message);
    Store("Database", QString::fromStdString(folder_));
    {
      QFile hive(Registry::HiveFile());
      QVERIFY(hive.open(QIODevice::Append));
      hive.write(("\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"ActiveTitle\"=" + value + "\n")
                     .toUtf8());
    }
    Start();
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].text, message);
    QVERIFY(W().Query1.Active());
    QCOMPARE(GridRows(), 2);
    QCOMPARE(Counts(), QStringLiteral("7 : 7 Entries"));
  }

  void HelpContentsAndAbout() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    QCOMPARE(Application::Instance().HelpFile(), Application::ProgramFolder() + "pellanor.hlp");
    W().About1->trigger();
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].title, Application::Instance().Title());
    QCOMPARE(messages_[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Quillory 1.0"));
    W().HelpContents1->trigger();
    QCOMPARE(Application::Instance().HelpFile(), QStringLiteral("Pellanor.hlp"));
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != &W() && w->isVisible() && !w->inherits("QMenu")) w->close();
    }
  }

  void ClosingTheMainWindowClosesTheLabelWindows() {
    Store("Database", QString::fromStdString(folder_));
    Start();
    W().Print1->trigger();
    W().Print1->trigger();
    auto visible_others = [&] {
      int n = 0;
      for (QWidget* w : QApplication::topLevelWidgets()) n += w != &W() && w->isVisible();
      return n;
    };
    QCOMPARE(visible_others(), 2);
    W().close();
    QCOMPARE(visible_others(), 0);
    QVERIFY(messages_.empty());
  }

  // A setting of the wrong type stops start-up before the later ones are read; close must not
  // put values the window never had (an empty folder) in their place.
  void ASettingStartUpNeverReadIsNotOverwrittenAtClose() {
    const QString hive = settings_->filePath(QStringLiteral("hive.reg"));
    QFile file(hive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"
        "\"WndWidth\"=dword:00000400\n\"Database\"=\"" +
        QByteArray::fromStdString(folder_) + "\"\n");
    file.close();
    Start();
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].text, QStringLiteral("Invalid data type for 'WndWidth'"));
    W().close();
    QCOMPARE(Stored("Database"), QString::fromStdString(folder_));
    QCOMPARE(Stored("WndHeight"), QStringLiteral("<missing>"));
    QCOMPARE(Stored("LeftPos"), QString::number(W().x()));  // read, so written back
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\"WndWidth\"=dword:00000400"));
  }

  void ExitClosesAndStoresTheSettings() {
    Store("Database", QString::fromStdString(folder_));
    Store("WndWidth", QStringLiteral("0x258"));
    Start();
    W().resize(500, 320);
    QTRY_COMPARE(W().size(), QSize(500, 320));
    W().move(30, 40);
    QTRY_COMPARE(W().pos(), QPoint(30, 40));
    W().Exit1->trigger();
    QVERIFY(!W().isVisible());
    QCOMPARE(Stored("LeftPos"), QStringLiteral("30"));
    QCOMPARE(Stored("TopPos"), QStringLiteral("40"));
    QCOMPARE(Stored("WndWidth"), QStringLiteral("500"));
    QCOMPARE(Stored("WndHeight"), QStringLiteral("320"));
    QCOMPARE(Stored("Database"), QString::fromStdString(folder_));
    // And the next start brings the size back.
    window_.reset();
    Start();
    QCOMPARE(W().size(), QSize(500, 320));
  }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
