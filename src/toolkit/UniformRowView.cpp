/*
 * Lays out, paints, hit-tests and scrolls a table by multiplying row numbers by one height,
 * counted from the first row shown. The vertical scroll bar's value is that row and the horizontal
 * one's is a pixel offset copied to the header, so the bars and the header hold all the scroll
 * state. Model signals lead through RowsChanged to UpdateScrollBars and a repaint; header signals
 * and a new row height lead to updateGeometries, which places the header and settles both bars.
 * Painting, selecting and finding the cell under a point all go from pixels to rows, and from x to
 * columns through the header, so moved and hidden columns are its business.
 */
#include "toolkit/UniformRowView.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <utility>

namespace quillory {

namespace {

// The grid's lines take the last pixel column and row of every cell, as a table's grid does.
constexpr int kGrid = 1;

}  // namespace

UniformRowView::UniformRowView(QWidget* parent)
    : QAbstractItemView(parent),
      header_(new QHeaderView(Qt::Horizontal, this)),
      row_height_(fontMetrics().height() + 4) {
  header_->setSectionsClickable(true);
  // A stretched last title resizes itself after the view has laid out: the bars follow it.
  connect(header_, &QHeaderView::sectionResized, this, [this] {
    UpdateScrollBars();
    viewport()->update();
  });
  // qOverload picks the update() without arguments. Moving a column leaves the total width as it
  // was, so the bars need no new range.
  connect(header_, &QHeaderView::sectionMoved, viewport(), qOverload<>(&QWidget::update));
  connect(header_, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
  connect(header_, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
  connect(header_, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
    if (model() == nullptr) return;
    // As wide as the title and the rows shown need.
    int width = header_->sectionSizeHint(column);
    // Only the rows on screen are measured, so the cost does not grow with the model. With no
    // rows, last is -1, the loop is skipped and the title alone sets the width.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int first = FirstVisibleRow();
    const int last = std::min(RowCount() - 1, first + VisibleRows());
    for (int row = first; row <= last; ++row) {
      const QModelIndex index = model()->index(row, column, rootIndex());
      width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // A cell is painted kGrid narrower than its section, so the line's pixel is added to what the
    // delegate asked for.
    header_->resizeSection(column, width + kGrid);
  });
  setSelectionBehavior(SelectRows);
  setHorizontalScrollMode(ScrollPerPixel);
  // Per item, because the bar's value is read everywhere as a row number; pixels would break
  // FirstVisibleRow and all that builds on it.
  setVerticalScrollMode(ScrollPerItem);
}

// The header is a child widget of the view, so Qt deletes it with its parent.
UniformRowView::~UniformRowView() = default;

void UniformRowView::setModel(QAbstractItemModel* model) {
  if (model == this->model()) return;  // (the item view keeps its own connections then)
  if (this->model() != nullptr) disconnect(this->model(), nullptr, this, nullptr);
  QAbstractItemView::setModel(model);
  // The header takes the model before the connections below are made. Slots run in the order they
  // were connected, so the header has already counted the new columns when RowsChanged reads its
  // length.
  header_->setModel(model);
  if (model == nullptr) return;
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& parent, int first) {
            if (parent.isValid()) return;
            UpdateScrollBars();
            // Rows that land below the viewport change only the scroll bar.
            if (first <= FirstVisibleRow() + VisibleRows()) viewport()->update();
          });
  // These three signals share one signature, which lets a single list hold their pointers. The
  // reset and layout signals differ and are connected one by one.
  for (auto changed : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::columnsInserted,
                       &QAbstractItemModel::columnsRemoved}) {
    connect(model, changed, this, [this] { RowsChanged(); });
  }
  connect(model, &QAbstractItemModel::modelReset, this, [this] { RowsChanged(); });
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { RowsChanged(); });
}

void UniformRowView::SetRowHeight(int pixels) {
  // At least 1, since VisibleRows and RowAtY divide by the height.
  row_height_ = std::max(1, pixels);
  updateGeometries();
  viewport()->update();
}

