#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

// Where address labels go on a sheet, as whole-number arithmetic on the Print Label dialog's
// eight settings. No Qt here: the dialog reads its spin edits into LabelSettings, these functions
// give every label's top-left corner, and the printing code draws the lines there.
//
// Units: positions are layout units with the origin at the top-left corner of the page's
// printable area, x to the right, y downwards. One layout unit is 1/300 inch on paper whatever
// the printer's resolution (Printer::LayoutToDevice converts a corner to the device's dots), so the
// same settings give labels of the same size on every printer. The dialog's "Measurements in mm"
// note is only a caption: a label of width W is 4 x W layout units wide.

// Bounds, step and first value of one setting's spin edit.
struct SettingBounds {
  int minimum;
  int maximum;
  int step;
  int initial;
};

inline constexpr SettingBounds kLabelHeightBounds{10, 1000, 10, 100};
inline constexpr SettingBounds kLabelWidthBounds{10, 1000, 10, 300};
inline constexpr SettingBounds kNumberAcrossBounds{1, 6, 1, 2};
inline constexpr SettingBounds kNumberDownBounds{1, 20, 1, 7};
inline constexpr SettingBounds kVerticalSpacingBounds{0, 99, 1, 0};
inline constexpr SettingBounds kHorizontalSpacingBounds{0, 99, 1, 2};
inline constexpr SettingBounds kColumnBounds{1, 99, 1, 1};
inline constexpr SettingBounds kRowBounds{1, 99, 1, 1};

struct LabelSettings {
  int height = kLabelHeightBounds.initial;                    // H
  int width = kLabelWidthBounds.initial;                      // W
  int across = kNumberAcrossBounds.initial;                   // A
  int down = kNumberDownBounds.initial;                       // D
  int vertical_spacing = kVerticalSpacingBounds.initial;      // VS
  int horizontal_spacing = kHorizontalSpacingBounds.initial;  // HS
  int column = kColumnBounds.initial;                         // C, single label only
  int row = kRowBounds.initial;                               // R, single label only
};

// Every setting brought to the nearest bound, so the arithmetic stays small and positive
// whatever a caller read from a text field.
LabelSettings ClampToBounds(const LabelSettings& settings);

// Px = 4 x W + HS: width counts four times, the spacing once.
int ColumnPitch(const LabelSettings& settings);
// Py = 4 x H + 40 + VS, that is 4 x (H + 10) + VS; the 40 belongs to the rows only.
int RowPitch(const LabelSettings& settings);

struct LabelCorner {
  int x = 0;
  int y = 0;
  friend bool operator==(const LabelCorner&, const LabelCorner&) = default;
};

// The label at column index c and row index r (from 0): (c x Px, r x Py).
LabelCorner CornerAt(const LabelSettings& settings, int column_index, int row_index);
// The one label of single-label mode, at Column and Row (from 1).
LabelCorner SingleLabelCorner(const LabelSettings& settings);
// The A x D labels of a full page in drawing order: the first column top to bottom, then the
// second, and so on. Column and Row play no part.
std::vector<LabelCorner> FullPageCorners(const LabelSettings& settings);

// Top of line i of a label whose corner is at corner_y (device dots): corner_y + i x h, where h is
// that line's own measured text height in device dots. 64 bits: a pasted text of a million lines
// must not wrap around into the page.
std::int64_t LineTop(std::int64_t corner_y, int line_index, int text_height);

// The confirmations' texts.
std::string SingleLabelMessage(int column, int row);  // "Printing Single Label at Column C, Row R"
inline constexpr const char* kFullPageMessage = "Printing Full Page of Same Label";
inline constexpr const char* kLabelJobTitle = "Label Printer";

}  // namespace quillory
