#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "labels/LabelLayout.h"

namespace quillory {

// Sheets of address labels for many entries: the sheet's geometry in millimetres as label makers
// publish it, which label of which sheet each entry's copies go to, how many sheets that takes,
// where the text stands inside a label, and whether the sheet is sound for the paper. No Qt here;
// the sheet printer (SheetPrint.h) draws what these functions place.
//
// Positions are millimetres from the paper's top-left edge, x to the right and y downwards, the
// way a maker's sheet gives its top and side margins: the first label's corner is (left, top), the
// label in column index c and row index r is pitch_x x c and pitch_y x r further on. Sheets made
// from the Print Label dialog's old settings (1/300 inch, see FromLabelSettings) count from the
// printable area's corner instead, as those settings always did. Labels fill a sheet column by
// column, as a full page of the Print Label dialog does, starting on the first sheet at the first
// label the user names (to use a partly used sheet); every further sheet starts at its top-left
// label.

enum class SheetPaper { kA4, kLetter };

struct PaperSizeMm {
  double width = 0;
  double height = 0;
};
PaperSizeMm PaperSizeOf(SheetPaper paper);  // A4 210 x 297, US Letter 215.9 x 279.4
const char* PaperName(SheetPaper paper);    // "A4", "Letter"

struct SheetGeometry {
  SheetPaper paper = SheetPaper::kA4;
  double label_width = 99.1;  // mm
  double label_height = 38.1;
  int across = 2;
  int down = 7;
  double top = 15.15;      // the first label's top edge from the paper's top edge
  double left = 4.65;      // the first label's left edge from the paper's left edge
  double pitch_x = 101.6;  // from one label's left edge to the next one's
  double pitch_y = 38.1;
  double corner_radius = 0;
  bool from_printable_area = false;  // top and left count from the printable area's corner
  friend bool operator==(const SheetGeometry&, const SheetGeometry&) = default;
};

// The Print Label dialog's settings (1/300 inch, a label 4 x W wide and 4 x H + 40 high, the
// spacings the gaps) as a sheet whose first label sits at the printable area's corner.
SheetGeometry FromLabelSettings(const LabelSettings& settings);

// Where a label's lines stand: from its top edge down, or as a block centred between its top and
// bottom edges. Either way they keep the inset from every edge.
enum class TextPlacement { kTop, kCentred };

inline constexpr SettingBounds kCopiesBounds{1, 99, 1, 1};
inline constexpr double kDefaultInsetMm = 2;

struct SheetSettings {
  SheetGeometry geometry;
  int first_column = 1;  // the first label on the first sheet, from 1
  int first_row = 1;
  int copies = 1;                  // labels of each entry, side by side in sheet order
  bool outlines = false;           // draw every label's border (a test print on plain paper)
  double inset = kDefaultInsetMm;  // mm between the label's edges and its text
  TextPlacement placement = TextPlacement::kCentred;
  // The printer's feed error made up for: everything printed moves by this much (mm).
  double offset_x = 0;
  double offset_y = 0;
};

int LabelsPerSheet(const SheetGeometry& geometry);  // across x down

// A label's box in mm on paper: the geometry's place plus the printer offset.
struct LabelBoxMm {
  double x = 0, y = 0, width = 0, height = 0;
};
LabelBoxMm LabelBoxAt(const SheetSettings& settings, int column_index, int row_index);

// One printed label: the k-th of the job (k counts every copy), its entry and its place.
struct SheetLabel {
  std::int64_t sheet = 0;  // page, from 0
  int column_index = 0;    // from 0
  int row_index = 0;       // from 0
  std::int64_t entry = 0;  // index into the entries
  friend bool operator==(const SheetLabel&, const SheetLabel&) = default;
};

// The number of labels a job prints: entries x copies.
std::int64_t SheetLabelCount(const SheetSettings& settings, std::int64_t entry_count);
// Label k of the job, 0 <= k < SheetLabelCount.
SheetLabel SheetLabelAt(const SheetSettings& settings, std::int64_t k);
// Sheets the job needs; 0 for no labels.
std::int64_t SheetCount(const SheetSettings& settings, std::int64_t entry_count);
// The labels of one sheet, as the range [first, last) of k.
struct LabelRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
};
LabelRange LabelsOnSheet(const SheetSettings& settings, std::int64_t entry_count,
                         std::int64_t sheet);

// The top of a label's first line, in the same unit as its arguments: the inset below the top
// edge, or the block of `lines` lines of `line_height` centred in the label (never above the
// inset).
double FirstLineTop(const SheetSettings& settings, double box_top, double box_height, double inset,
                    int lines, double line_height);

// The paper, in mm, and where the geometry's zero lies on it (the printable area's corner for
// sheets from the old settings, else the paper's corner).
struct PaperGeometry {
  double width = 0;
  double height = 0;
  double origin_x = 0;
  double origin_y = 0;
};

// The refusals, as the message the user sees; empty when there is nothing to refuse.
//   a geometry outside its bounds or with overlapping labels
std::string SheetGeometryProblem(const SheetGeometry& geometry);
//   the old settings outside their bounds ("Number Across must lie between 1 and 6, not 9")
std::string LabelSettingsProblem(const LabelSettings& settings);
//   any of the above, copies, the inset, the first label
std::string SheetSettingsProblem(const SheetSettings& settings);
//   a first label outside the sheet
std::string FirstLabelProblem(const SheetSettings& settings);
//   labels that end beyond the paper's right or bottom edge: which and by how much
std::string PaperFitProblem(const SheetSettings& settings, const PaperGeometry& paper);

// The text of one entry's label: the Print Label dialog's preview lines (the names, then street,
// area, town and postcode), without the blank that an empty Christian name leaves before a
// company name and without the lines of empty fields. Bytes in the table's code page.
struct EntryAddress {
  std::string name1, name2, street, area, town, postcode;
};
std::vector<std::string> SheetLabelLines(const EntryAddress& entry);

// Millimetres for messages, one decimal ("37.3"); and up to two decimals without trailing zeros
// ("15.15", "38.1", "4") for geometry.
std::string MmText(double mm);
std::string MmFigure(double mm);

// A sheet of the user's own, kept in the settings as one line of text:
//   "A4;99.1;38.1;2;7;15.15;4.65;101.6;38.1;0" (paper, width, height, across, down, top, left,
//   pitch x, pitch y, corner radius). ParseSheetGeometry refuses anything else.
std::string FormatSheetGeometry(const SheetGeometry& geometry);
bool ParseSheetGeometry(const std::string& text, SheetGeometry* geometry);

// Reads "A,B" of two millimetre figures (the command line's --margins, --size, --pitch); false on
// anything else.
bool ParseMmPair(const std::string& text, double* first, double* second);

}  // namespace quillory