int UniformRowView::RowCount() const {
  return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

int UniformRowView::ColumnCount() const {
  return model() != nullptr ? model()->columnCount(rootIndex()) : 0;
}

int UniformRowView::FirstVisibleRow() const { return verticalScrollBar()->value(); }

// Rounds down, so a row cut off at the bottom is not counted; callers that need it too go one row
// further. The floor of 1 keeps a page step from becoming zero in a very low viewport.
int UniformRowView::VisibleRows() const { return std::max(1, viewport()->height() / row_height_); }

// Plain integer division would round toward zero and put y = -1 in the first row shown. With a
// height of 20, y = -1 and y = -20 both give step -1, and y = -21 gives -2. The result is 64-bit
// because a point far down can name a row beyond the int range.
long long UniformRowView::RowAtY(int y) const {
  // Rounds down for a point above the viewport too.
  const long long step =
      y >= 0 ? y / row_height_ : -((-static_cast<long long>(y) + row_height_ - 1) / row_height_);
  return FirstVisibleRow() + step;
}

int UniformRowView::RowTop(long long row) const {
  // The product is taken in 64 bits: a row 200,000,000 below the top at height 20 is 4,000,000,000
  // pixels away. The clamp to half the int range leaves room for callers to add a height to the
  // result without overflow.
  const long long y = (row - FirstVisibleRow()) * row_height_;
  return static_cast<int>(std::clamp<long long>(y, INT_MIN / 2, INT_MAX / 2));
}

void UniformRowView::RowsChanged() {
  UpdateScrollBars();
  viewport()->update();
}

// The rectangle may lie outside the viewport, so callers that care must clip it. With row 10 at
// the top and a height of 20, a cell of row 12 starts at y = 40 and is 19 high, the last pixel
// being the grid's.
QRect UniformRowView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
      header_->isSectionHidden(index.column())) {
    return QRect();
  }
  return QRect(header_->sectionViewportPosition(index.column()), RowTop(index.row()),
               header_->sectionSize(index.column()) - kGrid, row_height_ - kGrid);
}

// Works out which row should be at the top and leaves the limits to the scroll bar, which clamps
// the value to its range; a negative top therefore ends as 0.
void UniformRowView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != model()) return;
  const int row = index.row(), first = FirstVisibleRow(), shown = VisibleRows();
  int top = first;
  switch (hint) {
    case EnsureVisible:
      if (row < first) {
        top = row;
      } else if (row >= first + shown) {
        // Makes the row the last whole one. With 10 at the top and 5 rows shown, row 17 gives 13,
        // so rows 13 to 17 are shown.
        top = row - shown + 1;
      }
      break;
    case PositionAtTop:
      top = row;
      break;
    case PositionAtBottom:
      top = row - shown + 1;
      break;
    case PositionAtCenter:
      top = row - shown / 2;
      break;
  }
  verticalScrollBar()->setValue(top);
  // The cell's column, as far as it fits.
  const int x = header_->sectionPosition(index.column());
  const int width = header_->sectionSize(index.column());
  QScrollBar* across = horizontalScrollBar();
  if (x < across->value()) {
    across->setValue(x);
  } else if (x + width > across->value() + viewport()->width()) {
    // Brings the right edge into view, unless the column is wider than the viewport; then its left
    // edge wins. In a viewport of 250, a column at 300 that is 100 wide gives min(300, 150) = 150,
    // while one 400 wide gives min(300, 450) = 300.
    across->setValue(std::min(x, x + width - viewport()->width()));
  }
}

QModelIndex UniformRowView::indexAt(const QPoint& point) const {
  // The header can find a column for any y, so a point above the rows must be turned away here; it
  // also keeps the row from being negative.
  if (model() == nullptr || point.y() < 0) return QModelIndex();
  const int column = header_->logicalIndexAt(point.x());
  const long long row = RowAtY(point.y());
  if (column < 0 || row >= RowCount()) return QModelIndex();
  return model()->index(static_cast<int>(row), column, rootIndex());
}

