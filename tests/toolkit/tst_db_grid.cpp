// The data grid over a real table: titles, rows read only when painted, the current record in
// both directions, the row indicator, the begun new record, column widths and the double-click.
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "data/Dataset.h"
#include "support/RecordMessages.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/DBGrid.h"
#include "toolkit/DataSource.h"
#include "toolkit/MessageBoxes.h"

using namespace quillory;
using quillory::testing::TestEntry;

namespace {

// Shared set-up for each test: a table in a temporary folder, a query opened on it, and an active
// window holding the grid and a line edit. The members depend on their order: source is built on
// query and so is declared after it and destroyed before it.
struct Bench {
  explicit Bench(const std::vector<TestEntry>& entries)
      : folder(quillory::testing::MakeTempFolder()) {
    quillory::testing::WriteTestTable(folder, entries);
    query.SetDatabaseName(folder);
    query.ClearSql();
    query.AddSql("select * from vesk");
    query.Open();
    source = std::make_unique<DataSource>(query);
    window.resize(500, 300);
    grid = new DBGrid(&window);
    grid->setGeometry(0, 0, 500, 260);
    grid->SetColumns({"NAME1", "NAME2", "TOWN", "PHONE"});
    grid->SetDataSource(source.get());
    other = new QLineEdit(&window);
    other->setGeometry(0, 270, 100, 21);
    window.show();
    window.activateWindow();
    // Keyboard focus only arrives in an active window, so activation is waited for before the grid
    // asks for it. The tests that press keys or move the focus away need the grid to hold the
    // focus from the start.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
  }
  // The grid goes first, while source, query and window are all still there. Deleting it also
  // takes it out of the window's children, so the window later deletes only the line edit.
  ~Bench() { delete grid; }

  QString Cell(int row, int column) const {
    return grid->model()->index(row, column).data().toString();
  }
  // In viewport coordinates, so the point can be given straight to a mouse event on the viewport.
  // The row has to be scrolled into view for a click there to land on it.
  QPoint CellCentre(int row, int column) const {
    return grid->visualRect(grid->model()->index(row, column)).center();
  }
  // Dark pixels the row indicator shows beside a row.
  int MarkerInk(int row) const {
    QHeaderView* header = grid->verticalHeader();
    QImage image = header->viewport()->grab().toImage();
    const int top = header->sectionViewportPosition(row);
    int dark = 0;
    // Two pixels are left out at each edge so that lines drawn round a section do not count as
    // ink. A row 20 pixels high is scanned from top + 2 to top + 17.
    for (int y = top + 2; y < top + header->sectionSize(row) - 2; ++y) {
      for (int x = 2; x < image.width() - 2; ++x) {
        if (qGray(image.pixel(x, y)) < 60) ++dark;
      }
    }
    return dark;
  }

  std::string folder;
  Query query{"Query1"};
  std::unique_ptr<DataSource> source;
  QWidget window;
  DBGrid* grid;
  QLineEdit* other;
};

// Already in name order, so the position here is also the row in the grid and the record number.
// The odd values are deliberate: leading blanks in "  Cy", the single byte FC for the ü of
// Münster, and an empty phone number.
const std::vector<TestEntry> kThree = {
    {.name1 = "Abbot", .name2 = "Ann", .town = "Leeds", .phone = "0113"},
    {.name1 = "Baker", .name2 = "Bob", .town = "York", .phone = "01904"},
    {.name1 = "Carter", .name2 = "  Cy", .town = "M\xFCnster", .phone = ""},
};

}  // namespace

// messages_ collects what the toolkit would tell the user and is not cleared between tests, so a
// message caused in one test also fails a later check that it is empty.
class TestDBGrid : public QObject {
  Q_OBJECT
  std::vector<QString> messages_;

 private slots:
  void initTestCase() {
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
  }

