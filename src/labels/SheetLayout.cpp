/*
 * Does the arithmetic of label sheets in millimetres: where each label lies, which sheet and entry
 * a running label number belongs to, whether the figures can be printed, and how a geometry is
 * written as text and read back. Nothing here keeps state between calls. The functions that look
 * for problems return the message of the first one found, or an empty string when there is none.
 * The counting functions divide by the numbers across and down and by the copies, so these must be
 * above zero before they are called.
 */
#include "labels/SheetLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quillory {

namespace {

// There are 300 layout units to the inch of 25.4 mm, so 150 units make 12.7 mm.
constexpr double kMmPerLayoutUnit = 25.4 / 300.0;

// The bounds of the millimetre settings: wide enough for every sheet a maker sells (a single
// label of A4 is 210 x 297 mm), narrow enough that nonsense is caught before it prints.
struct MmBounds {
  const char* name;
  double minimum;
  double maximum;
};
constexpr MmBounds kWidthMm{"Label Width", 5, 400};
constexpr MmBounds kHeightMm{"Label Height", 5, 400};
constexpr MmBounds kTopMm{"Top Margin", 0, 200};
constexpr MmBounds kLeftMm{"Left Margin", 0, 200};
constexpr MmBounds kInsetMm{"Inset", 0, 20};
constexpr MmBounds kOffsetMm{"Printer Offset", -20, 20};
constexpr int kMaxAcross = 12;
constexpr int kMaxDown = 40;

// "column 3" or "columns 2 to 3".
std::string Span(const char* singular, const char* plural, int first, int last) {
  if (first == last) return std::string(singular) + " " + std::to_string(first);
  return std::string(plural) + " " + std::to_string(first) + " to " + std::to_string(last);
}

// The labels of the first index (from 0) whose end lies beyond `limit`; -1 when they all fit.
int FirstBeyond(int count, double pitch, double box, double start, double limit) {
  // With a pitch that is not negative, every label after the one returned lies beyond the limit
  // too, which lets the caller name the whole span up to the last.
  for (int i = 0; i < count; ++i) {
    // A hundredth of a millimetre is rounding, not a label off the paper.
    if (start + i * pitch + box > limit + 0.01) return i;
  }
  return -1;
}

// Both ends of the range are allowed; an empty result means the value is accepted.
std::string Bounded(const char* what, int value, int minimum, int maximum) {
  if (value >= minimum && value <= maximum) return {};
  return std::string(what) + " must lie between " + std::to_string(minimum) + " and " +
         std::to_string(maximum) + ", not " + std::to_string(value);
}

std::string Bounded(const char* what, int value, const SettingBounds& bounds) {
  return Bounded(what, value, bounds.minimum, bounds.maximum);
}

std::string BoundedMm(const MmBounds& b, double value) {
  // Written as a test for acceptance, so that NaN, which fails every comparison, is refused as
  // well.
  if (value >= b.minimum && value <= b.maximum) return {};
  return std::string(b.name) + " must lie between " + MmFigure(b.minimum) + " and " +
         MmFigure(b.maximum) + " mm, not " + MmFigure(value);
}

// The number of places skipped before the first label, counted down each column in turn. With 7
// rows, column 2 and row 3 give 1 * 7 + 2 = 9. The cast makes the multiplication 64 bits wide.
std::int64_t FirstSlot(const SheetSettings& s) {
  return static_cast<std::int64_t>(s.first_column - 1) * s.geometry.down + (s.first_row - 1);
}

// Accepts a number only if it takes up the whole text, so "5 mm" and "" fail, as do infinity and
// NaN. The decimal sign is a point whatever the locale. On failure *value may already have
// changed: "5x" leaves 5 in it.
bool ParseDouble(const std::string& text, double* value) {
  const char* end = text.data() + text.size();
  auto [ptr, fault] = std::from_chars(text.data(), end, *value);
  return !text.empty() && fault == std::errc() && ptr == end && std::isfinite(*value);
}

bool ParseInt(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, fault] = std::from_chars(text.data(), end, *value);
  return !text.empty() && fault == std::errc() && ptr == end;
}

// Keeps empty pieces, so the count is one more than the separators: "a;;b" gives three pieces and
// an empty text gives one.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    // After the last separator `at` is npos, and substr cuts the oversized length down to the rest
    // of the text.
    pieces.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

}  // namespace

