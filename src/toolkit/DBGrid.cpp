#include "toolkit/DBGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <functional>
#include <unordered_map>

#include "data/CodePage.h"
#include "toolkit/Guarded.h"
#include "toolkit/TableText.h"

namespace quillory {

namespace {

constexpr int kIndicatorWidth = 12;
constexpr size_t kCachedRows = 512;

}  // namespace

// The grid's model: the dataset's rows as they are now, read on demand. It keeps the row count
// and the field positions from its last reset, so that what the view believes always matches
// what the model answers; the grid resets it whenever the dataset's rows change. A small cache
// of decoded rows spares the file one read per cell while a screen is painted.
class DatasetModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetDataset(Dataset* dataset) {
    dataset_ = dataset;
    Reset();
  }

  void SetColumns(const std::vector<std::string>& field_names) {
    field_names_ = field_names;
    titles_.assign(field_names.size(), QString());
    Reset();
  }

  void Reset() {
    beginResetModel();
    cache_.clear();
    field_indexes_.assign(field_names_.size(), -1);
    row_count_ = 0;
    if (dataset_ != nullptr) {
      try {
        // Fields may exist while the dataset is closed, so the titles are right from the start.
        for (size_t c = 0; c < field_names_.size(); ++c) {
          for (int i = 0; i < dataset_->FieldCount(); ++i) {
            Field& field = dataset_->Fields(i);
            if (EqualsIgnoringCase(field.FieldName(), field_names_[c])) {
              field_indexes_[c] = i;
              titles_[c] = FromTableText(field.DisplayName(), dataset_);
              break;
            }
          }
        }
        if (dataset_->Active()) row_count_ = std::max(0, dataset_->DisplayRowCount());
      } catch (...) {
        row_count_ = 0;  // an unreadable result shows as empty; its operation reports the error
      }
    }
    endResetModel();
  }

  // The dataset's row count moved away from what the view was told (a begun or dropped record).
  bool RowCountStale() const {
    if (dataset_ == nullptr || !dataset_->Active()) return row_count_ != 0;
    return dataset_->DisplayRowCount() != row_count_;
  }

  void RowChanged(int row) {
    if (row < 0 || row >= row_count_) return;
    cache_.erase(row);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : row_count_;
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(field_names_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
    const std::vector<QString>* values = Row(index.row());
    if (values == nullptr || index.column() >= static_cast<int>(values->size())) return QVariant();
    return (*values)[index.column()];
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Vertical) return QString();
    if (section < 0 || section >= static_cast<int>(field_names_.size())) return QVariant();
    if (!titles_[section].isEmpty()) return titles_[section];
    return QString::fromStdString(field_names_[section]);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // never editable
  }

  mutable int row_reads = 0;

  // The dataset's field shown in a column, and the column of a field; -1 when none.
  int FieldIndexOf(int column) const {
    return column >= 0 && column < static_cast<int>(field_indexes_.size()) ? field_indexes_[column]
                                                                            : -1;
  }
  int ColumnOfField(int field) const {
    for (size_t c = 0; c < field_indexes_.size(); ++c) {
      if (field_indexes_[c] == field) return static_cast<int>(c);
    }
    return -1;
  }

 private:
  const std::vector<QString>* Row(int row) const {
    if (dataset_ == nullptr || row < 0 || row >= row_count_) return nullptr;
    auto found = cache_.find(row);
    if (found != cache_.end()) return &found->second;
    if (cache_.size() >= kCachedRows) cache_.clear();
    std::vector<QString> values(field_names_.size());
    ++row_reads;
    try {
      for (size_t c = 0; c < field_names_.size(); ++c) {
        if (field_indexes_[c] >= 0) {
          values[c] = FromTableText(dataset_->RowValue(row, field_indexes_[c]), dataset_);
        }
      }
    } catch (...) {
      // Painting cannot report; a row that cannot be read shows as empty and is read again
      // the next time it is painted.
      return nullptr;
    }
    return &cache_.emplace(row, std::move(values)).first->second;
  }

  Dataset* dataset_ = nullptr;
  std::vector<std::string> field_names_;
  std::vector<QString> titles_;
  std::vector<int> field_indexes_;
  int row_count_ = 0;
  mutable std::unordered_map<int, std::vector<QString>> cache_;
};

