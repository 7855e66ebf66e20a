// File, "Print Labels for All Entries ...": its place after Print, its shortcut and help topic,
// and the window it opens over the current letter; Print itself is left as it was.
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "find/FindDialog.h"
#include "labels/LabelSheetDialog.h"
#include "support/RecordMessages.h"
#include "support/TestPrinters.h"
#include "support/TestTable.h"
#include "support/WhenModal.h"
#include "toolkit/Application.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/TabSet.h"

using namespace quillory;

// Runs one scenario against a real MainWindow on a four-entry table: first the File menu is
// inspected, then the label window is opened twice, once with Find closed and once with a Find
// result. The label window is modal, so its captions are copied into locals by a callback armed
// before each opening and compared once control returns. Message boxes are collected in messages_,
// which must still be empty after each opening.
class LabelSheetCommandTest : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;
  // A member rather than a local, because QTemporaryDir deletes its folder when destroyed and the
  // settings file must last as long as the tests.
  QTemporaryDir settings_;

 private slots:
  void initTestCase() {
    quillory::testing::ChooseTestPrinters();
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
    qputenv("QUILLORY_REGISTRY", settings_.filePath(QStringLiteral("hive.reg")).toLocal8Bit());
  }

  void menuItemFollowsPrintAndOpensTheWindowOverTheCurrentLetter() {
    const std::string folder = quillory::testing::MakeTempFolder();
    // Kemp and Kerr give K 2 of the 4 entries; only Brook contains "br", so the later search finds
    // 1.
    quillory::testing::WriteTestTable(
        folder, {{.name1 = "Kemp"}, {.name1 = "Abel"}, {.name1 = "Kerr"}, {.name1 = "Brook"}});
    // Must come before the window is built, which reads the folder at start-up.
    quillory::testing::Store(QStringLiteral("Database"), QString::fromStdString(folder));
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    const QList<QAction*> items = w.File1->actions();
    const qsizetype print = items.indexOf(w.Print1);
    // indexOf gives -1 for a missing action; the upper bound keeps print + 1 and print + 2 inside
    // the list.
    QVERIFY(print >= 0 && print + 2 < items.size());
    QCOMPARE(items[print + 1], w.PrintLabels1);
    QVERIFY(items[print + 2]->isSeparator());
    QCOMPARE(items.last(), w.Exit1);
    QCOMPARE(w.PrintLabels1->text(), QStringLiteral("Print Labels for All Entries ..."));
    QCOMPARE(w.PrintLabels1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    QCOMPARE(HelpContext(w.PrintLabels1), kLabelSheetHelpTopic);
    // Print keeps its own text, shortcut and topic.
    QCOMPARE(w.Print1->text(), QStringLiteral("Print"));
    QCOMPARE(w.Print1->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QCOMPARE(HelpContext(w.Print1), 8);

    // Tabs count from 0 at A, so K is 10.
    w.TabSet1->SetTabIndex('K' - 'A');
    QString title, letter, all, find;
    // Starts true so that the check for a disabled choice fails if the callback never ran.
    bool find_enabled = true;
    // What the window offers, read as it opens.
    auto arm = [&] {
      quillory::testing::WhenModal<LabelSheetDialog>([&](LabelSheetDialog* d) {
        title = d->windowTitle();
        letter = d->LetterEntries->text();
        all = d->AllEntries->text();
        find = d->FindEntries->text();
        find_enabled = d->FindEntries->isEnabled();
      });
    };
    arm();
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(messages_.empty());
    QCOMPARE(title, QStringLiteral("Print Labels"));
    QCOMPARE(letter, QStringLiteral("Those under 'K' (2 entries)"));
    QCOMPARE(all, QStringLiteral("The whole table (4 entries)"));
    QVERIFY(!find_enabled);  // the Find window is closed

    // With the Find window open, its result is on offer.
    w.Find1->trigger();
    QVERIFY(w.FindDialog1() != nullptr && w.FindDialog1()->isVisible());
    w.FindDialog1()->SearchEdit->setText(QStringLiteral("br"));
    w.FindDialog1()->StartSearch();
    // The search finishes asynchronously, so its count is settled only after this wait.
    QTRY_VERIFY(w.FindDialog1()->SearchFinished());
    // Otherwise the title left from the first opening would satisfy the comparison below.
    title.clear();
    arm();
    w.PrintLabels1->trigger();
    QVERIFY(messages_.empty());
    QCOMPARE(title, QStringLiteral("Print Labels"));
    QVERIFY(find_enabled);
    QCOMPARE(find, QStringLiteral("The Find result (1 entry)"));
  }
};

QTEST_MAIN(LabelSheetCommandTest)
#include "tst_label_sheet_command.moc"
