// Find, the entries under no letter, and Undo Delete, as a user meets them in the main window:
// the Find Entry window's list and count, choosing a result (tab, banner, current row, counts),
// typing while a search of a larger table runs, and taking back deletes.
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <iterator>

#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "data/DbfTable.h"
#include "data/EntryRecord.h"
#include "data/LetterQuery.h"
#include "data/TableFile.h"
#include "find/FindDialog.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/DBGrid.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TabSet.h"

using namespace quillory;
using quillory::testing::TestEntry;

namespace {

// Accents, lower case, names under no letter (a digit, a blank, a wildcard character, a quote)
// and the all-empty entry that Add then OK stores.
const std::vector<TestEntry> kEntries = {
    {.name1 = "\xC9mile", .name2 = "Zola", .town = "Paris"},  // 0 Émile, under E
    {.name1 = "smith", .name2 = "john", .town = "Leeds"},     // 1 under S
    {.name1 = "24-7 Locksmiths", .town = "Leeds"},            // 2 under '2'
    {},                                                       // 3 no name
    {.name1 = " Anna", .town = "Ely"},                        // 4 under ' '
    {.name1 = "Smythe", .notes3 = "met at LEEDS fair"},       // 5 under S
    {.name1 = "%Percent Ltd", .town = "Ripon"},               // 6 under '%'
    {.name1 = "\"Quoted\" Books", .town = "Ripon"},           // 7 under '"'
    {.name1 = "2nd Hand Shop", .town = "York"},               // 8 under '2'
    {.name1 = "Baker", .town = "York"},                       // 9 under B
};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file without the date of its last change (bytes 1 to 3), which every change stamps.
std::string Undated(std::string bytes) {
  if (bytes.size() > 4) bytes.replace(1, 3, "   ");
  return bytes;
}

}  // namespace