// The row indicator: a narrow vertical header that marks the current record. The marker is
// drawn after the section; the style's header painting leaves an empty clip region behind, so
// the painter's state is saved around it.
class RowIndicatorHeader : public QHeaderView {
 public:
  explicit RowIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

  std::function<Dataset*()> dataset;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override {
    painter->save();
    QHeaderView::paintSection(painter, rect, logical_index);
    painter->restore();
    Dataset* ds = dataset ? dataset() : nullptr;
    if (ds == nullptr || !ds->Active() || ds->RecNo() != logical_index) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = palette().color(QPalette::WindowText);
    const int cx = rect.left() + rect.width() / 2;
    const int cy = rect.top() + rect.height() / 2;
    switch (ds->State()) {
      case DatasetState::kEdit:  // an I-beam: the record is being changed
        painter->setPen(ink);
        painter->drawLine(cx, cy - 4, cx, cy + 4);
        painter->drawLine(cx - 2, cy - 4, cx + 2, cy - 4);
        painter->drawLine(cx - 2, cy + 4, cx + 2, cy + 4);
        break;
      case DatasetState::kInsert:  // a star: a new record not stored yet
        painter->setPen(ink);
        painter->drawLine(cx, cy - 3, cx, cy + 3);
        painter->drawLine(cx - 3, cy, cx + 3, cy);
        painter->drawLine(cx - 2, cy - 2, cx + 2, cy + 2);
        painter->drawLine(cx - 2, cy + 2, cx + 2, cy - 2);
        break;
      case DatasetState::kBrowse:
      case DatasetState::kInactive: {  // an arrow pointing at the current row
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        QPolygon arrow;
        arrow << QPoint(cx - 2, cy - 4) << QPoint(cx + 2, cy) << QPoint(cx - 2, cy + 4);
        painter->drawPolygon(arrow);
        break;
      }
    }
    painter->restore();
  }
};

DBGrid::DBGrid(QWidget* parent) : QTableView(parent) {
  model_ = new DatasetModel(this);
  InstallIndicator();
  setModel(model_);

  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);  // column and row lines
  setWordWrap(false);
  setCornerButtonEnabled(false);

  QHeaderView* titles = horizontalHeader();
  titles->setSectionResizeMode(QHeaderView::Interactive);
  // A click on a title sorts the rows by that column, a second one the other way.
  titles->setSectionsClickable(true);
  titles->setSortIndicatorShown(false);
  titles->setHighlightSections(false);
  titles->setStretchLastSection(false);
  titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  titles->viewport()->installEventFilter(this);
  connect(titles, &QHeaderView::sectionClicked, this,
          guarded([this](int column) { SortByColumn(column); }));

  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          guarded([this](const QModelIndex& current, const QModelIndex& /*previous*/) {
            if (!following_) UserMovedTo(current.row());
          }));
}

DBGrid::~DBGrid() = default;

void DBGrid::InstallIndicator() {
  QPointer<QHeaderView> old = indicator_;
  indicator_ = new RowIndicatorHeader(this);
  indicator_->dataset = [this]() -> Dataset* { return source_ ? &source_->DataSet() : nullptr; };
  // Fixed row heights: the view never measures the rows (never ResizeToContents here, which
  // reads every row of the result).
  indicator_->setSectionResizeMode(QHeaderView::Fixed);
  indicator_->setHighlightSections(false);
  indicator_->setFixedWidth(kIndicatorWidth);
  indicator_->setMinimumSectionSize(1);
  indicator_->setDefaultSectionSize(fontMetrics().height() + 4);
  indicator_->viewport()->installEventFilter(this);
  setVerticalHeader(indicator_);
  delete old;  // unless the view deleted it already
  indicator_rows_ = 0;
}

void DBGrid::FitIndicatorToRows() {
  // A header keeps eight bytes for every row it was ever given, for as long as it lives: after a
  // large result (the whole table that start-up opens before it chooses a letter) gives way to a
  // much smaller one, a fresh header gives that memory back.
  constexpr int kLargeResult = 65536;
  const int rows = model_->rowCount();
  if (indicator_rows_ > kLargeResult && rows < indicator_rows_ / 4) InstallIndicator();
  indicator_rows_ = std::max(indicator_rows_, rows);
}