// Steps sideways through visual positions, so the arrows follow the columns as they stand on
// screen after a move. The row is 64-bit so that a page step near the last row cannot overflow
// before the clamp.
QModelIndex UniformRowView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = RowCount(), columns = ColumnCount();
  if (rows == 0 || columns == 0) return QModelIndex();
  const QModelIndex current = currentIndex();
  // Without a current cell, whichever key was pressed starts at the first row, in the column shown
  // first.
  if (!current.isValid()) return model()->index(0, header_->logicalIndex(0), rootIndex());
  long long row = current.row();
  int visual = header_->visualIndex(current.column());
  switch (action) {
    case MoveUp:
      --row;
      break;
    case MoveDown:
      ++row;
      break;
    case MovePageUp:
      row -= VisibleRows();
      break;
    case MovePageDown:
      row += VisibleRows();
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MoveLeft:
      --visual;
      break;
    case MoveRight:
      ++visual;
      break;
    case MoveNext:
    case MovePrevious:
      return QModelIndex();  // Tab leaves the list for the next control
  }
  row = std::clamp<long long>(row, 0, rows - 1);
  visual = std::clamp(visual, 0, header_->count() - 1);
  return model()->index(static_cast<int>(row), header_->logicalIndex(visual), rootIndex());
}

int UniformRowView::horizontalOffset() const { return horizontalScrollBar()->value(); }

// In pixels, unlike the scroll bar's value, and capped at INT_MAX where the true offset no longer
// fits.
int UniformRowView::verticalOffset() const {
  return static_cast<int>(
      std::min<long long>(static_cast<long long>(FirstVisibleRow()) * row_height_, INT_MAX));
}

bool UniformRowView::isIndexHidden(const QModelIndex& index) const {
  return header_->isSectionHidden(index.column());
}

// Turns a rectangle in viewport coordinates into one block of model indexes. When rows are
// selected whole, the columns under the rectangle only decide whether it lies on cells; the block
// then runs from column 0 to the last.
void UniformRowView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (selectionModel() == nullptr || model() == nullptr) return;
  const QRect r = rect.normalized();
  const long long top = RowAtY(r.top()), bottom = RowAtY(r.bottom());
  const int left = header_->logicalIndexAt(r.left()), right = header_->logicalIndexAt(r.right());
  // As a table: nothing unless both corners are on cells.
  if (top < 0 || bottom >= RowCount() || left < 0 || right < 0) return;
  const int first_column = selectionBehavior() == SelectRows ? 0 : std::min(left, right);
  const int last_column =
      selectionBehavior() == SelectRows ? ColumnCount() - 1 : std::max(left, right);
  const QItemSelection selection(
      model()->index(static_cast<int>(top), first_column, rootIndex()),
      model()->index(static_cast<int>(bottom), last_column, rootIndex()));
  selectionModel()->select(selection, command);
}

// Clips each range to the rows on screen and adds one rectangle per column, not per cell, so
// selecting millions of rows stays cheap. Row first + VisibleRows() is included because it may
// show in part.
QRegion UniformRowView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const int first = FirstVisibleRow(), last = first + VisibleRows();
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid() || range.parent() != rootIndex()) continue;
    const int top = std::max(range.top(), first), bottom = std::min(range.bottom(), last);
    if (top > bottom) continue;
    for (int column = range.left(); column <= range.right(); ++column) {
      if (header_->isSectionHidden(column)) continue;
      region += QRect(header_->sectionViewportPosition(column), RowTop(top),
                      header_->sectionSize(column), (bottom - top + 1) * row_height_);
    }
  }
  return region;
}

void UniformRowView::initViewItemOption(QStyleOptionViewItem* option) const {
  QAbstractItemView::initViewItemOption(option);
  option->showDecorationSelected = true;  // a selected row is highlighted across its cells
}