class FindCommandTest : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;
  MsgButton answer_ = MsgButton::kYes;
  std::unique_ptr<QTemporaryDir> settings_;
  std::string folder_;
  std::unique_ptr<MainWindow> window_;

  MainWindow& W() { return *window_; }
  FindDialog& F() { return *W().FindDialog1(); }
  std::string TablePath() { return FindTableFile(folder_, "VESK.DBF"); }

  void Start(const std::vector<TestEntry>& entries = kEntries) {
    quillory::testing::WriteTestTable(folder_, entries);
    quillory::testing::Store("Database", QString::fromStdString(folder_));
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Opens Find, types the text and waits for the whole result; the search starts at once
  // rather than after the pause, unless `pause` asks for the pause too.
  void Search(const QString& text, bool pause = false) {
    W().Find1->trigger();
    QVERIFY(W().FindDialog1() != nullptr && F().isVisible());
    F().SearchEdit->setText(text);
    if (!pause) F().StartSearch();
    QTRY_VERIFY(F().SearchFinished() && !F().CountText().contains(QStringLiteral("searching")) &&
                !F().CountText().isEmpty());
  }

  long long CurrentRecord() { return W().Query1.RecordNumber(W().Query1.RecNo()); }

 private slots:
  void initTestCase() {
    InitToolkit();
    SetMessageSeam([this](const MessageRequest& r) {
      messages_.push_back(r);
      return r.title == QStringLiteral("Warning") ? answer_ : MsgButton::kOk;
    });
  }

  void init() {
    messages_.clear();
    answer_ = MsgButton::kYes;
    settings_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORY_REGISTRY", settings_->filePath(QStringLiteral("hive.reg")).toLocal8Bit());
    folder_ = quillory::testing::MakeTempFolder();
  }

  void cleanup() { window_.reset(); }

  void TheEditMenuEndsWithFindAndUndoDelete() {
    Start();
    const QList<QAction*> edit = W().Edit1->actions();
    QCOMPARE(edit.size(), 7);
    const QList<QAction*> first = {W().AddEntry1, W().AmendEntry1, W().DeleteEntry1,
                                   W().ViewEntry1};
    QCOMPARE(edit.mid(0, 4), first);
    QVERIFY(edit[4]->isSeparator());
    QCOMPARE(edit[5], W().Find1);
    QCOMPARE(edit[6], W().UndoDelete1);
    QCOMPARE(W().Find1->text(), QStringLiteral("Find ..."));
    QCOMPARE(W().Find1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(W().UndoDelete1->text(), QStringLiteral("Undo Delete"));
    QCOMPARE(W().UndoDelete1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(HelpContext(W().Find1), kFindHelpTopic);
    QCOMPARE(HelpContext(W().UndoDelete1), kFindHelpTopic);
    QVERIFY(!W().UndoDelete1->isEnabled());  // nothing deleted yet
    QCOMPARE(W().MainMenu1->actions().size(), 3);
  }

  void FindListsEveryEntryThatHoldsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<std::uint32_t>>("records");
    QTest::addColumn<QString>("count");
    QTest::newRow("town, notes, any case, in name order")
        << "leeds" << std::vector<std::uint32_t>{2, 1, 5} << "3 entries";
    QTest::newRow("accents ignored") << "EMILE" << std::vector<std::uint32_t>{0} << "1 entry";
    QTest::newRow("accented text")
        << QStringLiteral("zol\u00E0") << std::vector<std::uint32_t>{0} << "1 entry";
    QTest::newRow("a wildcard character is plain text")
        << "%" << std::vector<std::uint32_t>{6} << "1 entry";
    QTest::newRow("a character the table cannot hold")
        << QStringLiteral("\u4E2D") << std::vector<std::uint32_t>{} << "0 entries";
  }

  void FindListsEveryEntryThatHoldsTheText() {
    QFETCH(QString, text);
    QFETCH(std::vector<std::uint32_t>, records);
    QFETCH(QString, count);
    Start();
    Search(text, true);
    QCOMPARE(F().ResultRecords(), records);
    QCOMPARE(F().CountText(), count);
    QCOMPARE(F().windowTitle(), QStringLiteral("Find Entry"));
    QVERIFY(!F().isModal());
    QCOMPARE(F().ResultList->model()->rowCount(), int(records.size()));
    if (!records.empty()) {
      QCOMPARE(F().ResultList->currentIndex().row(), 0);
    }
    // Emptying the field empties the list.
    F().SearchEdit->clear();
    QTRY_VERIFY(F().ResultRecords().empty() && F().CountText().isEmpty());
  }

  void TheListShowsTheGridColumnsAndTheGroup() {
    Start();
    Search(QStringLiteral("e"));
    QAbstractItemModel* model = F().ResultList->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
      titles << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Surname / Company", "Christian Names", "Town / City",
                                  "Telephone No.", "Listed under"}));
    std::map<std::uint32_t, QString> under;
    const auto records = F().ResultRecords();
    for (int row = 0; row < model->rowCount(); ++row)
      under[records[row]] = model->index(row, 4).data().toString();
    QCOMPARE(under[0], QStringLiteral("E"));
    QCOMPARE(under[1], QStringLiteral("S"));
    QCOMPARE(under[2], QStringLiteral("2"));
    QCOMPARE(under[4], QStringLiteral("(blank)"));
    QCOMPARE(under[6], QStringLiteral("%"));
    const auto row_of_0 = std::find(records.begin(), records.end(), 0u) - records.begin();
    QCOMPARE(model->index(int(row_of_0), 0).data().toString(), QStringLiteral("\u00C9mile"));
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral(" Anna"));  // name order
    Search(QStringLiteral("   "));  // blanks inside no value: the empty entry is never listed
    QCOMPARE(F().CountText(), QStringLiteral("0 entries"));
  }

  void ChoosingAResultShowsItInTheMainWindow_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("counts");
    QTest::newRow("accented, under E") << "zola" << 0 << 4 << " Browse Entries under 'E'"
                                       << "1 : 10 Entries";
    QTest::newRow("lower case, under S") << "john" << 1 << 18 << " Browse Entries under 'S'"
                                         << "2 : 10 Entries";
    QTest::newRow("a digit") << "locksm" << 2 << -1 << "Browse Entries under '2'"
                             << "2 : 10 Entries";
    QTest::newRow("a leading blank") << "anna" << 4 << -1 << "Browse Entries under ' '"
                                     << "1 : 10 Entries";
    QTest::newRow("a wildcard") << "percent" << 6 << -1 << "Browse Entries under '%'"
                                << "1 : 10 Entries";
    QTest::newRow("a quote") << "quoted" << 7 << -1 << "Browse Entries under '\"'"
                             << "1 : 10 Entries";
  }

  void ChoosingAResultShowsItInTheMainWindow() {
    QFETCH(QString, text);
    QFETCH(int, record);
    QFETCH(int, tab);
    QFETCH(QString, banner);
    QFETCH(QString, counts);
    Start();
    Search(text);
    QVERIFY(!F().ResultRecords().empty());
    QCOMPARE(F().ResultRecords().front(), std::uint32_t(record));
    QTest::keyClick(F().SearchEdit, Qt::Key_Return);  // Enter shows the current result
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    QCOMPARE(W().TabSet1->TabIndex(), tab);
    QCOMPARE(W().Panel1->text(), banner);
    QCOMPARE(W().StatusPanelText(1), counts);
    QCOMPARE(CurrentRecord(), record);
    QCOMPARE(W().DBGrid1->currentIndex().row(), W().Query1.RecNo());
    QVERIFY(F().isVisible());  // it stays open for the next search
    // Any tab goes back to the letters; with no tab selected, A is a change too.
    W().TabSet1->SetTabIndex(0);
    QCOMPARE(W().Panel1->text(), QStringLiteral(" Browse Entries under 'A'"));
    QCOMPARE(W().StatusPanelText(1), QStringLiteral("0 : 10 Entries"));
  }

  // The entry with every field empty: found by nothing, yet reached (and deleted) once Undo
  // Delete shows it after a delete.
  void TheEmptyEntryCanBeShownAmendedAndDeleted() {
    Start();
    W().ShowRecord(3);
    QCOMPARE(W().Panel1->text(), QStringLiteral("Browse Entries with no name"));
    QCOMPARE(W().TabSet1->TabIndex(), -1);
    QCOMPARE(W().StatusPanelText(1), QStringLiteral("1 : 10 Entries"));
    QCOMPARE(CurrentRecord(), 3);
    W().DeleteEntry1Click();
    QCOMPARE(W().StatusPanelText(1), QStringLiteral("0 : 9 Entries"));
    QCOMPARE(quillory::testing::ReadTestTable(folder_).size(), kEntries.size() - 1);
  }

  void AResultDoubleClickedOrShownByButton() {
    Start();
    Search(QStringLiteral("york"));
    QCOMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{8, 9}));
    F().ResultList->setCurrentIndex(F().ResultList->model()->index(1, 0));
    F().ShowButton->click();
    QCOMPARE(CurrentRecord(), 9);
    QCOMPARE(W().TabSet1->TabIndex(), 1);
    F().ResultList->setCurrentIndex(F().ResultList->model()->index(0, 0));
    const QRect cell = F().ResultList->visualRect(F().ResultList->model()->index(0, 1));
    QTest::mouseClick(F().ResultList->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(F().ResultList->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(CurrentRecord(), 8);
    QCOMPARE(W().Panel1->text(), QStringLiteral("Browse Entries under '2'"));
  }

  // A search of 60,000 entries runs on its own thread: the window gets control back at once,
  // and typing on cancels it; the list ends with the last text's result alone.
  void TypingWhileASearchOfALargeTableRuns() {
    std::vector<TestEntry> many(60000, TestEntry{.name1 = "Hayward", .town = "Wells"});
    many[123].name2 = "Zebedee";
    many[59000].notes1 = "zebedee's friend";
    Start(many);
    W().Find1->trigger();
    F().SearchEdit->setText(QStringLiteral("e"));
    F().StartSearch();
    QVERIFY(!F().SearchFinished());
    F().SearchEdit->setText(QStringLiteral("zebed"));
    F().StartSearch();
    QTRY_VERIFY(F().SearchFinished() && F().CountText() == QStringLiteral("2 entries"));
    // Equal names: the one without Christian names first.
    QCOMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{59000, 123}));
  }

  // After a delete in the main window the list is searched again when Find is activated.
  void FindSearchesAgainWhenTheTableChanged() {
    Start();
    Search(QStringLiteral("leeds"));
    F().ResultList->setCurrentIndex(F().ResultList->model()->index(2, 0));  // record 5
    W().ShowRecord(1);
    W().DeleteEntry1Click();
    W().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    F().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&F()));
    QTRY_COMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{2, 5}));
    QTRY_COMPARE(F().ResultList->currentIndex().row(), 1);  // still record 5
  }

  // A click on a column's title sorts the list by it (case and accents ignored, equal values in
  // name order), a second one the other way; the indicator shows which; the current entry stays.
  void AClickOnAListTitleSortsTheList() {
    Start();
    Search(QStringLiteral("r"));  // 0 Paris, 5 Smythe (fair), 6 Ripon, 7 Ripon, 8 York, 9 York
    QCOMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{7, 6, 8, 9, 0, 5}));
    F().ResultList->setCurrentIndex(F().ResultList->model()->index(3, 0));  // record 9
    QHeaderView* titles = F().ResultList->horizontalHeader();
    auto click = [&](int column) {
      QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                        QPoint(titles->sectionViewportPosition(column) + 5, titles->height() / 2));
    };
    click(2);  // Town / City
    QCOMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{5, 0, 7, 6, 8, 9}));
    QVERIFY(titles->isSortIndicatorShown());
    QCOMPARE(titles->sortIndicatorSection(), 2);
    QCOMPARE(titles->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(F().ResultRecords()[F().ResultList->currentIndex().row()], 9u);
    click(2);
    QCOMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{8, 9, 7, 6, 0, 5}));
    QCOMPARE(titles->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(F().ResultRecords()[F().ResultList->currentIndex().row()], 9u);
    Search(QStringLiteral("york"));  // a new search comes in name order again
    QCOMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{8, 9}));
    QVERIFY(!titles->isSortIndicatorShown());
  }

  // Show Entry is there only for a result: not for a search that finds nothing, nor for the
  // empty field.
  void ShowEntryNeedsAResult() {
    Start();
    Search(QStringLiteral("nowhere at all"));
    QCOMPARE(F().CountText(), QStringLiteral("0 entries"));
    QVERIFY(!F().ShowButton->isEnabled());
    QTest::keyClick(F().SearchEdit, Qt::Key_Return);
    QCOMPARE(W().Query1.SqlText(), std::string(kLetterQueryPrefix) + "\"A%\"");  // nothing shown
    Search(QStringLiteral("york"));
    QVERIFY(F().ShowButton->isEnabled());
    Search(QStringLiteral("yorkshire"));
    QVERIFY(!F().ShowButton->isEnabled());
  }

  // An entry another program deleted after the search is shown for what it is, greyed and
  // marked, never with its old values; choosing it says so and moves nothing.
  void AnEntryDeletedSinceTheSearchShowsAsDeleted() {
    Start();
    Search(QStringLiteral("york"));
    QCOMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{8, 9}));
    {
      std::fstream file(TablePath(), std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(385 + 641 * 9);
      file.put('*');
    }
    QAbstractItemModel* model = F().ResultList->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("2nd Hand Shop"));
    QCOMPARE(model->index(1, 0).data().toString(), QString());  // read anew, as a repaint does
    QCOMPARE(model->index(1, 4).data().toString(), QStringLiteral("(deleted)"));
    QCOMPARE(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    F().ResultList->setCurrentIndex(model->index(1, 0));
    const long long before = CurrentRecord();
    F().ShowButton->click();
    QCOMPARE(messages_.size(), size_t(1));
    QVERIFY(messages_[0].text.contains(QStringLiteral("deleted since")));
    QCOMPARE(CurrentRecord(), before);
  }

  // An entry another program added under the letter the grid shows: the grid's rows are read
  // again to find it, rather than reporting it gone.
  void AnEntryAddedByAnotherProgramUnderTheShownLetterIsFound() {
    Start();
    W().TabSet1->SetTabIndex(1);  // B: Baker
    QCOMPARE(W().StatusPanelText(1), QStringLiteral("1 : 10 Entries"));
    bool given = false;
    AppendEntries(folder_, [&](std::array<std::string, kEntryFieldCount>& values) {
      if (given) return false;
      values = {};
      values[0] = "Bates";
      given = true;
      return true;
    });
    Search(QStringLiteral("bates"));
    QCOMPARE(F().ResultRecords(), (std::vector<std::uint32_t>{10}));
    F().ShowButton->click();
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    QCOMPARE(CurrentRecord(), 10);
    QCOMPARE(W().Query1.RecordCount(), 2);
  }

  // The tab of the entry's letter is selected, but the grid shows something else (the whole
  // table, as after a start-up that failed): the letter is chosen again, banner and counts too.
  void ShowingAnEntryChoosesItsLetterWhenTheGridShowsOtherRows() {
    Start();
    W().TabSet1->SetTabIndex(18);  // S
    W().Query1.Close();
    W().Query1.ClearSql();
    W().Query1.AddSql(std::string(kStartSql));
    W().Query1.Open();
    W().Panel1->setText(QString());
    W().ShowRecord(1);  // smith, under S
    QCOMPARE(W().Query1.SqlText(), std::string(kLetterQueryPrefix) + "\"S%\"");
    QCOMPARE(W().Query1.RecordCount(), 2);
    QCOMPARE(W().Panel1->text(), QStringLiteral(" Browse Entries under 'S'"));
    QCOMPARE(CurrentRecord(), 1);
  }

  void F1InFindShowsItsTopic() {
    Start();
    W().Find1->trigger();
    F().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&F()));
    QTest::keyClick(F().SearchEdit, Qt::Key_F1);
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    QVERIFY(HelpViewer::Current() != nullptr);
    QCOMPARE(HelpViewer::Current()->Topic(), kFindHelpTopic);
    QCOMPARE(HelpViewer::Current()->DocumentTitle(), QStringLiteral("Finding an entry"));
    HelpViewer::Current()->close();
  }

  // Deletes are taken back the most recent first, each restoring the record byte for byte.
  void UndoDeleteBringsBackTheDeletedEntries() {
    Start();
    const std::string before = Undated(Bytes(TablePath()));
    W().ShowRecord(9);  // Baker
    W().DeleteEntry1Click();
    W().ShowRecord(1);  // smith
    W().DeleteEntry1Click();
    QCOMPARE(W().StatusPanelText(1), QStringLiteral("1 : 8 Entries"));
    QVERIFY(W().UndoDelete1->isEnabled());
    W().UndoDelete1->trigger();
    QVERIFY2(messages_.size() == 2, "two delete confirmations, nothing else");
    QCOMPARE(CurrentRecord(), 1);
    QCOMPARE(W().Panel1->text(), QStringLiteral(" Browse Entries under 'S'"));
    QCOMPARE(W().StatusPanelText(1), QStringLiteral("2 : 9 Entries"));
    W().UndoDelete1->trigger();
    QCOMPARE(CurrentRecord(), 9);
    QCOMPARE(W().TabSet1->TabIndex(), 1);
    QCOMPARE(W().StatusPanelText(1), QStringLiteral("1 : 10 Entries"));
    QVERIFY(!W().UndoDelete1->isEnabled());
    QCOMPARE(Undated(Bytes(TablePath())), before);
    W().UndoDelete1Click();  // the shortcut of a greyed item does nothing; neither does this
    QCOMPARE(messages_.size(), 2u);
  }

  // A table that another program wrote anew since (a pack, say) holds another record there: the
  // undo is refused, nothing changes, and the list moves on.
  void UndoDeleteRefusesARecordThatChanged() {
    Start();
    W().ShowRecord(9);
    W().DeleteEntry1Click();
    std::vector<TestEntry> packed = kEntries;
    packed.pop_back();
    QFile::remove(QString::fromStdString(TablePath()));
    quillory::testing::WriteTestTable(folder_, packed);
    {
      auto table = DbfTable::Open(TablePath());  // record 9 now exists, deleted, but another
      std::string record;
      QVERIFY(table->ReadRecord(8, record));
      record[0] = ' ';
      table->AppendRecords([&, done = false](std::string& r) mutable {
        if (done) return false;
        r = record;
        done = true;
        return true;
      });
      table->DeleteRecord(9);
    }
    const std::string before = Bytes(TablePath());
    messages_.clear();
    W().UndoDelete1->trigger();
    QCOMPARE(messages_.size(), 1u);
    QVERIFY(messages_[0].text.contains(QStringLiteral("cannot be brought back")));
    QCOMPARE(Bytes(TablePath()), before);
    QVERIFY(!W().UndoDelete1->isEnabled());
  }

  void UndoDeleteRefusesALockedRecordAndKeepsIt() {
    Start();
    W().ShowRecord(9);
    W().DeleteEntry1Click();
    const std::string before = Bytes(TablePath());
    messages_.clear();
    {
      auto other = DbfTable::Open(TablePath());  // another copy of the program
      other->LockRecord(9);
      W().UndoDelete1->trigger();
      QCOMPARE(messages_.size(), 1u);
      QVERIFY(messages_[0].text.contains(QStringLiteral("Record locked by another user")));
      QCOMPARE(Bytes(TablePath()), before);
      QVERIFY(W().UndoDelete1->isEnabled());
    }
    W().UndoDelete1->trigger();
    QCOMPARE(messages_.size(), 1u);
    QCOMPARE(CurrentRecord(), 9);
  }

  void OpeningAnotherFolderForgetsTheDeletes() {
    Start();
    W().ShowRecord(9);
    W().DeleteEntry1Click();
    QVERIFY(W().UndoDelete1->isEnabled());
    const std::string other = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(other, kEntries);
    W().Query1.Close();
    W().Table1.Close();
    W().Query1.SetDatabaseName(other);
    W().Table1.SetDatabaseName(other);
    W().Query1.Open();
    W().Table1.Open();
    QVERIFY(!W().UndoDelete1->isEnabled());
    W().UndoDelete1Click();
    QVERIFY(!W().UndoDelete1->isEnabled());
    QCOMPARE(quillory::testing::ReadTestTable(folder_).size(), kEntries.size() - 1);
  }
};

QTEST_MAIN(FindCommandTest)
#include "tst_find_command.moc"