  void showsTheRowsUnderTheFieldsDisplayLabels() {
    Bench b(kThree);
    const QStringList titles = {"Surname / Company", "Christian Names", "Town / City",
                                "Telephone No."};
    for (int c = 0; c < 4; ++c) {
      QCOMPARE(b.grid->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    }
    QCOMPARE(b.grid->model()->rowCount(), 3);
    // The byte FC in the table has to arrive as the Unicode ü, and the blanks in front of "Cy"
    // must not be trimmed.
    QCOMPARE(b.Cell(2, 2), QString::fromUtf8("Münster"));
    QCOMPARE(b.Cell(2, 1), QString("  Cy"));
    QCOMPARE(b.Cell(1, 3), QString("01904"));
    // The titles stay while the query is closed (no table at start-up, for one).
    b.query.Close();
    QCOMPARE(b.grid->model()->rowCount(), 0);
    QCOMPARE(b.grid->model()->headerData(2, Qt::Horizontal).toString(), titles[2]);
  }

  void readsOnlyThePaintedRows() {
    std::vector<TestEntry> many(20000);
    for (size_t i = 0; i < many.size(); ++i) {
      // Padding to five digits makes text order equal number order: 7 becomes "Name 00007" and
      // sorts before "Name 00010". The checks on the last row rest on this. The largest number is
      // 19999, so the pad length cannot go below zero.
      const std::string digits = std::to_string(i);
      many[i].name1 = "Name " + std::string(5 - digits.size(), '0') + digits;  // in name order
    }
    Bench b(many);
    QCOMPARE(b.grid->model()->rowCount(), 20000);
    QCoreApplication::processEvents();
    // The division drops a partly shown row, and the 2 allows for one cut off at the top and one
    // at the bottom. With a viewport 240 high and rows of 17, that is 14 + 2 = 16 reads at most,
    // against 20000 rows.
    const int visible =
        b.grid->viewport()->height() / b.grid->verticalHeader()->defaultSectionSize() + 2;
    QVERIFY2(b.grid->RowReads() <= visible, qPrintable(QString::number(b.grid->RowReads())));
    // The full count is known at once, so the last row is one key away.
    b.grid->ResetRowReads();
    QTest::keyClick(b.grid, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Record numbers start at 0, so the last of 20000 is 19999.
    QCOMPARE(b.query.RecNo(), 19999);
    QCOMPARE(b.Cell(19999, 0), QString("Name 19999"));
    QVERIFY(b.grid->RowReads() <= visible + 1);
  }

  // A click on a title sorts the rows by that column, case and accents ignored and equal values
  // in name order; a second click the other way; the indicator says which. The current record
  // stays current; the next letter comes in name order again, without an indicator.
  void aClickOnATitleSortsTheRows() {
    std::vector<TestEntry> entries = kThree;
    entries.push_back({.name1 = "Dunn", .name2 = "Di", .town = "leeds", .phone = "0114"});
    // The byte C9 is É. With accents ignored, Ély sorts as "ely" and comes before Leeds; by its
    // raw code it would come after York.
    entries.push_back({.name1 = "Abel", .name2 = "Al", .town = "\xC9ly", .phone = "0113"});
    Bench b(entries);
    // Reads a column from top to bottom through the model, so the list shows the order of the
    // rows.
    auto column = [&](int c) {
      QStringList cells;
      for (int row = 0; row < b.grid->model()->rowCount(); ++row) cells << b.Cell(row, c);
      return cells;
    };
    // Clicks the middle of a title, well away from the section borders, where a press would start
    // a column resize instead.
    auto click_title = [&](int c) {
      QHeaderView* titles = b.grid->horizontalHeader();
      const QPoint at(titles->sectionViewportPosition(c) + titles->sectionSize(c) / 2,
                      titles->height() / 2);
      QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
    };
    QCOMPARE(column(0), (QStringList{"Abbot", "Abel", "Baker", "Carter", "Dunn"}));
    QVERIFY(!b.grid->horizontalHeader()->isSortIndicatorShown());
    b.query.MoveTo(2);  // Baker
    click_title(2);
    QCOMPARE(column(2),
             (QStringList{QString::fromUtf8("\u00c9ly"), "Leeds", "leeds", QString::fromUtf8("M\u00fcnster"), "York"}));
    QCOMPARE(column(0).mid(1, 2), (QStringList{"Abbot", "Dunn"}));  // equal towns in name order
    QVERIFY(b.grid->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(b.grid->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(b.grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Baker was row 2 in name order, and York puts it in the last row, 4, after the sort. The
    // record has to stay the same while its number changes, and the grid's current row has to
    // follow.
    QCOMPARE(b.query.FieldByName("NAME1").AsString(), std::string("Baker"));
    QCOMPARE(b.grid->currentIndex().row(), b.query.RecNo());
    click_title(2);
    QCOMPARE(column(2).first(), QString("York"));
    QCOMPARE(b.grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A different title starts ascending again, although the last sort was descending. The empty
    // number comes first, and the two rows with 0113 fall back to name order: Abbot, then Abel.
    click_title(3);
    QCOMPARE(column(3), (QStringList{"", "0113", "0113", "0114", "01904"}));
    QCOMPARE(column(0).mid(1, 2), (QStringList{"Abbot", "Abel"}));
    b.query.Refresh();  // the sort holds while the same rows are shown
    QCOMPARE(column(3).last(), QString("01904"));
    // Closing and opening the query drops the sort, unlike the refresh above: name order returns
    // and the indicator goes.
    b.query.Close();
    b.query.Open();
    QCOMPARE(column(0), (QStringList{"Abbot", "Abel", "Baker", "Carter", "Dunn"}));
    QVERIFY(!b.grid->horizontalHeader()->isSortIndicatorShown());
    QVERIFY(messages_.empty());
  }

  void theCurrentRowAndTheCurrentRecordFollowEachOther() {
    Bench b(kThree);
    QTest::mouseClick(b.grid->viewport(), Qt::LeftButton, {}, b.CellCentre(2, 1));
    QCOMPARE(b.query.RecNo(), 2);
    QTest::keyClick(b.grid, Qt::Key_Up);
    QCOMPARE(b.query.RecNo(), 1);
    b.query.MoveTo(0);
    QCOMPARE(b.grid->currentIndex().row(), 0);
    // The whole row is selected, not just the current cell, and the row selected earlier is
    // released.
    QVERIFY(b.grid->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(b.grid->selectionModel()->selectedRows().size(), 1);
    QVERIFY(messages_.empty());
  }

  void theIndicatorMarksTheCurrentRowOnly() {
    Bench b(kThree);
    b.query.MoveTo(1);
    QCoreApplication::processEvents();
    QCOMPARE(b.MarkerInk(0), 0);
    QVERIFY(b.MarkerInk(1) > 5);
    QCOMPARE(b.MarkerInk(2), 0);
    QCOMPARE(b.grid->verticalHeader()->width(), 12);
  }

  // A large result (start-up's whole table) giving way to a small one (a letter) leaves a grid
  // whose row indicator marks, sizes and reports double-clicks as before.
  void theIndicatorWorksAfterALargeResultGaveWayToASmallOne() {
    // Only Baker begins with B, so the second query leaves exactly one row out of 70000.
    std::vector<TestEntry> entries(70000, TestEntry{.name1 = "Mason"});
    entries[5] = kThree[0];
    entries[9] = kThree[1];
    Bench b(entries);
    QCOMPARE(b.grid->verticalHeader()->count(), 70000);
    b.query.Close();
    b.query.ClearSql();
    b.query.AddSql("select * from vesk where name1 like \"B%\"");
    b.query.Open();
    QCoreApplication::processEvents();
    QHeaderView* header = b.grid->verticalHeader();
    QCOMPARE(header->count(), 1);
    QCOMPARE(header->width(), 12);
    QVERIFY(b.MarkerInk(0) > 5);
    QCOMPARE(b.Cell(0, 0), QStringLiteral("Baker"));
    QSignalSpy spy(b.grid, &DBGrid::dblClick);
    // x = 6 is the middle of the indicator column, which is 12 wide, and 3 pixels down is inside
    // the first row.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                       QPoint(6, header->sectionViewportPosition(0) + 3));
    QCOMPARE(spy.count(), 1);
  }

  void aBegunRecordShowsLastAndAnUntouchedOneGoesWithTheFocus() {
    Bench b(kThree);
    // Row 1 is chosen so that the return after the cancelled record can be told from a plain jump
    // to the first or last row.
    b.query.MoveTo(1);
    b.query.Append();
    QCOMPARE(b.grid->model()->rowCount(), 4);
    QCOMPARE(b.grid->currentIndex().row(), 3);
    QCOMPARE(b.Cell(3, 0), QString());
    b.other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(b.other->hasFocus());
    // Losing the focus cancelled the empty record: the query is browsing again, the fourth row is
    // gone and the record current before Append is current once more.
    QCOMPARE(b.query.State(), DatasetState::kBrowse);
    QCOMPARE(b.grid->model()->rowCount(), 3);
    QCOMPARE(b.grid->currentIndex().row(), 1);
    // One that holds a change stays when the focus moves.
    b.grid->setFocus(Qt::TabFocusReason);
    b.query.Append();
    b.query.FieldByName("NAME1").SetAsString("Dunn");
    b.other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(b.other->hasFocus());
    QCOMPARE(b.query.State(), DatasetState::kInsert);
    QCOMPARE(b.Cell(3, 0), QString("Dunn"));
    // Dunn sorts after Carter, so the posted record keeps row 3 and the count stays at 4.
    b.query.Post();
    QCOMPARE(b.grid->model()->rowCount(), 4);
    QCOMPARE(b.Cell(3, 0), QString("Dunn"));
  }

  void columnWidthsSurviveARefreshAndCanBeDragged() {
    Bench b(kThree);
    b.grid->SetColumnWidth(0, 150);
    b.grid->SetColumnWidth(3, 77);
    b.query.Refresh();
    QCOMPARE(b.grid->ColumnWidth(0), 150);
    QCOMPARE(b.grid->ColumnWidth(3), 77);
    for (int c = 0; c < 4; ++c) {
      // Interactive is the resize mode in which the user can drag a section's border; Fixed or
      // Stretch would prevent it.
      QCOMPARE(b.grid->horizontalHeader()->sectionResizeMode(c), QHeaderView::Interactive);
    }
  }

  void aDoubleClickAnywhereIsReported() {
    Bench b(kThree);
    QSignalSpy spy(b.grid, &DBGrid::dblClick);
    QTest::mouseDClick(b.grid->viewport(), Qt::LeftButton, {}, b.CellCentre(1, 2));
    QCOMPARE(spy.count(), 1);
    // The double-click also makes the clicked row's record current, so a handler of the signal can
    // work on it.
    QCOMPARE(b.query.RecNo(), 1);
    QTest::mouseDClick(b.grid->viewport(), Qt::LeftButton, {}, QPoint(10, 200));  // below the rows
    QCOMPARE(spy.count(), 2);
    QCOMPARE(b.query.State(), DatasetState::kBrowse);  // read-only: no editor opened
  }
};

QTEST_MAIN(TestDBGrid)
#include "tst_db_grid.moc"
