#include "toolkit/SystemMetrics.h"

namespace quillory {

int GetSystemMetrics(int metric) {
  // The frame is drawn at these sizes on every screen: a 4-pixel sizing frame and 18-pixel caption
  // buttons leave a 22-pixel title bar that holds a 16-pixel icon.
  switch (metric) {
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    default:
      return 0;
  }
}

}  // namespace quillory