PaperSizeMm PaperSizeOf(SheetPaper paper) {
  return paper == SheetPaper::kLetter ? PaperSizeMm{215.9, 279.4} : PaperSizeMm{210, 297};
}

const char* PaperName(SheetPaper paper) { return paper == SheetPaper::kLetter ? "Letter" : "A4"; }

// Converts layout units to millimetres. A width of 75 becomes 300 units or 25.4 mm, and so does a
// height of 65, because 40 units are added to four times the height. Paper and corner radius keep
// the defaults of SheetGeometry.
SheetGeometry FromLabelSettings(const LabelSettings& s) {
  SheetGeometry g;
  g.label_width = 4.0 * s.width * kMmPerLayoutUnit;
  g.label_height = (4.0 * s.height + 40) * kMmPerLayoutUnit;
  g.across = s.across;
  g.down = s.down;
  g.top = 0;
  g.left = 0;
  g.pitch_x = ColumnPitch(s) * kMmPerLayoutUnit;
  g.pitch_y = RowPitch(s) * kMmPerLayoutUnit;
  g.from_printable_area = true;
  return g;
}

int LabelsPerSheet(const SheetGeometry& g) { return g.across * g.down; }

// Takes c and r from 0. The printer offset moves the box but leaves its size alone.
LabelBoxMm LabelBoxAt(const SheetSettings& s, int c, int r) {
  const SheetGeometry& g = s.geometry;
  return {g.left + c * g.pitch_x + s.offset_x, g.top + r * g.pitch_y + s.offset_y, g.label_width,
          g.label_height};
}

std::int64_t SheetLabelCount(const SheetSettings& s, std::int64_t entry_count) {
  return entry_count * s.copies;
}

// Places label k, counted from 0 over all copies. With 3 across, 7 down, the first label at column
// 2 and row 3, and 2 copies, k = 13 takes slot 9 + 13 = 22: sheet 1, place 1 on it, so column 0,
// row 1, and entry 6.
SheetLabel SheetLabelAt(const SheetSettings& s, std::int64_t k) {
  const SheetGeometry& g = s.geometry;
  const std::int64_t per_sheet = LabelsPerSheet(g);
  // Slots count column by column over all sheets; the first sheet's begin at the first label.
  const std::int64_t slot = FirstSlot(s) + k;
  SheetLabel label;
  label.sheet = slot / per_sheet;
  const int on_sheet = static_cast<int>(slot % per_sheet);
  label.column_index = on_sheet / g.down;
  label.row_index = on_sheet % g.down;
  // Copies of one entry follow each other directly before the next entry begins.
  label.entry = k / s.copies;
  return label;
}

// The last label decides the count: 30 labels starting at slot 9 of a 21-label sheet end in slot
// 38, on sheet 1, which makes 2 sheets. No labels make no sheets.
std::int64_t SheetCount(const SheetSettings& s, std::int64_t entry_count) {
  const std::int64_t labels = SheetLabelCount(s, entry_count);
  if (labels <= 0) return 0;
  return SheetLabelAt(s, labels - 1).sheet + 1;
}

// Gives the first label on the sheet and the one after its last, the inverse of SheetLabelAt. With
// 21 places, 30 labels and a start at slot 9, sheet 0 holds 0 up to 12 and sheet 1 holds 12 up to
// 30. Clamping handles the skipped places and a last sheet that is not full.
LabelRange LabelsOnSheet(const SheetSettings& s, std::int64_t entry_count, std::int64_t sheet) {
  const std::int64_t per_sheet = LabelsPerSheet(s.geometry);
  const std::int64_t start = FirstSlot(s);
  const std::int64_t labels = SheetLabelCount(s, entry_count);
  auto clamp = [labels](std::int64_t k) { return std::max<std::int64_t>(0, std::min(k, labels)); };
  return {clamp(sheet * per_sheet - start), clamp((sheet + 1) * per_sheet - start)};
}

double FirstLineTop(const SheetSettings& s, double box_top, double box_height, double inset,
                    int lines, double line_height) {
  const double top = box_top + inset;
  if (s.placement == TextPlacement::kTop) return top;
  const double block = lines * line_height;
  // Centres the block, but never starts above the inset. In a box 30 high at 10 with an inset of
  // 2, three lines of 4 start at 19; eight would start at 9 and are held at 12.
  return std::max(top, box_top + (box_height - block) / 2);
}

