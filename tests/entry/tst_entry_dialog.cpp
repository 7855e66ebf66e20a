// The entry dialog over a real table in each of its modes: what it shows, what each way out of
// it leaves in the query and in the file.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "data/Dataset.h"
#include "data/EntryRecord.h"
#include "data/LetterQuery.h"
#include "entry/EntryDialog.h"
#include "support/RecordMessages.h"
#include "support/Skip.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"

using namespace quillory;
using quillory::testing::ReadTestTable;
using quillory::testing::TestEntry;

// The tests open EntryDialog directly on a query, without the main window, and follow a change
// from the keys typed through the query's state to the bytes of VESK.DBF. A Bench holds the table
// folder, query, data source and dialog of one test: choose the letter, move the query if another
// row is wanted, call Open() with a mode, act, then leave by OK or LeaveBy(). The dialog is shown
// with show(), so the test keeps control while it is open. Messages are recorded and counted,
// which is how a silent success is told from a reported failure.
Q_DECLARE_METATYPE(quillory::EntryMode)

namespace {

// Under the letter B the query holds Baker as row 0 and Bond as row 1, while in the file they are
// records 1 and 2, after Abbot. Under Q it holds nothing.
const std::vector<TestEntry> kEntries = {
    {"Abbot", "Ann", "1 Mill Lane", "Headingley", "Leeds", "LS6 1AA", "0113 1", "0113 2", "n1",
     "n2", "n3"},
    {"Baker", "Bob", "2 High St", "", "York", "YO1 2BB", "01904 3", "", "", "", ""},
    {"Bond", "", "3 Low St", "", "Bath", "", "", "", "", "", ""},
};

// How the user leaves a dialog without OK.
enum class Leave { kCancelButton, kEscape, kCloseBox };

// Everything one test needs, built afresh in it, so no test sees another's table. The default
// letter B gives two rows.
struct Bench {
  // Query1 over the entries under one letter, as the main window keeps it.
  explicit Bench(char letter = 'B', const std::vector<TestEntry>& entries = kEntries)
      : folder(quillory::testing::MakeTempFolder()) {
    // The table has to exist before the query selects from it.
    quillory::testing::WriteTestTable(folder, entries);
    query.SetDatabaseName(folder);
    SelectInitial(query, LetterPattern(letter));
    source = std::make_unique<DataSource>(query);
  }

  EntryDialog* Open(EntryMode mode) {
    // A second call destroys the earlier dialog once the new one is built, so a pointer returned
    // before must not be used after it.
    dialog = std::make_unique<EntryDialog>(query, *source);
    // The constructor does not take the mode, so it is set between building the dialog and showing
    // it.
    dialog->EntryDialogMode = mode;
    dialog->show();
    dialog->activateWindow();
    // Only a warning, since the function has to return the dialog; the caller's own checks then
    // show what went wrong.
    if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
    return dialog.get();
  }

  // Types at the end of the edit's text, as after a click behind it.
  void Type(QLineEdit* edit, const QString& text) {
    // Focus gained by Tab would select the whole text, and typing would replace it. With the mouse
    // reason and end(false) nothing is selected, so "s" typed into "Bath" gives "Baths".
    edit->setFocus(Qt::MouseFocusReason);
    edit->end(false);
    QTest::keyClicks(edit, text);
  }

  void LeaveBy(Leave how) {
    switch (how) {
      case Leave::kCancelButton:
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        break;
      case Leave::kEscape:
        // Sent to the widget that has the focus, as a real key press would be, so Esc must also
        // work from inside an edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
      case Leave::kCloseBox:
        dialog->close();
        break;
    }
  }

  QByteArray FileBytes() const {
    // The folder's name already ends in a slash, so the file name is simply added to it.
    QFile file(QString::fromStdString(folder) + "VESK.DBF");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  // Members are destroyed in reverse order: the dialog goes before the source and the query it was
  // given, and the source before its query.
  std::string folder;
  Query query{"Query1"};
  std::unique_ptr<DataSource> source;
  std::unique_ptr<EntryDialog> dialog;
};

// The rows for tests that must hold for each way of leaving. The enum travels as an int and is
// turned back with Leave(how).
void AddLeaveRows() {
  QTest::addColumn<int>("how");
  QTest::newRow("Cancel") << int(Leave::kCancelButton);
  QTest::newRow("Esc") << int(Leave::kEscape);
  QTest::newRow("close box") << int(Leave::kCloseBox);
}

}  // namespace

class TestEntryDialog : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;

