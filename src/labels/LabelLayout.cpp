/*
 * Computes label positions on a sheet from the settings. Two pitches, the distances from one
 * label's corner to the next across and down, are the base of every corner, whether for a single
 * label or a full page. The corner functions use the settings as given, so a caller wanting them
 * within bounds clamps first.
 */
#include "labels/LabelLayout.h"

#include <algorithm>

namespace quillory {

namespace {
int Clamp(int value, const SettingBounds& bounds) {
  return std::clamp(value, bounds.minimum, bounds.maximum);
}
}  // namespace

LabelSettings ClampToBounds(const LabelSettings& s) {
  LabelSettings out;
  out.height = Clamp(s.height, kLabelHeightBounds);
  out.width = Clamp(s.width, kLabelWidthBounds);
  out.across = Clamp(s.across, kNumberAcrossBounds);
  out.down = Clamp(s.down, kNumberDownBounds);
  out.vertical_spacing = Clamp(s.vertical_spacing, kVerticalSpacingBounds);
  out.horizontal_spacing = Clamp(s.horizontal_spacing, kHorizontalSpacingBounds);
  // Column and row keep to their own bounds, not to across and down.
  out.column = Clamp(s.column, kColumnBounds);
  out.row = Clamp(s.row, kRowBounds);
  return out;
}

int ColumnPitch(const LabelSettings& s) { return 4 * s.width + s.horizontal_spacing; }

int RowPitch(const LabelSettings& s) { return 4 * s.height + 40 + s.vertical_spacing; }

LabelCorner CornerAt(const LabelSettings& s, int column_index, int row_index) {
  return {ColumnPitch(s) * column_index, RowPitch(s) * row_index};
}

LabelCorner SingleLabelCorner(const LabelSettings& s) {
  // Settings count from 1, indices from 0: with the default sizes, column 2 and row 3 give (1202,
  // 880).
  return CornerAt(s, s.column - 1, s.row - 1);
}

std::vector<LabelCorner> FullPageCorners(const LabelSettings& s) {
  std::vector<LabelCorner> corners;
  // A negative count becomes 0 here, since converted to size_t it would ask for an enormous
  // reserve; the loops then add nothing.
  corners.reserve(static_cast<size_t>(std::max(0, s.across) * std::max(0, s.down)));
  for (int c = 0; c < s.across; ++c) {
    for (int r = 0; r < s.down; ++r) corners.push_back(CornerAt(s, c, r));
  }
  return corners;
}

std::int64_t LineTop(std::int64_t corner_y, int line_index, int text_height) {
  // The cast comes before the multiplication so that the product itself is formed in 64 bits.
  return corner_y + static_cast<std::int64_t>(line_index) * text_height;
}

std::string SingleLabelMessage(int column, int row) {
  return "Printing Single Label at Column " + std::to_string(column) + ", Row " +
         std::to_string(row);
}

}  // namespace quillory
