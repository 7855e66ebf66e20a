#include "caption/CaptionLayout.h"

namespace quillory {

int StripLayout::BandLeft(int i) const {
  if (i == 0) return kBlockWidth;
  // (i - 1) * s is exact in double precision: s has 24 significant bits and i - 1 fewer than 8.
  return kBlockWidth + static_cast<int>(static_cast<double>(i - 1) * static_cast<double>(step));
}

StripLayout LayoutStrip(int window_width, const CaptionMetrics& metrics) {
  StripLayout layout;
  layout.usable = window_width - 2 * metrics.frame_width - metrics.buttons_width;
  if (layout.usable - 200 <= 0) return layout;
  layout.painted = true;
  layout.bitmap_width = layout.usable - 50;
  layout.bitmap_height = metrics.title_bottom - metrics.frame_height;
  // Both operands are exact floats, so the single-precision quotient is the nearest float to the
  // true quotient (no double rounding through a double).
  layout.step = static_cast<float>(layout.usable - 150) / 255.0f;
  layout.band_width = static_cast<int>(layout.step) + 1;
  return layout;
}

int ProductCaptionLeft(const CaptionMetrics& metrics) {
  return metrics.frame_width + metrics.small_icon_width + 5;
}

int CaptionLeft(const CaptionMetrics& metrics, int product_caption_width) {
  return metrics.frame_width + metrics.small_icon_width + product_caption_width + 25;
}

int TextTop(int bitmap_height, int text_height) { return bitmap_height / 2 - text_height / 2; }

}  // namespace quillory