 private slots:
  void initTestCase() {
    InitToolkit();
    // The recorder keeps the address of messages_, so the vector must outlive every message; as a
    // member of the test object it does.
    quillory::testing::RecordMessages(&messages_);
  }
  void init() { messages_.clear(); }

  void opensEachModeAsItShould_data() {
    // EntryMode can serve as a column type because of the metatype declaration above.
    QTest::addColumn<EntryMode>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("name1");
    // The state column is what opening alone does to the query: View puts it in Edit, Add in
    // Insert, and Amend leaves it in Browse until something is typed.
    QTest::newRow("View") << EntryMode::View << "View Entry" << int(DatasetState::kEdit) << false
                          << "Baker";
    QTest::newRow("Add") << EntryMode::Add << "Add Entry" << int(DatasetState::kInsert) << true
                         << "";
    QTest::newRow("Amend") << EntryMode::Amend << "Amend Entry" << int(DatasetState::kBrowse)
                           << true << "Baker";
  }
  void opensEachModeAsItShould() {
    QFETCH(EntryMode, mode);
    QFETCH(QString, caption);
    QFETCH(int, state);
    QFETCH(bool, editable);
    QFETCH(QString, name1);
    Bench b;
    EntryDialog* d = b.Open(mode);
    QCOMPARE(d->windowTitle(), caption);
    QCOMPARE(int(b.query.State()), state);
    // Tried repeatedly, because the focus can arrive a moment after the window is active.
    QTRY_VERIFY(d->BitBtn1->hasFocus());
    QCOMPARE(d->eName1->text(), name1);
    for (BoundEdit* edit : d->BoundEdits()) {
      QVERIFY(edit != nullptr);
      QCOMPARE(edit->isEnabled(), editable);
      // Disabled and read-only are checked separately, as Qt keeps them as two independent
      // properties.
      QCOMPARE(edit->isReadOnly(), !editable);
    }
    // Label edits and buttons are left alone whatever the mode.
    QVERIFY(d->Edit1->isEnabled() && !d->Edit1->isReadOnly());
    QVERIFY(messages_.empty());
  }