// Paints only the cells under the event's rectangles. Each rectangle is first cut to where cells
// exist, so the row and column numbers worked out from it stay inside the model.
void UniformRowView::paintEvent(QPaintEvent* event) {
  const int rows = RowCount();
  if (rows == 0 || header_->count() == 0) return;
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State state = option.state;
  const QColor grid = QColor::fromRgba(
      static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
  const int first = FirstVisibleRow();
  // The cells end at the last column's right edge and the last row's bottom.
  const int cells_right = header_->length() - header_->offset() - 1;
  // With 100 rows, row 98 at the top and a height of 20, this is 39, and 98 + 39 / 20 gives 99,
  // the last row. It is 64-bit because the rows still to come may be taller together than an int
  // holds.
  const long long cells_bottom = static_cast<long long>(rows - first) * row_height_ - 1;
  const QModelIndex current = currentIndex();
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  for (QRect area : event->region()) {
    area.setRight(std::min(area.right(), cells_right));
    area.setBottom(static_cast<int>(std::min<long long>(area.bottom(), cells_bottom)));
    if (area.isEmpty()) continue;
    const int top_row = first + area.top() / row_height_;
    const int bottom_row = first + area.bottom() / row_height_;
    int left = header_->visualIndexAt(area.left());
    int right = header_->visualIndexAt(area.right());
    // The header answers -1 where it finds no section; the range then falls back to the first or
    // last column.
    if (left < 0) left = 0;
    if (right < 0) right = header_->count() - 1;
    for (int row = top_row; row <= bottom_row; ++row) {
      const int y = RowTop(row);
      for (int visual = left; visual <= right; ++visual) {
        const int column = header_->logicalIndex(visual);
        if (header_->isSectionHidden(column)) continue;
        const QModelIndex index = model()->index(row, column, rootIndex());
        // A fresh copy for each cell, so that selected, focus or disabled flags set for one cell
        // don't carry over to the next.
        QStyleOptionViewItem cell = option;
        cell.state = state;
        cell.rect = QRect(header_->sectionViewportPosition(column), y,
                          header_->sectionSize(column) - kGrid, row_height_ - kGrid);
        if (alternatingRowColors()) {
          // Counted by the model's row, not by the place on screen, so the stripes travel with
          // their rows while scrolling.
          if (row & 1) {
            cell.features |= QStyleOptionViewItem::Alternate;
          } else {
            cell.features &= ~QStyleOptionViewItem::Alternate;
          }
        }
        if (selectionModel() != nullptr && selectionModel()->isSelected(index))
          cell.state |= QStyle::State_Selected;
        if (cell.state & QStyle::State_Enabled) {
          // An item the model disables loses the enabled flag and takes the disabled colours
          // together. If the whole view is disabled, this step is skipped and the view's own
          // palette stays.
          const bool enabled = (model()->flags(index) & Qt::ItemIsEnabled) != 0;
          if (!enabled) cell.state &= ~QStyle::State_Enabled;
          cell.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current) cell.state |= QStyle::State_HasFocus;
        // The row's panel goes down first, since the delegate paints the cell's contents over it.
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
        itemDelegateForIndex(index)->paint(&painter, cell, index);
      }
      // The delegates share this painter, so the pen is put back before the next row's cells are
      // drawn.
      const QPen old = painter.pen();
      painter.setPen(QPen(grid, 1, Qt::SolidLine));
      painter.drawLine(area.left(), y + row_height_ - kGrid, area.right(), y + row_height_ - kGrid);
      painter.setPen(old);
    }
    // The upright lines come after all rows and run the full height of the area, on the last pixel
    // column of each section, which the cell rectangles leave free.
    const QPen old = painter.pen();
    painter.setPen(QPen(grid, 1, Qt::SolidLine));
    for (int visual = left; visual <= right; ++visual) {
      const int column = header_->logicalIndex(visual);
      if (header_->isSectionHidden(column)) continue;
      const int x = header_->sectionViewportPosition(column) + header_->sectionSize(column) - kGrid;
      painter.drawLine(x, area.top(), x, area.bottom());
    }
    painter.setPen(old);
  }
}

void UniformRowView::updateGeometries() {
  // Changing the margins, the header or the bars below can lead back here through resize events
  // and the header's signals; the flag cuts that circle.
  if (laying_out_) return;
  laying_out_ = true;
  int height = 0;
  if (!header_->isHidden()) {
    height = std::min(std::max(header_->minimumHeight(), header_->sizeHint().height()),
                      header_->maximumHeight());
  }
  setViewportMargins(0, height, 0, 0);
  // A scroll bar that comes or goes changes the viewport, and with it the other bar's range.
  for (int pass = 0; pass < 3; ++pass) {
    const QSize before = viewport()->size();
    const QRect place = viewport()->geometry();
    // The header is a child of the view, not of the viewport, so it sits in the margin just above
    // the viewport and shares its left edge and width.
    header_->setGeometry(place.left(), place.top() - height, place.width(), height);
    // Qt holds back a hidden widget's resize event until it is shown. The header still rules the
    // column widths while hidden, so it is told to lay out its sections directly.
    if (header_->isHidden()) QMetaObject::invokeMethod(header_, "updateGeometries");
    UpdateScrollBars();
    if (viewport()->size() == before) break;
  }
  laying_out_ = false;
  QAbstractItemView::updateGeometries();
}

// The vertical range counts rows and the horizontal one pixels. With 1000 rows and 20 shown, the
// first runs from 0 to 980, so the last row can come fully into view; when everything fits, it is
// 0 to 0.
void UniformRowView::UpdateScrollBars() {
  const int shown = VisibleRows();
  QScrollBar* down = verticalScrollBar();
  down->setSingleStep(1);
  down->setPageStep(shown);
  down->setRange(0, std::max(0, RowCount() - shown));
  const int width = viewport()->width();
  // A stretched last column gives way down to its own width before the rows need scrolling
  // (it may still hold the width of a wider viewport while the header catches up).
  int needed = header_->length();
  const int last = header_->count() > 0 ? header_->logicalIndex(header_->count() - 1) : -1;
  if (header_->stretchLastSection() && last >= 0 && !header_->isSectionHidden(last))
    needed += std::min(0, header_->defaultSectionSize() - header_->sectionSize(last));
  QScrollBar* across = horizontalScrollBar();
  across->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
  across->setPageStep(width);
  across->setRange(0, needed <= width ? 0 : std::max(0, header_->length() - width));
}

// The vertical distance goes unnamed because it counts rows here, not pixels, and could not be
// used to shift the picture. The whole viewport is repainted instead.
void UniformRowView::scrollContentsBy(int dx, int) {
  // The scroll bars' values are the first row and the pixel offset: every paint reads them.
  if (dx != 0) header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

void UniformRowView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The event is built only while an assistive tool is listening, and not when the current cell is
  // merely cleared.
  if (QAccessible::isActive() && current.isValid()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(AccessibleCellIndex(this, current));
    QAccessible::updateAccessibility(&event);
  }
  QAbstractItemView::currentChanged(current, previous);
}

void UniformRowView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
  if (QAccessible::isActive()) {
    // One event for the row's first cell, as a table view sends.
    for (const auto& [rows, type] : {std::pair{&selected, QAccessible::SelectionAdd},
                                     std::pair{&deselected, QAccessible::SelectionRemove}}) {
      if (rows->isEmpty() || !rows->first().isValid()) continue;
      QAccessibleEvent event(this, type);
      event.setChild(AccessibleCellIndex(this, rows->first().topLeft()));
      QAccessible::updateAccessibility(&event);
    }
  }
  QAbstractItemView::selectionChanged(selected, deselected);
}

// Counts along the title row first, then row by row: with 4 columns, row 2 and column 1 give (2 +
// 1) * 4 + 1 = 13. Gives -1 for an invalid index and for a number too large for an int.
// ViewAccessible::child reverses this sum, so the two must change together.
int AccessibleCellIndex(const UniformRowView* view, const QModelIndex& index) {
  if (view->model() == nullptr || !index.isValid()) return -1;
  const long long columns = view->model()->columnCount(view->rootIndex());
  const long long n = (index.row() + 1LL) * columns + index.column();
  return n > INT_MAX ? -1 : static_cast<int>(n);
}

}  // namespace quillory
