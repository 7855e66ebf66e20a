#include "labels/SheetLayout.h"

#include <algorithm>
#include <cstdio>

namespace quillory {

namespace {

// Where column (or row) index i of the sheet ends, from the label positions' origin.
double LabelEnd(int index, int pitch, int box) { return static_cast<double>(index) * pitch + box; }

// "column 3" or "columns 2 to 3".
std::string Span(const char* singular, const char* plural, int first, int last) {
  if (first == last) return std::string(singular) + " " + std::to_string(first);
  return std::string(plural) + " " + std::to_string(first) + " to " + std::to_string(last);
}

// The labels of the first index (from 0) whose end lies beyond `limit`, up to the last; -1 when
// they all fit.
int FirstBeyond(int count, int pitch, int box, double start, double limit) {
  for (int i = 0; i < count; ++i) {
    if (start + LabelEnd(i, pitch, box) > limit) return i;
  }
  return -1;
}

std::string Bounded(const char* what, int value, const SettingBounds& bounds) {
  if (value >= bounds.minimum && value <= bounds.maximum) return {};
  return std::string(what) + " must lie between " + std::to_string(bounds.minimum) + " and " +
         std::to_string(bounds.maximum) + ", not " + std::to_string(value);
}

}  // namespace

int LabelBoxWidth(const LabelSettings& s) { return 4 * s.width; }

int LabelBoxHeight(const LabelSettings& s) { return 4 * s.height + 40; }

int LabelsPerSheet(const LabelSettings& s) { return s.across * s.down; }

std::int64_t SheetLabelCount(const SheetSettings& s, std::int64_t entry_count) {
  return entry_count * s.copies;
}

SheetLabel SheetLabelAt(const SheetSettings& s, std::int64_t k) {
  const LabelSettings& g = s.geometry;
  const std::int64_t per_sheet = LabelsPerSheet(g);
  // Slots count column by column over all sheets; the first sheet's begin at the first label.
  const std::int64_t start =
      static_cast<std::int64_t>(s.first_column - 1) * g.down + (s.first_row - 1);
  const std::int64_t slot = start + k;
  SheetLabel label;
  label.sheet = slot / per_sheet;
  const int on_sheet = static_cast<int>(slot % per_sheet);
  label.column_index = on_sheet / g.down;
  label.row_index = on_sheet % g.down;
  label.entry = k / s.copies;
  label.corner = CornerAt(g, label.column_index, label.row_index);
  return label;
}

std::int64_t SheetCount(const SheetSettings& s, std::int64_t entry_count) {
  const std::int64_t labels = SheetLabelCount(s, entry_count);
  if (labels <= 0) return 0;
  return SheetLabelAt(s, labels - 1).sheet + 1;
}

LabelRange LabelsOnSheet(const SheetSettings& s, std::int64_t entry_count, std::int64_t sheet) {
  const std::int64_t per_sheet = LabelsPerSheet(s.geometry);
  const std::int64_t start =
      static_cast<std::int64_t>(s.first_column - 1) * s.geometry.down + (s.first_row - 1);
  const std::int64_t labels = SheetLabelCount(s, entry_count);
  auto clamp = [labels](std::int64_t k) { return std::max<std::int64_t>(0, std::min(k, labels)); };
  return {clamp(sheet * per_sheet - start), clamp((sheet + 1) * per_sheet - start)};
}

std::string SheetSettingsProblem(const SheetSettings& s) {
  const LabelSettings& g = s.geometry;
  for (std::string problem :
       {Bounded("Label Height", g.height, kLabelHeightBounds),
        Bounded("Label Width", g.width, kLabelWidthBounds),
        Bounded("Number Across", g.across, kNumberAcrossBounds),
        Bounded("Number Down", g.down, kNumberDownBounds),
        Bounded("Vertical Spacing", g.vertical_spacing, kVerticalSpacingBounds),
        Bounded("Horizontal Spacing", g.horizontal_spacing, kHorizontalSpacingBounds),
        Bounded("Copies", s.copies, kCopiesBounds)}) {
    if (!problem.empty()) return problem;
  }
  return FirstLabelProblem(s);
}

std::string FirstLabelProblem(const SheetSettings& s) {
  const LabelSettings& g = s.geometry;
  if (s.first_column >= 1 && s.first_column <= g.across && s.first_row >= 1 &&
      s.first_row <= g.down) {
    return {};
  }
  return "The first label, column " + std::to_string(s.first_column) + " and row " +
         std::to_string(s.first_row) + ", lies outside the sheet of " + std::to_string(g.across) +
         " across and " + std::to_string(g.down) + " down.";
}

std::string PaperFitProblem(const LabelSettings& g, const PaperGeometry& paper) {
  std::vector<std::string> parts;
  const int column =
      FirstBeyond(g.across, ColumnPitch(g), LabelBoxWidth(g), paper.origin_x, paper.width);
  if (column >= 0) {
    const double over =
        paper.origin_x + LabelEnd(g.across - 1, ColumnPitch(g), LabelBoxWidth(g)) - paper.width;
    parts.push_back(Span("column", "columns", column + 1, g.across) + " of " +
                    std::to_string(g.across) + " end" + (column + 1 == g.across ? "s " : " ") +
                    (column + 1 == g.across ? "" : "up to ") + LayoutUnitsAsMm(over) +
                    " mm beyond its right edge");
  }
  const int row = FirstBeyond(g.down, RowPitch(g), LabelBoxHeight(g), paper.origin_y, paper.height);
  if (row >= 0) {
    const double over =
        paper.origin_y + LabelEnd(g.down - 1, RowPitch(g), LabelBoxHeight(g)) - paper.height;
    parts.push_back(Span("row", "rows", row + 1, g.down) + " of " + std::to_string(g.down) +
                    " end" + (row + 1 == g.down ? "s " : " ") +
                    (row + 1 == g.down ? "" : "up to ") + LayoutUnitsAsMm(over) +
                    " mm beyond its bottom edge");
  }
  if (parts.empty()) return {};
  std::string text = "The labels do not fit on the paper (" + LayoutUnitsAsMm(paper.width) + " x " +
                     LayoutUnitsAsMm(paper.height) + " mm): " + parts[0];
  if (parts.size() > 1) text += ", and " + parts[1];
  return text + ".";
}

std::vector<std::string> SheetLabelLines(const EntryAddress& e) {
  std::vector<std::string> lines;
  // The names joined by one blank only where both are there.
  std::string names = e.name2;
  if (!names.empty() && !e.name1.empty()) names += ' ';
  names += e.name1;
  for (const std::string* line : std::initializer_list<const std::string*>{
           &names, &e.street, &e.area, &e.town, &e.postcode}) {
    if (!line->empty()) lines.push_back(*line);
  }
  return lines;
}

std::string LayoutUnitsAsMm(double layout_units) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", layout_units * 25.4 / 300.0);
  return text;
}

}  // namespace quillory
