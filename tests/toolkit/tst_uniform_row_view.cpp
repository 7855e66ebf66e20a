// The list view that keeps nothing per row: keyboard, mouse, wheel and scroll bar over a
// million rows, the titles' clicks, painting as a table view with its grid does, what a screen
// reader learns, and the memory of ten million rows.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <fstream>
#include <memory>
#include <string>

#include "toolkit/Application.h"
#include "toolkit/UniformRowView.h"

using namespace quillory;

namespace {

// Rows made up from their numbers: the model stores nothing per row either.
class CountingModel : public QAbstractTableModel {
 public:
  explicit CountingModel(int rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A valid parent is a cell, and cells have no children, so the model stays a flat table.
    return parent.isValid() ? 0 : rows_;
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : 3;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Other roles get an empty value, which leaves fonts, colours and alignment to the view.
    if (role != Qt::DisplayRole) return QVariant();
    return QStringLiteral("r%1 c%2").arg(index.row()).arg(index.column());
  }
  // More rows at the end, as a search's results come.
  void Grow(int more) {
    // The last row is inclusive: growing 3 rows by 500,000 announces rows 3 to 500,002. The count
    // changes between the two calls, so views that react to the end of the insertion read the new
    // one. more must be at least 1.
    beginInsertRows(QModelIndex(), rows_, rows_ + more - 1);
    rows_ += more;
    endInsertRows();
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    // value() gives an empty string for a section out of range, where indexing would not be
    // allowed.
    return QStringList{QStringLiteral("Name"), QStringLiteral("Town"), QStringLiteral("Phone")}
        .value(section);
  }

 private:
  int rows_;
};

// Anonymous resident memory of this process in kB, which leaves out mapped files such as shared
// libraries. Gives 0 when the status file or its RssAnon line cannot be read.
long RssAnonKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "RssAnon:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    // Skips the rest of the line, so that the next word read is again a key and not part of a
    // value.
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// A view set up as the Find window sets up its list.
struct Shown {
  explicit Shown(int rows) : model(rows) {
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setAlternatingRowColors(true);
    view.setColumnWidth(0, 120);
    view.setColumnWidth(1, 90);
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(400, 300);
    view.show();
  }
  // Declared before the view, so it is built first and destroyed last: the view never outlives the
  // model it points to.
  CountingModel model;
  UniformRowView view;
};

}  // namespace

