#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <string>
#include <vector>

#include "toolkit/DataSource.h"

namespace quillory {

class DatasetModel;
class RowIndicatorHeader;

// A read-only grid over a data source's dataset: one row per row of the result (plus a begun
// new record, shown last), one column per chosen field, titled with the field's display label.
//
// The model reports the full row count at once and reads a row's values only when the view
// paints it, so a result of 100,000 rows opens as fast as one of ten. The row indicator at the
// left marks the current record (an arrow; an I-beam while it is edited, a star for a new one).
// Selecting a row makes it the dataset's current record; the grid follows the dataset when
// another operation moves the current record or changes the rows. A click on a column's title
// sorts the rows by it (Dataset::SortRows), a second click the other way, with the sort
// indicator in the title; rows in name order show none.
class DBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DBGrid(QWidget* parent = nullptr);
  ~DBGrid() override;

  void SetDataSource(DataSource* source);
  void SetColumns(const std::vector<std::string>& field_names);
  void SetColumnWidth(int column, int pixels);
  int ColumnWidth(int column) const { return columnWidth(column); }

  // Row reads since the last reset of the counter (for tests of the lazy model).
  int RowReads() const;
  void ResetRowReads();

 signals:
  void dblClick();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowDataSet();  // rows changed: reset the model, then follow the current record
  void FollowRecord();   // the current record moved or was re-read
  void FollowState();
  void UserMovedTo(int row);
  void SortByColumn(int column);
  void ShowSortIndicator();  // the dataset's sort, shown in the titles
  void InstallIndicator();    // a new row indicator (vertical header) in place of the old one
  void FitIndicatorToRows();  // ... when the old one holds far more rows than the result has

  DatasetModel* model_;
  RowIndicatorHeader* indicator_ = nullptr;
  int indicator_rows_ = 0;  // the most rows the indicator has been given
  QPointer<DataSource> source_;
  bool following_ = false;  // the grid is moving its own current row after the dataset
};

}  // namespace quillory