void DBGrid::SetDataSource(DataSource* source) {
  if (source_ == source) return;
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) {
    connect(source_, &DataSource::dataSetChanged, this, [this] { FollowDataSet(); });
    connect(source_, &DataSource::recordChanged, this, [this] { FollowRecord(); });
    connect(source_, &DataSource::stateChanged, this, [this] { FollowState(); });
    connect(source_, &QObject::destroyed, this, [this] { model_->SetDataset(nullptr); });
  }
  model_->SetDataset(source_ ? &source_->DataSet() : nullptr);
  FollowRecord();
}

void DBGrid::SetColumns(const std::vector<std::string>& field_names) {
  model_->SetColumns(field_names);
  FollowRecord();
}

void DBGrid::SetColumnWidth(int column, int pixels) { setColumnWidth(column, pixels); }

int DBGrid::RowReads() const { return model_->row_reads; }

void DBGrid::ResetRowReads() { model_->row_reads = 0; }

void DBGrid::FollowDataSet() {
  model_->Reset();
  FitIndicatorToRows();
  ShowSortIndicator();
  FollowRecord();
}

void DBGrid::SortByColumn(int column) {
  if (!source_ || !source_->DataSet().Active()) {
    ShowSortIndicator();
    return;
  }
  Dataset& dataset = source_->DataSet();
  const int field = model_->FieldIndexOf(column);
  if (field < 0) return;
  const bool again = dataset.SortField() == field;
  QApplication::setOverrideCursor(Qt::WaitCursor);  // a large letter takes a moment
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  dataset.SortRows(field, again && !dataset.SortDescending());
}

void DBGrid::ShowSortIndicator() {
  QHeaderView* titles = horizontalHeader();
  const Dataset* dataset = source_ ? &source_->DataSet() : nullptr;
  const int field = dataset != nullptr ? dataset->SortField() : -1;
  const int column = field < 0 ? -1 : model_->ColumnOfField(field);
  titles->setSortIndicatorShown(column >= 0);
  titles->setSortIndicator(column, dataset != nullptr && dataset->SortDescending()
                                       ? Qt::DescendingOrder
                                       : Qt::AscendingOrder);
}

void DBGrid::FollowState() {
  // Append and Cancel add or drop the begun new record's row without touching the others.
  if (model_->RowCountStale()) {
    FollowDataSet();
  } else {
    FollowRecord();
  }
}

void DBGrid::FollowRecord() {
  if (model_->RowCountStale()) model_->Reset();
  Dataset* dataset = source_ ? &source_->DataSet() : nullptr;
  const int row = dataset != nullptr && dataset->Active() ? dataset->RecNo() : -1;
  following_ = true;
  if (row >= 0 && row < model_->rowCount()) {
    model_->RowChanged(row);  // its values may have been re-read or rewritten
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    QModelIndex target = model_->index(row, column);
    if (currentIndex().row() != row) {
      selectionModel()->setCurrentIndex(
          target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (!selectionModel()->isRowSelected(row, QModelIndex())) {
      selectionModel()->select(target,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    scrollTo(target);
  } else {
    selectionModel()->clear();
  }
  following_ = false;
  indicator_->viewport()->update();
}

void DBGrid::UserMovedTo(int row) {
  if (row < 0 || !source_) return;
  Dataset& dataset = source_->DataSet();
  if (!dataset.Active() || row == dataset.RecNo()) return;
  try {
    dataset.MoveTo(row);
  } catch (...) {
    // The move did not happen (settling the pending change failed): point at the dataset's
    // record again once the view has finished handling the click.
    QMetaObject::invokeMethod(
        this, [this] { FollowRecord(); }, Qt::QueuedConnection);
    throw;
  }
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit dblClick();
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick &&
      (watched == horizontalHeader()->viewport() || watched == indicator_->viewport())) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) emit dblClick();
  }
  return QTableView::eventFilter(watched, event);
}

void DBGrid::focusOutEvent(QFocusEvent* event) {
  // A new record begun but never touched is dropped when the focus moves on to another control
  // (not when a dialog or message box comes up over the window: that is the dialog's record).
  if (source_ && event->reason() != Qt::ActiveWindowFocusReason &&
      event->reason() != Qt::PopupFocusReason) {
    Dataset& dataset = source_->DataSet();
    if (dataset.State() == DatasetState::kInsert && !dataset.Modified()) {
      RunGuarded([&dataset] { dataset.Cancel(); });
    }
  }
  QTableView::focusOutEvent(event);
}

}  // namespace quillory
