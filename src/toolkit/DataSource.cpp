/*
 * Relays the dataset's change notices as signals, but collects pending edits by calling the
 * registered controls directly, in registration order.
 */
#include "toolkit/DataSource.h"

#include <algorithm>

namespace quillory {

DataSource::DataSource(Dataset& dataset, QObject* parent) : QObject(parent), dataset_(dataset) {
  dataset_.AddLink(this);
}

DataSource::~DataSource() { dataset_.RemoveLink(this); }

// Adding a control twice keeps one entry, so one RemoveControl is enough to drop it.
void DataSource::AddControl(DataControl* control) {
  if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) {
    controls_.push_back(control);
  }
}

void DataSource::RemoveControl(DataControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void DataSource::DataSetChanged(Dataset& /*dataset*/) { emit dataSetChanged(); }

void DataSource::RecordChanged(Dataset& /*dataset*/) { emit recordChanged(); }

void DataSource::StateChanged(Dataset& /*dataset*/) { emit stateChanged(); }

void DataSource::UpdateData(Dataset& /*dataset*/) {
  // A copy: writing a field may notify the controls, and a control could unregister meanwhile.
  std::vector<DataControl*> controls = controls_;
  for (DataControl* control : controls) {
    // If A's write unregisters B, B's pointer in the copy is only compared, not followed.
    if (std::find(controls_.begin(), controls_.end(), control) != controls_.end()) {
      // An exception here leaves the loop, so the controls after this one are not asked.
      control->UpdateRecord();
    }
  }
}

}  // namespace quillory
