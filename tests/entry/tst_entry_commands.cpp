// The entry commands through the real main window: the Edit menu's shortcuts and the grid's
// double-click open a fresh dialog in their mode, the counts follow, Delete asks first.
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/MainWindow.h"
#include "data/LetterQuery.h"
#include "entry/EntryDialog.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/DBGrid.h"
#include "toolkit/MessageBoxes.h"

using namespace quillory;
using quillory::testing::ReadTestTable;
using quillory::testing::TestEntry;

namespace {

// The tests drive the commands of a live MainWindow over three entries in a temporary folder, then
// compare what the window, the query and the file hold. A dialog blocks the command that opened
// it, so a test first hands its actions to WhenDialogOpens and only then gives the command; in the
// other order nothing would close the dialog. Message boxes go to a seam that records them in
// messages_ and replies from answer_. init() builds table, registry file and window anew for each
// test, and cleanup() cancels waits before it drops the window.
const std::vector<TestEntry> kEntries = {
    {.name1 = "Abbot", .name2 = "Ann", .town = "Leeds"},
    {.name1 = "Adams", .name2 = "", .town = "Hull"},
    {.name1 = "Baker", .name2 = "Bob", .town = "York"},
};

// Bumped after each test: a wait left over from a failed test must not act on the next one.
int wait_generation = 0;

// Runs `act` on the entry dialog once it is the active modal window, then makes sure it is
// gone even if `act` did not close it (a failed check must not leave exec() waiting).
void WhenDialogOpens(std::function<void(EntryDialog*)> act) {
  // The function sits behind a shared pointer so that the lambda can hand itself to the timer
  // again after WhenDialogOpens has returned.
  auto poll = std::make_shared<std::function<void()>>();
  // Copied by value, so each wait keeps the number it was armed under: one armed at 4 finds 5
  // after cleanup() and stops polling.
  const int generation = wait_generation;
  *poll = [act, poll, generation] {
    if (generation != wait_generation) return;
    // The cast gives null both when no modal window is open and when the modal one is of another
    // type; either way the wait looks again 10 ms later.
    auto* dialog = qobject_cast<EntryDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      QTimer::singleShot(10, *poll);
      return;
    }
    // `act` may close the dialog and so destroy it; the guarded pointer then turns null and is
    // tested before isVisible(). A failed QCOMPARE inside `act` returns from that lambda only, so
    // the Rejected below still ends exec().
    QPointer<EntryDialog> guard(dialog);
    act(dialog);
    if (guard && guard->isVisible()) guard->done(QDialog::Rejected);
  };
  // The first look happens when an event loop next runs. That may be the wait in Key(), before any
  // dialog exists, which is why the poll has to repeat.
  QTimer::singleShot(10, *poll);
}

}  // namespace