// Each test builds its own view and waits until the window is exposed before it sends input or
// compares positions, as the layout need not be settled earlier.
class UniformRowViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InitToolkit(); }

  void KeysMoveTheCurrentRowAndSelectItWhole_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The real number depends on the row height and the window, and there is no view to ask while
    // the table is being filled. The test replaces the negative value.
    const int page = -1;  // stands for the rows a page holds
    QTest::newRow("down") << 5 << int(Qt::Key_Down) << 6 << 0;
    QTest::newRow("up") << 5 << int(Qt::Key_Up) << 4 << 0;
    QTest::newRow("up at the top stays") << 0 << int(Qt::Key_Up) << 0 << 0;
    QTest::newRow("page down") << 5 << int(Qt::Key_PageDown) << page << 0;
    QTest::newRow("page up near the top") << 3 << int(Qt::Key_PageUp) << 0 << 0;
    QTest::newRow("end") << 5 << int(Qt::Key_End) << 999999 << 0;
    QTest::newRow("down at the end stays") << 999999 << int(Qt::Key_Down) << 999999 << 0;
    QTest::newRow("home") << 777777 << int(Qt::Key_Home) << 0 << 0;
    QTest::newRow("right moves the cell") << 5 << int(Qt::Key_Right) << 5 << 1;
    QTest::newRow("left at the first column stays") << 5 << int(Qt::Key_Left) << 5 << 0;
  }
  void KeysMoveTheCurrentRowAndSelectItWhole() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(int, column);
    Shown s(1000000);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    s.view.setFocus();
    s.view.setCurrentIndex(s.model.index(start, 0));
    // Page down moves by one page of rows: from row 5 with 20 rows visible, to row 25.
    if (row < 0) row = start + s.view.VisibleRows();
    QTest::keyClick(&s.view, Qt::Key(key));
    QCOMPARE(s.view.currentIndex(), s.model.index(row, column));
    const QModelIndexList selected = s.view.selectionModel()->selectedIndexes();
    // One index for each of the three columns; the loop below then checks that they share the row.
    QCOMPARE(selected.size(), 3);  // the whole row, and only it
    for (const QModelIndex& i : selected) QCOMPARE(i.row(), row);
    // The current row is in view, wholly.
    QVERIFY(s.view.viewport()->rect().contains(s.view.visualRect(s.view.currentIndex())));
    // The way from index to rectangle and back must end at the same cell.
    QCOMPARE(s.view.indexAt(s.view.visualRect(s.view.currentIndex()).center()),
             s.view.currentIndex());
  }

  void ClicksSelectARowAndDoubleClicksChooseIt() {
    Shown s(50);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    QSignalSpy chosen(&s.view, &QAbstractItemView::doubleClicked);
    // A cell in the second column, to show that the click makes that very cell current while the
    // whole row is selected.
    const QRect cell = s.view.visualRect(s.model.index(3, 1));
    QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(s.view.currentIndex(), s.model.index(3, 1));
    QVERIFY(s.view.selectionModel()->isRowSelected(3, QModelIndex()));
    QTest::mouseDClick(s.view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0][0].value<QModelIndex>(), s.model.index(3, 1));
    // Below the last row of a short list: no row, and the current one stays.
    Shown few(2);
    QVERIFY(QTest::qWaitForWindowExposed(&few.view));
    few.view.setCurrentIndex(few.model.index(1, 0));
    // 30 pixels past the bottom of the last row, where the viewport is empty.
    const QPoint below(10, few.view.visualRect(few.model.index(1, 0)).bottom() + 30);
    QCOMPARE(few.view.indexAt(below), QModelIndex());
    QTest::mouseClick(few.view.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(few.view.currentIndex(), few.model.index(1, 0));
  }

  void TitlesSitAboveTheRowsAndReportClicks() {
    Shown s(10);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    QHeaderView* titles = s.view.horizontalHeader();
    QSignalSpy clicked(titles, &QHeaderView::sectionClicked);
    QVERIFY(titles->isVisible());
    // QRect's bottom() is the last pixel row inside the rectangle, so one more is the first below
    // it: the rows start right under the titles, with no gap or overlap.
    QCOMPARE(titles->geometry().bottom() + 1, s.view.viewport()->geometry().top());
    QCOMPARE(titles->width(), s.view.viewport()->width());
    // The click goes to the header's viewport, since a header is itself a scroll area and takes
    // its mouse input there.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].toInt(), 1);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(1, Qt::DescendingOrder);
    QCOMPARE(titles->sortIndicatorSection(), 1);
    // A column's cells follow its title's width.
    s.view.setColumnWidth(0, 200);
    // The first column starts at 0, so its new width is the left edge of the second.
    QCOMPARE(s.view.visualRect(s.model.index(0, 1)).left(), 200);
  }

  void ScrollsToAFarRowByWheelAndBar() {
    Shown s(1000000);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    QScrollBar* bar = s.view.verticalScrollBar();
    // The bar counts rows, not pixels, and its value is the first visible row. With 20 rows
    // visible the maximum would be 999,980, which puts the last row at the bottom of the page.
    QCOMPARE(bar->maximum(), 1000000 - s.view.VisibleRows());
    QCOMPARE(bar->pageStep(), s.view.VisibleRows());
    // A stretched last column fits the width: no horizontal bar.
    QCOMPARE(s.view.horizontalScrollBar()->maximum(), 0);
    const QModelIndex far = s.model.index(876543, 2);
    s.view.scrollTo(far);
    QVERIFY(s.view.viewport()->rect().contains(s.view.visualRect(far)));
    QCOMPARE(s.view.indexAt(s.view.visualRect(far).center()), far);
    // The call above may leave the row anywhere in view; this one must make it the first.
    s.view.scrollTo(far, QAbstractItemView::PositionAtTop);
    QCOMPARE(s.view.FirstVisibleRow(), 876543);
    QCOMPARE(s.view.visualRect(far).top(), 0);
    bar->setValue(bar->maximum());
    // Two pixels into the last whole row of the page. With 20 rows of 15 pixels that is y = 19 *
    // 15 + 2 = 287.
    QCOMPARE(s.view.indexAt(QPoint(5, (s.view.VisibleRows() - 1) * s.view.RowHeight() + 2)),
             s.model.index(999999, 0));
    // A wheel notch turns the rows by the desktop's lines a notch.
    bar->setValue(1000);
    const QPoint at = s.view.viewport()->rect().center();
    // An angle of 120 is one notch, and the minus sign turns the wheel towards the user, which
    // scrolls down. At three lines a notch the bar goes from 1000 to 1003.
    QWheelEvent wheel(at, s.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.view.viewport(), &wheel);
    QCOMPARE(bar->value(), 1000 + QApplication::wheelScrollLines());
  }

  void RowsAddedAtTheEndExtendTheScrollBar() {
    Shown s(3);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    // Three rows fit in the window, so there is nothing to scroll yet.
    QCOMPARE(s.view.verticalScrollBar()->maximum(), 0);
    s.view.setCurrentIndex(s.model.index(1, 0));
    s.model.Grow(500000);
    // 3 + 500,000 rows now, and the bar must know it as soon as Grow returns. The current cell has
    // to survive the insertion.
    QCOMPARE(s.view.verticalScrollBar()->maximum(), 500003 - s.view.VisibleRows());
    QCOMPARE(s.view.currentIndex(), s.model.index(1, 0));
    QTest::keyClick(&s.view, Qt::Key_End);
    QCOMPARE(s.view.currentIndex().row(), 500002);
    QCOMPARE(s.view.verticalScrollBar()->value(), s.view.verticalScrollBar()->maximum());
  }

  // The same rows, titles, widths, selection and focus paint as a table view with its grid
  // paints them.
  void PaintsAsATableView() {
    Shown s(40);
    QTableView table;
    // Both views read the same model, but each has its own selection, so the loop below sets the
    // current cell in both.
    table.setModel(&s.model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setAlternatingRowColors(true);
    table.setWordWrap(false);
    table.verticalHeader()->hide();
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The table's rows take the height of the view under test; any difference would shift every
    // following row and spoil the comparison by pixels.
    table.verticalHeader()->setDefaultSectionSize(s.view.RowHeight());
    table.setColumnWidth(0, 120);
    table.setColumnWidth(1, 90);
    table.horizontalHeader()->setStretchLastSection(true);
    table.horizontalHeader()->setHighlightSections(false);  // as the Find list's titles
    s.view.horizontalHeader()->setHighlightSections(false);
    table.resize(s.view.size());
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(&table), static_cast<QAbstractItemView*>(&s.view)}) {
      // Making a cell current can scroll a view, so the bar is set after it. With row 1 on top,
      // the alternate colours must follow the row numbers and not the places on the screen.
      v->setCurrentIndex(s.model.index(2, 0));
      v->verticalScrollBar()->setValue(1);
    }
    QApplication::processEvents();
    const QImage ours = s.view.grab().toImage(), theirs = table.grab().toImage();
    QCOMPARE(ours.size(), theirs.size());
    int differ = 0;
    for (int y = 0; y < ours.height(); ++y) {
      // Each comparison adds 0 or 1, so differ ends as the number of pixels that are not equal.
      for (int x = 0; x < ours.width(); ++x) differ += ours.pixel(x, y) != theirs.pixel(x, y);
    }
    // Saved before the check, as a failing QCOMPARE leaves the test at once and the images would
    // be lost.
    if (differ != 0) {
      ours.save(QDir::temp().filePath(QStringLiteral("uniform_row_view.png")));
      theirs.save(QDir::temp().filePath(QStringLiteral("table_view.png")));
    }
    QCOMPARE(differ, 0);
  }

  void ScreenReadersReadATableWithTitles() {
    Shown s(100000);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&s.view);
    QVERIFY(table != nullptr);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells != nullptr);
    QCOMPARE(cells->rowCount(), 100000);
    QCOMPARE(cells->columnCount(), 3);
    // The titles count as a row of their own ahead of the data: 100,001 rows of three make 300,003
    // children, and children 0 to 2 are the titles.
    QCOMPARE(table->childCount(), (100000 + 1) * 3);
    QCOMPARE(table->child(1)->role(), QAccessible::ColumnHeader);
    QCOMPARE(table->child(1)->text(QAccessible::Name), QStringLiteral("Town"));
    QAccessibleInterface* cell = cells->cellAt(76543, 1);
    QVERIFY(cell != nullptr);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("r76543 c1"));
    // One row is added for the titles: 76,544 * 3 + 1 = 229,633.
    QCOMPARE(table->indexOfChild(cell), (76543 + 1) * 3 + 1);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    QCOMPARE(place->rowIndex(), 76543);
    QCOMPARE(place->columnIndex(), 1);
    QCOMPARE(place->columnHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("Town"));
    // The view still stands at the top, so a cell can be asked for and read without being scrolled
    // into view.
    QVERIFY(cell->state().offscreen);
    // Choosing a row through the reader selects it, as the keyboard does.
    QVERIFY(cells->selectRow(76543));
    QCOMPARE(cells->selectedRows(), QList<int>{76543});
    QVERIFY(cell->tableCellInterface()->isSelected());
    // A title's press is a click on it.
    QSignalSpy clicked(s.view.horizontalHeader(), &QHeaderView::sectionClicked);
    table->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].toInt(), 2);
  }

  // Ten million rows cost the view what ten cost it: a table view's row header alone would take
  // some 80 MB.
  void TenMillionRowsTakeNoMemoryPerRow() {
    // Taken before the model and the view exist, so the difference covers both, along with showing
    // the window and moving about in it.
    const long before = RssAnonKb();
    Shown s(10000000);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    // Visits the last row and then the middle, so that anything kept for rows reached or passed
    // over would show in the measurement.
    s.view.setCurrentIndex(s.model.index(9999999, 0));
    s.view.verticalScrollBar()->setValue(5000000);
    QApplication::processEvents();
    QCOMPARE(s.view.FirstVisibleRow(), 5000000);
    // 8 * 1024 kB is 8 MB, less than one byte for each of the ten million rows, so even a single
    // byte kept per row would exceed it.
    QVERIFY2(RssAnonKb() - before < 8 * 1024, qPrintable(QString::number(RssAnonKb() - before)));
  }
};

QTEST_MAIN(UniformRowViewTest)
#include "tst_uniform_row_view.moc"