std::string SheetGeometryProblem(const SheetGeometry& g) {
  // All the messages are built before the loop starts; their order here decides which is shown
  // when several figures are wrong.
  for (std::string problem :
       {BoundedMm(kWidthMm, g.label_width), BoundedMm(kHeightMm, g.label_height),
        Bounded("Number Across", g.across, 1, kMaxAcross),
        Bounded("Number Down", g.down, 1, kMaxDown), BoundedMm(kTopMm, g.top),
        BoundedMm(kLeftMm, g.left)}) {
    if (!problem.empty()) return problem;
  }
  // A pitch only matters where there is a next label to reach.
  if (g.across > 1 && !(g.pitch_x + 0.005 >= g.label_width)) {
    return "The labels overlap: the horizontal pitch of " + MmFigure(g.pitch_x) +
           " mm is less than the label width of " + MmFigure(g.label_width) + " mm";
  }
  if (g.down > 1 && !(g.pitch_y + 0.005 >= g.label_height)) {
    return "The labels overlap: the vertical pitch of " + MmFigure(g.pitch_y) +
           " mm is less than the label height of " + MmFigure(g.label_height) + " mm";
  }
  // Half the shorter side is the largest radius that two corners on that side can share.
  if (!(g.corner_radius >= 0) || g.corner_radius > std::min(g.label_width, g.label_height) / 2) {
    return "The corner radius of " + MmFigure(g.corner_radius) + " mm does not fit the label";
  }
  return {};
}

std::string LabelSettingsProblem(const LabelSettings& g) {
  for (std::string problem :
       {Bounded("Label Height", g.height, kLabelHeightBounds),
        Bounded("Label Width", g.width, kLabelWidthBounds),
        Bounded("Number Across", g.across, kNumberAcrossBounds),
        Bounded("Number Down", g.down, kNumberDownBounds),
        Bounded("Vertical Spacing", g.vertical_spacing, kVerticalSpacingBounds),
        Bounded("Horizontal Spacing", g.horizontal_spacing, kHorizontalSpacingBounds)}) {
    if (!problem.empty()) return problem;
  }
  return {};
}

// The geometry comes first in the list, so the inset and first-label checks below it work with a
// label size and counts already accepted.
std::string SheetSettingsProblem(const SheetSettings& s) {
  for (std::string problem :
       {SheetGeometryProblem(s.geometry), Bounded("Copies", s.copies, kCopiesBounds),
        BoundedMm(kInsetMm, s.inset), BoundedMm(kOffsetMm, s.offset_x),
        BoundedMm(kOffsetMm, s.offset_y)}) {
    if (!problem.empty()) return problem;
  }
  // The inset is taken from both sides: on a label 20 mm high, 10 mm is refused because nothing
  // would remain.
  if (2 * s.inset >= std::min(s.geometry.label_width, s.geometry.label_height)) {
    return "An inset of " + MmFigure(s.inset) + " mm leaves no room for text on a label of " +
           MmFigure(s.geometry.label_width) + " x " + MmFigure(s.geometry.label_height) + " mm";
  }
  return FirstLabelProblem(s);
}

std::string FirstLabelProblem(const SheetSettings& s) {
  const SheetGeometry& g = s.geometry;
  if (s.first_column >= 1 && s.first_column <= g.across && s.first_row >= 1 &&
      s.first_row <= g.down) {
    return {};
  }
  return "The first label, column " + std::to_string(s.first_column) + " and row " +
         std::to_string(s.first_row) + ", lies outside the sheet of " + std::to_string(g.across) +
         " across and " + std::to_string(g.down) + " down.";
}

