// The bound edit over a real table: what it shows, when it starts an edit, when its text reaches
// the field, and what it refuses.
#include <QApplication>
#include <QClipboard>
#include <QtTest>
#include <memory>

#include "data/Dataset.h"
#include "support/RecordMessages.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/BoundEdit.h"
#include "toolkit/DataSource.h"
#include "toolkit/MessageBoxes.h"

using namespace quillory;
using quillory::testing::TestEntry;

namespace {

// A window with two bound edits (NAME1, TOWN) and a plain edit to move the focus to.
struct Bench {
  explicit Bench(const std::vector<TestEntry>& entries,
                 const std::string& sql = "select * from vesk",
                 const std::string& code_page = "windows-1252")
      : folder(quillory::testing::MakeTempFolder()) {
    quillory::testing::WriteTestTable(folder, entries, code_page);
    query.SetDatabaseName(folder);
    query.ClearSql();
    query.AddSql(sql);
    query.Open();
    source = std::make_unique<DataSource>(query);
    window.resize(300, 100);
    name1 = new BoundEdit(&window);
    name1->setGeometry(0, 0, 200, 21);
    name1->SetDataSource(source.get());
    name1->SetDataField("NAME1");
    town = new BoundEdit(&window);
    town->setGeometry(0, 30, 200, 21);
    town->SetDataSource(source.get());
    town->SetDataField("TOWN");
    other = new QLineEdit(&window);
    other->setGeometry(0, 60, 200, 21);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }
  ~Bench() {
    window.hide();
    delete name1;
    delete town;
  }
  void Focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(w->hasFocus());
  }

  std::string folder;
  Query query{"Query1"};
  std::unique_ptr<DataSource> source;
  QWidget window;
  BoundEdit* name1;
  BoundEdit* town;
  QLineEdit* other;
};

const std::vector<TestEntry> kThree = {
    {.name1 = "Abbot", .town = "Leeds"},
    {.name1 = "Baker", .town = "York"},
    {.name1 = "Carter", .town = "M\xFCnster"},
};

// Types characters that QTest's key clicks cannot (outside Latin-1), as a keyboard layout would.
void TypeText(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

}  // namespace

class TestBoundEdit : public QObject {
  Q_OBJECT
  std::vector<QString> messages_;

 private slots:
  void initTestCase() {
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
  }
  void init() { messages_.clear(); }

  void showsTheCurrentRecordAndFollowsIt() {
    Bench b(kThree);
    QCOMPARE(b.name1->text(), QString("Abbot"));
    QCOMPARE(b.name1->maxLength(), 50);
    b.query.MoveTo(2);
    QCOMPARE(b.name1->text(), QString("Carter"));
    QCOMPARE(b.town->text(), QString::fromUtf8("Münster"));
    b.query.Close();
    QCOMPARE(b.name1->text(), QString());
  }

