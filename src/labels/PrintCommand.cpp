// The Print command: a Print Label dialog over the current entry.
#include "labels/PrintCommand.h"

#include "labels/LabelDialog.h"

namespace quillory {

void OpenLabelDialog(Dataset& query) {
  auto* dialog = new LabelDialog(query);
  dialog->show();
}

}  // namespace quillory