  void controlsSitWhereTheyWereDesigned() {
    Bench b;
    EntryDialog* d = b.Open(EntryMode::Amend);
    struct Place {
      QWidget* w;
      QRect r;
      // Zero means that no length is checked, as for the labels and the buttons.
      int max_length;
    };
    // The order matters further down: places 0 to 10 are the bound edits, 11 to 19 the label
    // edits, and 20 and 21 the buttons. The tab and label checks index into it.
    const std::vector<Place> places = {
        {d->eName1, {152, 8, 193, 21}, 50},     {d->eName2, {152, 32, 193, 21}, 50},
        {d->eStreet, {152, 56, 193, 21}, 100},  {d->eArea, {152, 80, 193, 21}, 50},
        {d->eTown, {152, 104, 193, 21}, 50},    {d->ePostcode, {152, 128, 193, 21}, 10},
        {d->ePhone, {152, 152, 193, 21}, 15},   {d->eFax, {152, 176, 193, 21}, 15},
        {d->eNotes1, {152, 200, 273, 21}, 100}, {d->eNotes2, {8, 224, 417, 21}, 100},
        {d->eNotes3, {8, 248, 417, 21}, 100},   {d->Edit1, {8, 8, 143, 19}, 0},
        {d->Edit2, {8, 32, 143, 19}, 0},        {d->Edit3, {8, 56, 143, 19}, 0},
        {d->Edit4, {8, 80, 143, 19}, 0},        {d->Edit5, {8, 104, 143, 19}, 0},
        {d->Edit6, {8, 128, 143, 19}, 0},       {d->Edit7, {8, 152, 143, 19}, 0},
        {d->Edit8, {8, 176, 143, 19}, 0},       {d->Notes, {8, 200, 143, 19}, 0},
        {d->BitBtn1, {352, 40, 75, 25}, 0},     {d->BitBtn2, {352, 80, 75, 25}, 0},
    };
    for (const Place& p : places) {
      QCOMPARE(p.w->geometry(), p.r);
      // The cast holds because only line edits have a length above zero in the table.
      if (p.max_length > 0) QCOMPARE(static_cast<QLineEdit*>(p.w)->maxLength(), p.max_length);
    }
    QCOMPARE(d->size(), QSize(427, 273));
    // Centred on the work area by the outer frame (here, with no window manager, the window).
    QCOMPARE(d->frameGeometry().center(), d->screen()->availableGeometry().center());

    // Tab runs OK, Cancel, the eleven bound edits, then the nine label edits.
    QTRY_VERIFY(d->BitBtn1->hasFocus());
    QWidget* w = d->BitBtn1;
    // 22 presses for 22 widgets. The first leads to Cancel, the second to places[0], the 21st to
    // places[19], and the last to places[20], which is OK again, so the loop also checks that Tab
    // wraps round.
    for (size_t i = 1; i < places.size() + 1; ++i) {
      QTest::keyClick(w, Qt::Key_Tab);
      QWidget* expected = i == 1 ? d->BitBtn2 : places[i - 2].w;
      QCOMPARE(QApplication::focusWidget(), expected);
      w = expected;
    }

    const QStringList labels = {"Surname / Company", "Christian Names", "Street and Number",
                                "Area / Village",    "Town / City",     "Postcode",
                                "Telephone No.",     "Fax No.",         "Notes"};
    for (int i = 0; i < labels.size(); ++i) {
      auto* label = static_cast<QLineEdit*>(places[11 + i].w);
      QCOMPARE(label->text(), labels[i]);
      // A style sheet may change the palette only when the widget is polished, so this is forced
      // before the colours are read.
      label->ensurePolished();
      QCOMPARE(label->palette().color(QPalette::Text), QColor(0, 0, 255));
      QCOMPARE(label->palette().color(QPalette::Base), d->palette().color(QPalette::Button));
    }
    QCOMPARE(d->BitBtn1->text(), QString("OK"));
    QCOMPARE(d->BitBtn2->text(), QString("Cancel"));
    QVERIFY(!d->BitBtn1->icon().isNull() && !d->BitBtn2->icon().isNull());
    QVERIFY(d->BitBtn1->isDefault());
  }

  void addThenOkAtOnceStoresAnEmptyEntry() {
    Bench b;
    EntryDialog* d = b.Open(EntryMode::Add);
    QTRY_VERIFY(d->BitBtn1->hasFocus());
    QTest::keyClick(d->BitBtn1, Qt::Key_Return);
    QVERIFY(!d->isVisible());
    QVERIFY(messages_.empty());
    const auto stored = ReadTestTable(b.folder);
    QCOMPARE(stored.size(), size_t(4));
    // The joined text is empty only if each of the four fields is.
    QCOMPARE(stored[3].name1 + stored[3].name2 + stored[3].town + stored[3].notes3, std::string());
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
  }

