#pragma once

#include <QObject>
#include <vector>

#include "data/DataLink.h"
#include "data/Dataset.h"

namespace quillory {

// A control that holds text the user typed for a field of the current record (a bound edit).
// Before the dataset settles a pending change, the data source asks each one to write its text
// into its field.
class DataControl {
 public:
  virtual ~DataControl() = default;
  // Writes the user's pending text, if any, into the field (Field::SetAsString). May raise.
  virtual void UpdateRecord() = 0;
};

// Joins one dataset to the widgets bound to it (the grid, the bound edits). It is the dataset's
// observer link: the dataset tells it what changed and it fans that out as Qt signals; before the
// dataset settles a pending change it asks every registered control for its text.
//
// The dataset must outlive the data source (the data source unregisters itself when destroyed).
// Controls register themselves and must unregister before they are destroyed.
class DataSource : public QObject, public DataLink {
  Q_OBJECT
 public:
  explicit DataSource(Dataset& dataset, QObject* parent = nullptr);
  ~DataSource() override;

  Dataset& DataSet() { return dataset_; }

  void AddControl(DataControl* control);
  void RemoveControl(DataControl* control);

  // DataLink.
  void DataSetChanged(Dataset& dataset) override;
  void RecordChanged(Dataset& dataset) override;
  void StateChanged(Dataset& dataset) override;
  // Not a signal: an error writing a field must reach the dataset operation that asked (and
  // through it the handler), and exceptions must not unwind through Qt's signal machinery.
  void UpdateData(Dataset& dataset) override;

 signals:
  void dataSetChanged();
  void recordChanged();
  void stateChanged();

 private:
  Dataset& dataset_;
  std::vector<DataControl*> controls_;
};

}  // namespace quillory
