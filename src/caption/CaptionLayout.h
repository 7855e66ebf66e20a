#pragma once

namespace quillory {

// Where the painted title-bar strip and its parts go, in pixels, without a window system. The
// strip is an off-screen bitmap laid over the title bar at window position (frame width, frame
// height); it stops 50 pixels short of the caption buttons so that the frame's own title bar
// shows there. All x coordinates below are bitmap coordinates.

// The frame's sizes as the caption reads them once, at construction.
struct CaptionMetrics {
  int frame_width = 0;    // sizing frame width
  int frame_height = 0;   // sizing frame height
  int title_bottom = 0;   // window y at which the strip ends: caption button height + 4
  int buttons_width = 0;  // room for three caption buttons
  int small_icon_width = 0;
  int small_icon_height = 0;
};

// The first 100 pixels are a solid block; the 256 gradient bands share the rest.
inline constexpr int kBlockWidth = 100;

struct StripLayout {
  int usable = 0;         // U: window width less both frames and the buttons
  bool painted = false;   // false when U - 200 <= 0: the window is too narrow, nothing is drawn
  int bitmap_width = 0;   // U - 50
  int bitmap_height = 0;  // title_bottom - frame_height
  float step = 0;         // s: the single-precision number nearest to (U - 150) / 255
  int band_width = 0;     // whole part of s, plus 1, so neighbouring bands overlap or touch

  // Left edge of band i (0..255). Band 1 lies exactly over band 0, so the first colour seen at
  // x = 100 is entry 1; band 255 ends at the bitmap's right edge or one pixel beyond it.
  int BandLeft(int i) const;
};

StripLayout LayoutStrip(int window_width, const CaptionMetrics& metrics);

// The product caption's left edge: room for the icon (which the window draws at frame width + 1)
// and a gap of 5. The window caption follows 20 pixels after the product caption's text cell.
int ProductCaptionLeft(const CaptionMetrics& metrics);
int CaptionLeft(const CaptionMetrics& metrics, int product_caption_width);

// Top of a text cell of the given height, centred by halving both heights separately
// (18 and 13 give 9 - 6 = 3).
int TextTop(int bitmap_height, int text_height);

}  // namespace quillory
