#pragma once

#include <QAbstractItemView>
#include <QHeaderView>

namespace quillory {

// A read-only table whose rows all have one height and that keeps nothing per row: a row's
// place is its number times the height, so a model of ten million rows costs the view no more
// memory than one of ten (a QTableView's row header keeps a few bytes for every row). The
// columns have a title header as a table's do (widths, click to sort, the sort indicator);
// rows are selected whole; the current cell moves with the arrow keys, Page Up and Page Down,
// Home and End (Ctrl+Home, Ctrl+End alike), the mouse and the wheel. It paints through the item
// delegate, as a QTableView with its grid does, and reads to screen readers as a table with
// column headers (Accessibility.cpp).
//
// It scrolls by whole rows (the scroll bar's value is the first row shown), so its arithmetic
// never overflows however many rows the model has.
class UniformRowView : public QAbstractItemView {
  Q_OBJECT
 public:
  explicit UniformRowView(QWidget* parent = nullptr);
  ~UniformRowView() override;

  void setModel(QAbstractItemModel* model) override;

  QHeaderView* horizontalHeader() const { return header_; }
  void SetRowHeight(int pixels);
  int RowHeight() const { return row_height_; }
  void setColumnWidth(int column, int width) { header_->resizeSection(column, width); }
  int columnWidth(int column) const { return header_->sectionSize(column); }
  // The first row shown at the top.
  int FirstVisibleRow() const;
  // Rows that fit wholly in the viewport (at least 1).
  int VisibleRows() const;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void initViewItemOption(QStyleOptionViewItem* option) const override;

  void paintEvent(QPaintEvent* event) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  int RowCount() const;
  int ColumnCount() const;
  // The row at viewport height y (may lie outside the model's rows).
  long long RowAtY(int y) const;
  // The top of a row in viewport coordinates, clamped to what an int holds.
  int RowTop(long long row) const;
  void RowsChanged();
  void UpdateScrollBars();

  QHeaderView* header_;
  int row_height_;
  bool laying_out_ = false;  // updateGeometries is running (it resizes the viewport)
};

// The child number a screen reader knows a cell by: the column titles are row 0.
int AccessibleCellIndex(const UniformRowView* view, const QModelIndex& index);

}  // namespace quillory
