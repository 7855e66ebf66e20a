#pragma once

namespace quillory {

// Sizes of the window frame's parts, in pixels. One provider answers for the frame that the
// toolkit draws and for the title-bar painter, so both agree on where the title bar is.
enum SystemMetric {
  SM_CXSIZE = 30,    // width of a caption button
  SM_CYSIZE = 31,    // height of a caption button
  SM_CXFRAME = 32,   // width of the sizing frame
  SM_CYFRAME = 33,   // height of the sizing frame
  SM_CXSMICON = 49,  // small icon width
  SM_CYSMICON = 50,  // small icon height
};

int GetSystemMetrics(int metric);

}  // namespace quillory