  void everyKindOfFirstChangeStartsAnEdit_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("typing") << "type"
                            << "Bakerx";
    QTest::newRow("deleting") << "backspace"
                              << "Bake";
    QTest::newRow("cutting") << "cut"
                             << "";
    QTest::newRow("pasting") << "paste"
                             << "BakerPasted";
  }
  void everyKindOfFirstChangeStartsAnEdit() {
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    Bench b(kThree);
    b.query.MoveTo(1);
    b.Focus(b.name1);
    b.name1->end(false);
    if (kind == "type") QTest::keyClick(b.name1, Qt::Key_X);
    if (kind == "backspace") QTest::keyClick(b.name1, Qt::Key_Backspace);
    if (kind == "cut") {
      b.name1->selectAll();
      QTest::keyClick(b.name1, Qt::Key_X, Qt::ControlModifier);
    }
    if (kind == "paste") {
      QApplication::clipboard()->setText("Pasted");
      QTest::keyClick(b.name1, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(b.query.State(), DatasetState::kEdit);
    // Edit re-reads the record: the user's change must survive that.
    QCOMPARE(b.name1->text(), expected);
    QCOMPARE(b.town->text(), QString("York"));
    // Leaving the edit writes the field; posting stores it.
    b.Focus(b.other);
    QCOMPARE(QString::fromLatin1(b.query.FieldByName("NAME1").AsString()), expected);
    b.query.Post();
    const auto stored = quillory::testing::ReadTestTable(b.folder);
    QCOMPARE(QString::fromLatin1(stored[1].name1), expected);
    QCOMPARE(stored[0].name1, std::string("Abbot"));
    QVERIFY(messages_.empty());
  }

  void aSettleTakesTheTextWithoutAFocusChange() {
    Bench b(kThree);
    b.Focus(b.town);
    b.town->selectAll();
    QTest::keyClicks(b.town, "Bath");
    QVERIFY(b.town->hasFocus());
    b.query.Refresh();  // asks the edits for their text first
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    QCOMPARE(quillory::testing::ReadTestTable(b.folder)[0].town, std::string("Bath"));
    QCOMPARE(b.town->text(), QString("Bath"));
  }

  void onAnEmptyResultTypingBeginsANewRecord() {
    Bench b(kThree, "select * from Vesk where Name1 like \"Q%\"");
    QCOMPARE(b.query.RecordCount(), 0);
    b.Focus(b.name1);
    QTest::keyClicks(b.name1, "Quince");
    QCOMPARE(b.query.State(), DatasetState::kInsert);
    QCOMPARE(b.name1->text(), QString("Quince"));
    b.query.Post();
    const auto stored = quillory::testing::ReadTestTable(b.folder);
    QCOMPARE(stored.size(), size_t(4));
    QCOMPARE(stored[3].name1, std::string("Quince"));
  }

  void cancelDropsWhatWasTyped() {
    Bench b(kThree);
    b.Focus(b.name1);
    QTest::keyClicks(b.name1, "zz");
    QCOMPARE(b.query.State(), DatasetState::kEdit);
    b.query.Cancel();
    QCOMPARE(b.name1->text(), QString("Abbot"));
    QVERIFY(!b.name1->HoldsChange());
    b.query.Refresh();  // nothing left to store
    QCOMPARE(quillory::testing::ReadTestTable(b.folder)[0].name1, std::string("Abbot"));
  }

  void readOnlyNeverStartsAnEdit() {
    Bench b(kThree);
    b.name1->SetReadOnly(true);
    b.Focus(b.name1);
    QTest::keyClicks(b.name1, "zz");
    QTest::keyClick(b.name1, Qt::Key_Backspace);
    QCOMPARE(b.name1->text(), QString("Abbot"));
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
  }

  void takesAtMostTheFieldWidth() {
    Bench b(kThree);
    b.Focus(b.name1);
    b.name1->selectAll();
    QTest::keyClicks(b.name1, QString(60, QChar('w')));
    QCOMPARE(b.name1->text().size(), 50);
    QVERIFY(!b.name1->LastHint().isEmpty());
  }

  void refusesCharactersTheCodePageCannotHold() {
    Bench b(kThree);
    b.Focus(b.name1);
    b.name1->selectAll();
    TypeText(b.name1, QString::fromUtf8("é"));
    TypeText(b.name1, QString::fromUtf8("Ł"));
    QCOMPARE(b.name1->text(), QString::fromUtf8("é"));
    QVERIFY(b.name1->LastHint().contains("cannot be stored"));
    // A paste holding one such character is refused as a whole.
    QApplication::clipboard()->setText(QString::fromUtf8("ßŁ£"));
    QTest::keyClick(b.name1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(b.name1->text(), QString::fromUtf8("é"));
    QApplication::clipboard()->setText(QString::fromUtf8("ß£"));
    QTest::keyClick(b.name1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(b.name1->text(), QString::fromUtf8("éß£"));
    b.query.Post();
    QCOMPARE(quillory::testing::ReadTestTable(b.folder)[0].name1, std::string("\xE9\xDF\xA3"));
  }

  // In a UTF-8 book the width is bytes: 25 Greek letters fill NAME1's 50, a 26th (or a paste
  // that would pass the end) is refused with a hint, and the room left shows near the end.
  void aUtf8BookLimitsByBytesAndShowsTheRoomLeft() {
    Bench b({{.name1 = "\xCE\x91"}}, "select * from vesk", "UTF-8");  // Α
    b.Focus(b.name1);
    b.name1->selectAll();
    TypeText(b.name1, QString(20, QChar(0x03C9)));  // ω: 40 of 50 bytes
    QCOMPARE(b.name1->RoomHint(), QString("10 of 50 bytes left."));
    TypeText(b.name1, QString(6, QChar(0x03C9)));
    QCOMPARE(b.name1->text(), QString(25, QChar(0x03C9)));
    QCOMPARE(b.name1->RoomHint(), QString("No room left (50 bytes)."));
    QVERIFY(b.name1->LastHint().contains("holds 50 bytes"));
    // Chinese letters take three bytes: after 25 ω none fits; with 16 of them alone, 2 bytes stay.
    b.name1->selectAll();
    TypeText(b.name1, QString(17, QChar(0x738B)));  // 王
    QCOMPARE(b.name1->text(), QString(16, QChar(0x738B)));
    QCOMPARE(b.name1->RoomHint(), QString("2 of 50 bytes left."));
    QApplication::clipboard()->setText("ab");
    QTest::keyClick(b.name1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(b.name1->text(), QString(16, QChar(0x738B)) + "ab");
    QApplication::clipboard()->setText("c");
    QTest::keyClick(b.name1, Qt::Key_V, Qt::ControlModifier);  // one byte too many
    QCOMPARE(b.name1->text(), QString(16, QChar(0x738B)) + "ab");
    // Short text shows no room hint; what was typed is stored exactly.
    b.Focus(b.town);
    TypeText(b.town, QString::fromUtf8("Αθήνα"));
    QVERIFY(b.town->RoomHint().isEmpty());
    b.query.Post();
    const TestEntry stored = quillory::testing::ReadTestTable(b.folder)[0];
    QCOMPARE(QString::fromStdString(stored.name1), QString(16, QChar(0x738B)) + "ab");
    QCOMPARE(QString::fromStdString(stored.town), QString::fromUtf8("Αθήνα"));
    QCOMPARE(b.name1->text(), QString(16, QChar(0x738B)) + "ab");  // read back as it was typed
  }

  void aClosedDatasetRefusesTheChangeWithAMessage() {
    Bench b(kThree);
    b.query.Close();
    b.Focus(b.name1);
    QTest::keyClicks(b.name1, "x");
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0], QString("Cannot perform this operation on a closed dataset"));
    QCOMPARE(b.name1->text(), QString());
  }
};

QTEST_MAIN(TestBoundEdit)
#include "tst_bound_edit.moc"