  void addStoresTheTextAsTyped() {
    Bench b;
    EntryDialog* d = b.Open(EntryMode::Add);
    const QString western = QString::fromUtf8("  Ésprit ß £ ");
    b.Type(d->eName1, "  Bundy");
    d->eName2->setFocus();
    QTest::keyClicks(d->eName2, western);
    // Sixteen characters typed into an edit that takes ten: what is left is "BD1 1AA-TO".
    b.Type(d->ePostcode, "BD1 1AA-TOO-LONG");
    // Likewise 120 characters are cut to 100.
    b.Type(d->eNotes3, QString(120, QChar('n')));
    QCOMPARE(b.query.State(), DatasetState::kInsert);
    QTest::keyClick(d->eNotes3, Qt::Key_Return);  // Enter in an edit is OK
    QVERIFY(!d->isVisible());
    QVERIFY(messages_.empty());
    const auto stored = ReadTestTable(b.folder);
    QCOMPARE(stored.size(), size_t(4));
    // Leading blanks are kept; the file pads every field with blanks, so trailing ones are not.
    QCOMPARE(stored[3].name1, std::string("  Bundy"));
    // One byte for each character in the file's Windows-1252 encoding: É is C9, ß is DF and £ is
    // A3.
    QCOMPARE(stored[3].name2, std::string("  \xC9sprit \xDF \xA3"));
    QCOMPARE(stored[3].postcode, std::string("BD1 1AA-TO"));
    QCOMPARE(stored[3].notes3, std::string(100, 'n'));

    // Once with a reader that shares no code with ours.
    const QString python = "/usr/bin/python3";
    if (!QFile::exists(python)) QUILLORY_SKIP_WITHOUT("/usr/bin/python3");
    QProcess reader;
    reader.start(python,
                 {"-c",
                  "import sys, dbfread\n"
                  "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
                  "r = list(t)[3]\n"
                  "sys.stdout.buffer.write(('|'.join([r['NAME1'], r['NAME2'], "
                  "r['POSTCODE']])).encode('utf-8'))\n",
                  QString::fromStdString(b.folder) + "VESK.DBF"});
    QVERIFY(reader.waitForFinished(20000));
    // Only a missing module skips the test. After another failure of the script the output does
    // not match, and the comparison below fails.
    if (reader.exitCode() != 0 && reader.readAllStandardError().contains("No module named")) {
      QUILLORY_SKIP_WITHOUT("python3-dbfread");
    }
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()),
             QString::fromUtf8("  Bundy|  Ésprit ß £|BD1 1AA-TO"));
  }

  void addLeftWithoutOkStoresNothing_data() { AddLeaveRows(); }
  void addLeftWithoutOkStoresNothing() {
    QFETCH(int, how);
    Bench b;
    // Read before the dialog opens, so that the comparison covers opening as well as leaving.
    const QByteArray before = b.FileBytes();
    EntryDialog* d = b.Open(EntryMode::Add);
    b.Type(d->eName1, "Zed");
    QCOMPARE(b.query.DisplayRowCount(), 3);  // Baker, Bond and the new one
    b.LeaveBy(Leave(how));
    QVERIFY(!d->isVisible());
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    QCOMPARE(b.query.DisplayRowCount(), 2);  // no blank row left in the grid
    b.query.Refresh();                       // a later settle finds nothing to store
    QCOMPARE(b.FileBytes(), before);
    QVERIFY(messages_.empty());
  }

  void amendOfOneCharacterStoresEveryEdit() {
    Bench b;
    b.query.MoveTo(1);  // Bond
    EntryDialog* d = b.Open(EntryMode::Amend);
    QCOMPARE(d->eTown->text(), QString("Bath"));
    b.Type(d->eTown, "s");
    // The first typed character moves the query from Browse to Edit.
    QCOMPARE(b.query.State(), DatasetState::kEdit);
    // An edit the user did not type into is stored too: OK copies every edit's text.
    d->eNotes3->setText("set, not typed");
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QVERIFY(messages_.empty());
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    const auto stored = ReadTestTable(b.folder);
    QCOMPARE(stored[2].town, std::string("Baths"));
    QCOMPARE(stored[2].notes3, std::string("set, not typed"));
    QCOMPARE(stored[2].street, std::string("3 Low St"));
    QCOMPARE(stored[1].town, std::string("York"));  // the other entries untouched
    // Storing must not move the query off Bond.
    QCOMPARE(b.query.RecNo(), 1);
  }

  void amendWithoutAChangeStoresNothingAndSaysNothing() {
    Bench b;
    const QByteArray before = b.FileBytes();
    EntryDialog* d = b.Open(EntryMode::Amend);
    // Nothing was typed, so the query is still in Browse and OK has nothing to store.
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QVERIFY(messages_.empty());
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    QCOMPARE(b.FileBytes(), before);
  }

  void amendLeftWithoutOkDropsTheChange_data() { AddLeaveRows(); }
  void amendLeftWithoutOkDropsTheChange() {
    QFETCH(int, how);
    Bench b;
    const QByteArray before = b.FileBytes();
    EntryDialog* d = b.Open(EntryMode::Amend);
    b.Type(d->eName1, "ZZ");
    QCOMPARE(b.query.State(), DatasetState::kEdit);
    b.LeaveBy(Leave(how));
    QVERIFY(!d->isVisible());
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    // A refresh and then a move to another row are two moments at which a change still pending
    // would be stored.
    b.query.Refresh();
    b.query.MoveTo(1);
    QCOMPARE(b.FileBytes(), before);
    QVERIFY(messages_.empty());
  }

  void amendOnALetterWithoutEntriesBeginsANewOne() {
    Bench b('Q');
    EntryDialog* d = b.Open(EntryMode::Amend);
    for (BoundEdit* edit : d->BoundEdits()) QCOMPARE(edit->text(), QString());
    b.Type(d->eName1, "Quinn");
    // With no record to amend, typing starts an insert where it would otherwise start an edit.
    QCOMPARE(b.query.State(), DatasetState::kInsert);
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    QVERIFY(messages_.empty());
    QCOMPARE(b.query.RecordCount(), 1);
    QCOMPARE(b.query.FieldByName("NAME1").AsString(), std::string("Quinn"));
    QCOMPARE(ReadTestTable(b.folder).back().name1, std::string("Quinn"));
  }

  void viewLeavesNothingBehind_data() {
    QTest::addColumn<char>("letter");
    QTest::addColumn<int>("how");
    // -1 stands for OK, which is not one of the Leave values, as those start at 0.
    QTest::newRow("OK") << 'B' << -1;
    QTest::newRow("Cancel") << 'B' << int(Leave::kCancelButton);
    QTest::newRow("close box") << 'B' << int(Leave::kCloseBox);
    QTest::newRow("no entries, OK") << 'Q' << -1;
    QTest::newRow("no entries, Esc") << 'Q' << int(Leave::kEscape);
  }
  void viewLeavesNothingBehind() {
    QFETCH(char, letter);
    QFETCH(int, how);
    Bench b(letter);
    const QByteArray before = b.FileBytes();
    // Counted before opening, 2 under B and 0 under Q, so a blank row left behind by View would
    // show.
    const int rows = b.query.DisplayRowCount();
    EntryDialog* d = b.Open(EntryMode::View);
    QCOMPARE(d->eName1->text(), letter == 'B' ? QString("Baker") : QString());
    QTest::keyClicks(d->eName1, "typed");  // disabled: takes nothing
    QCOMPARE(d->eName1->text(), letter == 'B' ? QString("Baker") : QString());
    if (how < 0) {
      QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    } else {
      b.LeaveBy(Leave(how));
    }
    QVERIFY(!d->isVisible());
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    QCOMPARE(b.query.DisplayRowCount(), rows);
    // The record is free again for another copy of the program.
    if (letter == 'B') {
      Query other("Query1");
      other.SetDatabaseName(b.folder);
      SelectInitial(other, LetterPattern('B'));
      other.Edit();
      other.Cancel();
    }
    QCOMPARE(b.FileBytes(), before);
    QVERIFY(messages_.empty());
  }

  void theLabelEditsAreOnlyShown() {
    Bench b;
    EntryDialog* d = b.Open(EntryMode::Amend);
    b.Type(d->Edit1, "xyz");
    QCOMPARE(d->Edit1->text(), QString("Surname / Companyxyz"));
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    QVERIFY(messages_.empty());
    // This replaces the first dialog; the typed "xyz" went with it, since it was never stored
    // anywhere.
    EntryDialog* again = b.Open(EntryMode::Amend);
    QCOMPARE(again->Edit1->text(), QString("Surname / Company"));
  }

  // Another copy of the program holds the table's append lock (for longer than an append waits,
  // until the descriptor is closed).
  static int HoldAppendLock(const std::string& folder) {
    // The caller owns the descriptor that is returned, and closing it is what lets the lock go.
    const int fd = ::open((folder + "VESK.DBF").c_str(), O_RDWR);
    // Zeroed as a whole, because a lock of the F_OFD kind requires l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // One byte far beyond the data of these small tables. A lock may lie past the end of the file,
    // so no record is covered by it.
    lock.l_start = 1'000'000'000;
    lock.l_len = 1;
    // This kind of lock belongs to the open file and not to the process, so it also stands against
    // the engine in this same process, where a plain F_SETLK lock would not. The result is -1 if
    // the file did not open or the lock was refused.
    return fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? fd : -1;
  }

  // A store that fails is shown, and the dialog stays open with what was typed: Cancel then
  // drops it, and nothing reaches the file later (no grid click or tab change can store it).
  void aFailedStoreKeepsTheDialogOpenAndCancelDropsIt() {
    Bench b;
    const QByteArray before = b.FileBytes();
    // Taken before OK is pressed, so that the append meets it.
    const int fd = HoldAppendLock(b.folder);
    QVERIFY(fd >= 0);
    EntryDialog* d = b.Open(EntryMode::Add);
    b.Type(d->eName1, "Blocked");
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    ::close(fd);
    QCOMPARE(messages_.size(), size_t(1));
    QVERIFY2(messages_[0].text.contains("locked"), qPrintable(messages_[0].text));
    QVERIFY(d->isVisible());
    QCOMPARE(d->eName1->text(), QString("Blocked"));
    // Still Insert: the new record is kept, so the user can either try again or cancel.
    QCOMPARE(b.query.State(), DatasetState::kInsert);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);  // the busy cursor is gone again
    QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    QCOMPARE(b.FileBytes(), before);
  }

  // ... and OK stores it once the lock is free. While the append waits for the lock, the busy
  // cursor shows (looked at from a second thread: the first one is waiting in the engine).
  void okAfterAFailedStoreTriesAgainUnderABusyCursor() {
    Bench b;
    int fd = HoldAppendLock(b.folder);
    QVERIFY(fd >= 0);
    EntryDialog* d = b.Open(EntryMode::Add);
    b.Type(d->eName1, "Patient");
    // The first try runs into the lock and fails, which leaves the dialog open for the second.
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    QCOMPARE(messages_.size(), size_t(1));
    QVERIFY(d->isVisible());
    // -1 means that the thread never looked, -2 that it looked and found no override cursor.
    std::atomic<int> shape{-1};
    std::thread other_copy([&] {
      // Long enough for the main thread to be waiting inside the append, yet the lock has to go
      // before that wait runs out.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      const QCursor* cursor = QGuiApplication::overrideCursor();
      // Read before the descriptor is closed: once the lock is free the append can finish and the
      // cursor is taken away.
      shape = cursor ? int(cursor->shape()) : -2;
      ::close(fd);  // the other copy's append is done
    });
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    // Joined before `shape` is read and before the locals that the thread refers to go out of
    // scope.
    other_copy.join();
    QCOMPARE(shape.load(), int(Qt::WaitCursor));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!d->isVisible());
    // Still the one message from the first try; the second raised none.
    QCOMPARE(messages_.size(), size_t(1));
    const auto stored = ReadTestTable(b.folder);
    QCOMPARE(stored.size(), kEntries.size() + 1);
    QCOMPARE(stored.back().name1, std::string("Patient"));
  }

  void aClosedQueryStillLetsTheDialogOpenAndClose() {
    Bench b;
    // Closed before the dialog opens, so the Add mode cannot begin its insert: that gives the
    // first message.
    b.query.Close();
    EntryDialog* d = b.Open(EntryMode::Add);
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].text, QString("Cannot perform this operation on a closed dataset"));
    QCOMPARE(d->windowTitle(), QString("Add Entry"));
    QVERIFY(d->eName1->isEnabled() && !d->eName1->isReadOnly());
    QTRY_VERIFY(d->BitBtn1->hasFocus());
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    // OK gives a second message, but unlike after a store blocked by a lock the dialog does close,
    // so the user is not held in it.
    QCOMPARE(messages_.size(), size_t(2));
  }
};

QTEST_MAIN(TestEntryDialog)
#include "tst_entry_dialog.moc"