class TestEntryCommands : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;
  // The reply to boxes titled "Warning", which here means the delete question; other boxes get
  // kOk. Set it before giving the command.
  MsgButton answer_ = MsgButton::kOk;
  std::string folder_;
  // Keeps the registry file's folder in being while the window runs; init() replaces it, which
  // removes the previous test's folder.
  std::unique_ptr<QTemporaryDir> settings_;
  std::unique_ptr<MainWindow> window_;

  MainWindow& Window() { return *window_; }
  // Entries under the current letter, then entries in the whole table: with the letter A at the
  // start it reads "2 : 3 Entries".
  QString Counts() { return Window().StatusPanelText(1); }
  QString GridCell(int row, int column) {
    return Window().DBGrid1->model()->index(row, column).data().toString();
  }
  // A shortcut of the window, typed on its grid (the window is active again after a dialog).
  void Key(int key) {
    window_->activateWindow();
    // A failed wait marks the test as failed but returns only from Key(), without typing the key;
    // the calling test goes on to its next check.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(Window().DBGrid1, Qt::Key(key), Qt::ControlModifier);
  }

 private slots:
  void initTestCase() {
    InitToolkit();
    // The lambda keeps `this`, so messages land in the member that init() clears. Each request is
    // recorded before it is answered.
    SetMessageSeam([this](const MessageRequest& r) {
      messages_.push_back(r);
      return r.title == "Warning" ? answer_ : MsgButton::kOk;
    });
  }

  // Every test starts a window over a fresh table, on the letter A.
  void init() {
    messages_.clear();
    answer_ = MsgButton::kOk;
    folder_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder_, kEntries);
    settings_ = std::make_unique<QTemporaryDir>();
    const QString hive = settings_->filePath("registry.reg");
    QFile file(hive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\r\n\"Database\"=\"" +
        QByteArray::fromStdString(folder_) + "\"\r\n");
    // Closing writes the buffered text out, so the file is complete before the window is built.
    file.close();
    // Set before the window is built, so that it opens on this test's folder.
    qputenv("QUILLORY_REGISTRY", hive.toLocal8Bit());
    window_ = std::make_unique<MainWindow>();
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    window_->DBGrid1->setFocus();
    // Abbot and Adams, but not Baker.
    QCOMPARE(Window().Query1.RecordCount(), 2);
    // Start-up must raise no message, since the tests below count messages from zero.
    QVERIFY(messages_.empty());
  }
  void cleanup() {
    // Bumped before the window goes, so that no wait of this test can act from here on.
    ++wait_generation;
    window_.reset();
  }

  void addThroughCtrlAStoresAndCounts() {
    // The QPointer turns null by itself when the dialog is deleted, which is what the check after
    // Key() relies on.
    QPointer<EntryDialog> seen;
    WhenDialogOpens([&](EntryDialog* d) {
      seen = d;
      QCOMPARE(d->windowTitle(), QString("Add Entry"));
      d->eName1->setFocus();
      QTest::keyClicks(d->eName1, "Archer");
      QTest::keyClick(d->eName1, Qt::Key_Return);
    });
    Key(Qt::Key_A);
    QVERIFY(!seen);  // destroyed once closed
    QVERIFY(messages_.empty());
    // Archer falls under A, so both figures rise by one from "2 : 3".
    QCOMPARE(Counts(), QString("3 : 4 Entries"));
    QCOMPARE(ReadTestTable(folder_).back().name1, std::string("Archer"));
    QCOMPARE(GridCell(2, 0), QString("Archer"));
  }

  void addCancelledStillShowsTheCounts() {
    // A planted text: the counts can only match below if the command rewrites the panel even after
    // a cancel.
    Window().StatusPanels[1]->setText("stale");
    WhenDialogOpens([&](EntryDialog* d) {
      QTest::keyClicks(d->eName1, "Nobody");
      QTest::keyClick(d->eName1, Qt::Key_Escape);
    });
    Window().AddEntry1->trigger();
    QCOMPARE(Counts(), QString("2 : 3 Entries"));
    QCOMPARE(Window().DBGrid1->model()->rowCount(), 2);
    QCOMPARE(ReadTestTable(folder_).size(), size_t(3));
  }

  void amendThroughCtrlMChangesTheGrid() {
    // Rows count from zero, so this is Adams.
    Window().Query1.MoveTo(1);
    WhenDialogOpens([&](EntryDialog* d) {
      QCOMPARE(d->windowTitle(), QString("Amend Entry"));
      QCOMPARE(d->eName1->text(), QString("Adams"));
      d->eTown->setFocus();
      // With everything selected the typed text replaces "Hull" instead of being added to it.
      d->eTown->selectAll();
      QTest::keyClicks(d->eTown, "Hove");
      QTest::keyClick(d->eTown, Qt::Key_Return);
    });
    Key(Qt::Key_M);
    QVERIFY(messages_.empty());
    QCOMPARE(GridCell(1, 2), QString("Hove"));
    QCOMPARE(ReadTestTable(folder_)[1].town, std::string("Hove"));
  }

  void eachCommandShowsAFreshDialog() {
    // What was typed into a cancelled dialog does not come back in the next one.
    WhenDialogOpens([&](EntryDialog* d) {
      QTest::keyClicks(d->eName1, "Typed");
      QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
    });
    // The query still stands on its first row, so all three Amend dialogs in this test show Abbot.
    Key(Qt::Key_M);
    QString shown;
    EntryDialog* second = nullptr;
    WhenDialogOpens([&](EntryDialog* d) {
      second = d;
      shown = d->eName1->text();
      // Changes a label of this dialog only; the third dialog must show the original label again.
      d->Edit1->setText("changed label");
      QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    Key(Qt::Key_M);
    QCOMPARE(shown, QString("Abbot"));
    QString label;
    WhenDialogOpens([&](EntryDialog* d) {
      label = d->Edit1->text();
      QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    Key(Qt::Key_M);
    QCOMPARE(label, QString("Surname / Company"));
    QVERIFY(second != nullptr);
    QVERIFY(messages_.empty());
  }

  void viewByCtrlVAndByDoubleClick() {
    for (int way = 0; way < 2; ++way) {
      QString caption;
      // Both values start out wrong for a View dialog, so the checks below also fail if the dialog
      // never opened.
      bool editable = true;
      WhenDialogOpens([&](EntryDialog* d) {
        caption = d->windowTitle();
        editable = d->eName1->isEnabled();
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
      });
      if (way == 0) {
        Key(Qt::Key_V);
      } else {
        DBGrid* grid = Window().DBGrid1;
        const QRect cell = grid->visualRect(grid->model()->index(1, 0));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
      }
      QCOMPARE(caption, QString("View Entry"));
      QVERIFY(!editable);
      QCOMPARE(Window().Query1.State(), DatasetState::kBrowse);
    }
    // Ctrl+V left the query on row 0; only the double-click, aimed at row 1, can have moved it.
    QCOMPARE(Window().Query1.RecNo(), 1);  // the double-click chose the row first
    QVERIFY(messages_.empty());
  }

  void deleteAsksWithTheExactText_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("names");
    QTest::newRow("both names") << 0 << "Abbot.  Ann";
    // The separator, a full stop and two blanks, stays even when the second name is empty.
    QTest::newRow("no Christian names") << 1 << "Adams.  ";
  }
  void deleteAsksWithTheExactText() {
    QFETCH(int, row);
    QFETCH(QString, names);
    Window().Query1.MoveTo(row);
    // Refused, so that only the question is looked at and nothing follows it.
    answer_ = MsgButton::kNo;
    Key(Qt::Key_Delete);
    QCOMPARE(messages_.size(), size_t(1));
    const MessageRequest& r = messages_[0];
    QCOMPARE(r.text, "You are about to delete the following entry : \n\r" + names +
                         "\n\rDo you wish to continue?");
    QCOMPARE(r.title, QString("Warning"));
    QCOMPARE(int(r.icon), int(MsgIcon::kWarning));
    QCOMPARE(r.buttons.size(), size_t(2));
    QCOMPARE(int(r.buttons[0]), int(MsgButton::kYes));
    QCOMPARE(int(r.buttons[1]), int(MsgButton::kNo));
    QCOMPARE(int(r.default_button), int(MsgButton::kYes));
    QCOMPARE(int(r.escape_button), int(MsgButton::kNo));
  }

  void deleteOnlyOnYes_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Yes") << int(MsgButton::kYes) << true;
    QTest::newRow("No or Esc") << int(MsgButton::kNo) << false;
    // Closing the box gives neither Yes nor No, and must count as a refusal.
    QTest::newRow("close box") << int(MsgButton::kNone) << false;
  }
  void deleteOnlyOnYes() {
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    answer_ = MsgButton(answer);
    const QString counts_before = Counts();
    Window().Query1.MoveTo(1);
    Window().DeleteEntry1->trigger();
    QCOMPARE(messages_.size(), size_t(1));
    const auto stored = ReadTestTable(folder_);
    QCOMPARE(stored.size(), size_t(deleted ? 2 : 3));
    if (deleted) {
      // Adams is gone and the other two keep their order; of these only Abbot is under A, hence "1
      // : 2".
      QCOMPARE(stored[0].name1 + stored[1].name1, std::string("AbbotBaker"));
      QCOMPARE(Counts(), QString("1 : 2 Entries"));
      QCOMPARE(Window().DBGrid1->model()->rowCount(), 1);
      QCOMPARE(Window().Query1.State(), DatasetState::kBrowse);
    } else {
      // Left in Edit with nothing changed: the next settle drops it and stores nothing.
      QCOMPARE(Window().Query1.State(), DatasetState::kEdit);
      Window().Query1.Refresh();
      QCOMPARE(ReadTestTable(folder_).size(), size_t(3));
      QCOMPARE(Counts(), counts_before);
    }
  }

  void deleteOnALetterWithoutEntries() {
    Window().SelectInitial(LetterPattern('Q'));
    // Even a Yes has nothing to delete here: the names in the question are empty and all three
    // entries stay.
    answer_ = MsgButton::kYes;
    Key(Qt::Key_Delete);
    QCOMPARE(messages_.size(), size_t(1));  // the question, and no error after it
    QCOMPARE(messages_[0].text, QString("You are about to delete the following entry : \n\r.  "
                                        "\n\rDo you wish to continue?"));
    QCOMPARE(ReadTestTable(folder_).size(), size_t(3));
    QCOMPARE(Counts(), QString("0 : 3 Entries"));
    QCOMPARE(Window().Query1.State(), DatasetState::kBrowse);
  }

  void deleteOnAClosedQueryAsksNothing() {
    Window().Query1.Close();
    Key(Qt::Key_Delete);
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].text, QString("Cannot perform this operation on a closed dataset"));
    // The single message is the error; another title than "Warning" shows that the question was
    // not asked.
    QVERIFY(messages_[0].title != "Warning");
  }
};

// Supplies main() with a QApplication and runs the slots. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEntryCommands)
#include "tst_entry_commands.moc"
