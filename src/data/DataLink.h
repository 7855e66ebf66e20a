#pragma once

namespace quillory {

class Dataset;

// The observer link between a dataset and the controls bound to it (the toolkit's data source
// forwards these to its widgets). The dataset never knows what a widget is; it only tells its
// links what changed and, before it settles a pending change, asks them for their text.
class DataLink {
 public:
  virtual ~DataLink() = default;

  // The set of rows changed: opened, closed, re-queried, refreshed, a row appended or deleted.
  virtual void DataSetChanged(Dataset& /*dataset*/) {}
  // Another record became current, or the current record's values were re-read.
  virtual void RecordChanged(Dataset& /*dataset*/) {}
  // The state (Inactive, Browse, Edit, Insert) changed.
  virtual void StateChanged(Dataset& /*dataset*/) {}
  // The dataset is about to settle (post or drop) a pending change: a control holding text the
  // user typed must write it into its field now (Field::SetAsString).
  virtual void UpdateData(Dataset& /*dataset*/) {}
};

}  // namespace quillory