// Tests the right and bottom edges separately and joins what it finds into one sentence. The
// printer offset counts here, so labels that fit by their geometry alone can still be refused.
std::string PaperFitProblem(const SheetSettings& s, const PaperGeometry& paper) {
  const SheetGeometry& g = s.geometry;
  std::vector<std::string> parts;
  const double start_x = paper.origin_x + g.left + s.offset_x;
  const double start_y = paper.origin_y + g.top + s.offset_y;
  const int column = FirstBeyond(g.across, g.pitch_x, g.label_width, start_x, paper.width);
  if (column >= 0) {
    // Measured at the last column, which reaches farthest. Three columns 70 mm wide, pitched at 70
    // and starting at 5, end at 215 on a 210 mm paper: "column 3 of 3 ends 5.0 mm". Where several
    // lie beyond, the text says "up to".
    const double over = start_x + (g.across - 1) * g.pitch_x + g.label_width - paper.width;
    parts.push_back(Span("column", "columns", column + 1, g.across) + " of " +
                    std::to_string(g.across) + " end" + (column + 1 == g.across ? "s " : " ") +
                    (column + 1 == g.across ? "" : "up to ") + MmText(over) +
                    " mm beyond its right edge");
  }
  const int row = FirstBeyond(g.down, g.pitch_y, g.label_height, start_y, paper.height);
  if (row >= 0) {
    const double over = start_y + (g.down - 1) * g.pitch_y + g.label_height - paper.height;
    parts.push_back(Span("row", "rows", row + 1, g.down) + " of " + std::to_string(g.down) +
                    " end" + (row + 1 == g.down ? "s " : " ") +
                    (row + 1 == g.down ? "" : "up to ") + MmText(over) +
                    " mm beyond its bottom edge");
  }
  if (parts.empty()) return {};
  std::string text = "The labels do not fit on the paper (" + MmText(paper.width) + " x " +
                     MmText(paper.height) + " mm): " + parts[0];
  if (parts.size() > 1) text += ", and " + parts[1];
  return text + ".";
}

// Puts name2 before name1 on one line and leaves out empty lines, so the lines below move up. An
// entry with no text at all gives an empty list.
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

std::string MmText(double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", mm);
  return text;
}

// Rounds to hundredths and drops needless zeros: 38.1 gives "38.1" and 210 gives "210". The point
// stops the stripping, so zeros of the whole number stay.
std::string MmFigure(double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::round(mm * 100) / 100);
  std::string figure = text;
  while (figure.back() == '0') figure.pop_back();
  if (figure.back() == '.') figure.pop_back();
  // A tiny negative such as -0.004 rounds to minus zero, which would otherwise keep its sign.
  if (figure == "-0") figure = "0";
  return figure;
}

// The order of the pieces must match ParseSheetGeometry. Lengths are stored to a hundredth of a
// millimetre, so finer figures come back rounded.
std::string FormatSheetGeometry(const SheetGeometry& g) {
  std::string text = PaperName(g.paper);
  for (double v : {g.label_width, g.label_height}) text += ";" + MmFigure(v);
  for (int v : {g.across, g.down}) text += ";" + std::to_string(v);
  for (double v : {g.top, g.left, g.pitch_x, g.pitch_y, g.corner_radius}) {
    text += ";" + MmFigure(v);
  }
  return text;
}

bool ParseSheetGeometry(const std::string& text, SheetGeometry* geometry) {
  const std::vector<std::string> p = Split(text, ';');
  // The paper, two label sizes, two counts and five further lengths; text with more or fewer
  // pieces is refused.
  if (p.size() != 10) return false;
  SheetGeometry g;
  if (p[0] == "A4") {
    g.paper = SheetPaper::kA4;
  } else if (p[0] == "Letter") {
    g.paper = SheetPaper::kLetter;
  } else {
    return false;
  }
  if (!ParseDouble(p[1], &g.label_width) || !ParseDouble(p[2], &g.label_height) ||
      !ParseInt(p[3], &g.across) || !ParseInt(p[4], &g.down) || !ParseDouble(p[5], &g.top) ||
      !ParseDouble(p[6], &g.left) || !ParseDouble(p[7], &g.pitch_x) ||
      !ParseDouble(p[8], &g.pitch_y) || !ParseDouble(p[9], &g.corner_radius)) {
    return false;
  }
  // Well-formed text must also describe a possible sheet. Everything is read into g first, so
  // *geometry stays untouched on any failure.
  if (!SheetGeometryProblem(g).empty()) return false;
  *geometry = g;
  return true;
}

// The outputs count only when this returns true: a bad second figure is found after *first has
// been written.
bool ParseMmPair(const std::string& text, double* first, double* second) {
  const std::vector<std::string> p = Split(text, ',');
  return p.size() == 2 && ParseDouble(p[0], first) && ParseDouble(p[1], second);
}

}  // namespace quillory
