/*
 * Presents the row view to assistive tools as a tree of small objects built on demand. The view's
 * object turns a child number into a title or a cell, registers it with QAccessible and remembers
 * its id, so asking again gives the same object. Titles and cells hold only a view pointer and
 * their row and column numbers, and read text, place and state from the view at each call. Since
 * those numbers go stale when rows move, a model change drops the remembered objects, except when
 * rows are merely added at the end.
 */
#include "toolkit/UniformRowViewAccessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <climits>
#include <utility>

#include "toolkit/PartAccessible.h"
#include "toolkit/UniformRowView.h"

namespace quillory {

namespace {

// An empty rectangle, such as that of a cell scrolled out of view, stays a null one instead of
// becoming a point on the screen with no size.
QRect GlobalRect(const QWidget* widget, QRect rect) {
  return rect.isEmpty() ? QRect() : QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
}

// A column's title.
class TitleAccessible : public PartAccessible, public QAccessibleActionInterface {
 public:
  TitleAccessible(UniformRowView* view, int column)
      : PartAccessible(view), view_(view), column_(column) {}

  // Checked at the start of the calls that read the model, since an assistive tool may hold the
  // object after the view is gone or the model has fewer columns.
  bool isValid() const override {
    return view_ && view_->model() && column_ < view_->model()->columnCount(view_->rootIndex());
  }
  QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return QString();
    return view_->model()->headerData(column_, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  QRect rect() const override {
    if (!isValid()) return QRect();
    QHeaderView* titles = view_->horizontalHeader();
    return GlobalRect(titles, QRect(titles->sectionViewportPosition(column_), 0,
                                    titles->sectionSize(column_), titles->height()));
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.invisible = view_->horizontalHeader()->isHidden() || !view_->isVisible();
    return s;
  }
  // The result is a void pointer, so the cast to the interface must happen here: with several base
  // classes, the interface's part lies at another address than the object itself.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  // Pressing a title does what a click on it does (sorting, where the list sorts).
  QStringList actionNames() const override {
    return isValid() && view_->horizontalHeader()->sectionsClickable() ? QStringList{pressAction()}
                                                                       : QStringList();
  }
  void doAction(const QString& name) override {
    // Emits the header's own signal, so whatever is connected to sectionClicked runs without a
    // mouse event. The checks are repeated because the caller may act on a list of actions it
    // fetched earlier.
    if (name == pressAction() && isValid() && view_->horizontalHeader()->sectionsClickable())
      emit view_->horizontalHeader()->sectionClicked(column_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Becomes null when the view is destroyed, which isValid tests before anything else uses it.
  QPointer<UniformRowView> view_;
  int column_;
};

// One cell of a row.
class CellAccessible : public PartAccessible,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
 public:
  // By row and column rather than a persistent index, which would cost every reordering of the
  // rows a search through them; the table forgets its cells whenever rows move.
  CellAccessible(UniformRowView* view, int row, int column)
      : PartAccessible(view), view_(view), row_(row), column_(column) {}

  // Shows only that the row and column still exist, not that the same data is still there; for
  // that the cells rely on being dropped when rows move.
  bool isValid() const override {
    const QAbstractItemModel* model = view_ ? view_->model() : nullptr;
    return model != nullptr && row_ < model->rowCount(view_->rootIndex()) &&
           column_ < model->columnCount(view_->rootIndex());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    if (t == QAccessible::Name) {
      const QVariant spoken = Index().data(Qt::AccessibleTextRole);
      // The test is for a missing value, not an empty one: a model that returns an empty string
      // for the accessible text gets an empty name, and the displayed text is used only where it
      // returns nothing.
      return spoken.isValid() ? spoken.toString() : Index().data(Qt::DisplayRole).toString();
    }
    if (t == QAccessible::Description)
      return Index().data(Qt::AccessibleDescriptionRole).toString();
    return QString();
  }
  QRect rect() const override {
    if (!isValid()) return QRect();
    // Cut to the viewport, so a cell shown in part reports only the visible part, and one scrolled
    // away or in a hidden column reports a null rectangle.
    return GlobalRect(view_->viewport(),
                      view_->visualRect(Index()).intersected(view_->viewport()->rect()));
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = isSelected();
    // The current cell counts as focused only while the view itself has the keyboard focus.
    s.focused = view_->currentIndex() == Index() && view_->hasFocus();
    const bool shown = view_->visualRect(Index()).intersects(view_->viewport()->rect());
    s.offscreen = !shown;
    s.invisible = !shown || !view_->isVisible();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface)
      return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  bool isSelected() const override {
    return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(Index());
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    QAccessibleInterface* table = this->table();
    // The titles are the table's first children, so a column's number is also its title's child
    // number. This asks the table for it, which makes the title if nobody has yet.
    QAccessibleInterface* title = table ? table->child(column_) : nullptr;
    return title ? QList<QAccessibleInterface*>{title} : QList<QAccessibleInterface*>();
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  // Choosing a cell makes its row the selected one and the cell current, as a click does.
  QStringList actionNames() const override { return {setFocusAction()}; }
  void doAction(const QString& name) override {
    if (name != setFocusAction() || !isValid()) return;
    // Moving the current cell goes through the view, so the selection follows its selection mode.
    view_->setCurrentIndex(Index());
    view_->scrollTo(Index());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Built anew at each call and invalid once the cell is out of range, so callers never hold an
  // index across a model change.
  QModelIndex Index() const {
    return isValid() ? view_->model()->index(row_, column_, view_->rootIndex()) : QModelIndex();
  }

  QPointer<UniformRowView> view_;
  int row_;
  int column_;
};

// Maps between child numbers and cells, and owns the bookkeeping of the objects made. The numbers
// follow AccessibleCellIndex, with the titles in front as row 0. Nothing is made for a row until
// it is asked for, so the cost follows the reader and not the model.
class ViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ViewAccessible(UniformRowView* view) : QAccessibleWidget(view, QAccessible::Table) {}
  // The children are registered with QAccessible under their own ids and would outlive the table
  // if they were not dropped here.
  ~ViewAccessible() override { Forget(); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The sum is done in 64 bits and capped: 300,000,000 rows of 8 columns would make some
  // 2,400,000,000 children. Cells beyond the cap have no child number and cannot be reached.
  int childCount() const override {
    const long long n = (static_cast<long long>(rowCount()) + 1) * columnCount();
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
  }

  // With 4 columns, child 13 is row 13 / 4 - 1 = 2, column 13 % 4 = 1; child 2 gives row -1, which
  // means the title of column 2. The test for zero columns must come before the division.
  QAccessibleInterface* child(int index) const override {
    const int columns = columnCount();
    if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
    if (auto it = made_.constFind(index); it != made_.constEnd())
      return QAccessible::accessibleInterface(*it);
    const int row = index / columns - 1, column = index % columns;
    QAccessibleInterface* made =
        row < 0 ? static_cast<QAccessibleInterface*>(new TitleAccessible(View(), column))
                : new CellAccessible(View(), row, column);
    // From here on QAccessible holds the object and this table keeps only the id, so it must be
    // deleted through QAccessible, as Forget does.
    made_.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    // A title is looked up among the objects made, as it is reached here only through the general
    // interface. A cell knows its row and column, so its number is worked out without a search.
    if (child->role() == QAccessible::ColumnHeader) {
      for (auto it = made_.constBegin(); it != made_.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(*it) == child) return it.key();
      }
      return -1;
    }
    // The const is cast away only because tableCellInterface() is not a const method; the cell is
    // just read.
    if (auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface()) {
      if (cell->table() != this) return -1;
      return AccessibleCellIndex(
          View(),
          View()->model()->index(cell->rowIndex(), cell->columnIndex(), View()->rootIndex()));
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint global(x, y);
    QHeaderView* titles = View()->horizontalHeader();
    const QPoint in_titles = titles->mapFromGlobal(global);
    // The titles lie outside the viewport, so they are tried first, in their own coordinates; a
    // hidden header is passed over.
    if (titles->isVisible() && titles->rect().contains(in_titles)) {
      const int column = titles->logicalIndexAt(in_titles.x());
      return column < 0 ? nullptr : child(column);
    }
    const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(global));
    return index.isValid() ? child(AccessibleCellIndex(View(), index)) : nullptr;
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // The bounds are checked before the model is asked for an index. A cell whose number would not
    // fit an int gets -1, for which child returns null.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return child(
        AccessibleCellIndex(View(), View()->model()->index(row, column, View()->rootIndex())));
  }
  // Counts whole rows, in keeping with selectedCells, which makes an object for every column of
  // each selected row.
  int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows()) {
      for (int column = 0; column < columnCount(); ++column) cells << cellAt(row, column);
    }
    return cells;
  }
  QString columnDescription(int column) const override {
    return View()->model() ? View()->model()->headerData(column, Qt::Horizontal).toString()
                           : QString();
  }
  QString rowDescription(int) const override { return QString(); }
  // Selection goes by rows, so the column calls here and below report nothing selected and refuse
  // to change anything.
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  int columnCount() const override {
    return View()->model() ? View()->model()->columnCount(View()->rootIndex()) : 0;
  }
  int rowCount() const override {
    return View()->model() ? View()->model()->rowCount(View()->rootIndex()) : 0;
  }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    QList<int> rows;
    if (QItemSelectionModel* chosen = View()->selectionModel()) {
      for (const QItemSelectionRange& range : chosen->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
          // Ranges may overlap or cover the same rows in different columns, so each row is taken
          // once: ranges 2 to 4 and 4 to 5 give 2, 3, 4, 5. The rows come in the order of the
          // ranges, not sorted.
          if (!rows.contains(row)) rows << row;
        }
      }
    }
    return rows;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override {
    QItemSelectionModel* chosen = View()->selectionModel();
    return chosen != nullptr && chosen->isRowSelected(row, View()->rootIndex());
  }
  bool selectRow(int row) override {
    if (row < 0 || row >= rowCount() || View()->selectionMode() == QAbstractItemView::NoSelection)
      return false;
    // Selects by making the row's first cell current, so the current cell moves as well and the
    // view's selection mode decides what becomes of the earlier selection.
    View()->setCurrentIndex(View()->model()->index(row, 0, View()->rootIndex()));
    return true;
  }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }  // a list keeps one row chosen
  bool unselectColumn(int) override { return false; }

  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    // Rows added at the end leave every cell made before in its place; anything else may move
    // them all.
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::RowsInserted &&
        event->firstRow() >= rowCount() - (event->lastRow() - event->firstRow() + 1)) {
      return;
    }
    Forget();
  }

 private:
  // The cast holds because the constructor takes nothing but a UniformRowView.
  UniformRowView* View() const { return static_cast<UniformRowView*>(widget()); }

  // Drops the interfaces made so far (a reader asks again for what it needs).
  void Forget() {
    for (QAccessible::Id id : std::as_const(made_)) QAccessible::deleteAccessibleInterface(id);
    // The ids are dead after the loop, so the map must be emptied before child looks in it again.
    made_.clear();
  }

  // Child number to registered id. It is mutable because child is const yet fills it, and its keys
  // hold only as long as the rows and the number of columns stay put.
  mutable QHash<int, QAccessible::Id> made_;
};

}  // namespace

// Each call makes a new object that is neither registered nor remembered here, so its lifetime is
// up to the caller.
QAccessibleInterface* NewUniformRowViewAccessible(UniformRowView* view) {
  return new ViewAccessible(view);
}

}  // namespace quillory
