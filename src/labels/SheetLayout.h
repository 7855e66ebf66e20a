#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "labels/LabelLayout.h"

namespace quillory {

// Sheets of address labels for many entries: which label of which sheet each entry's copies go
// to, how many sheets that takes, and whether the sheet is sound for the paper. No Qt here; the
// sheet printer (SheetPrint.h) draws what these functions place.
//
// The geometry is the Print Label dialog's (LabelLayout.h), in the same layout units of 1/300
// inch with the origin at the printable area's corner. A label is the box 4 x W wide and
// 4 x H + 40 high at its corner: the column and row pitches less the spacings, so the spacings
// are the gaps between labels. Labels fill a sheet column by column, as a full page of the Print
// Label dialog does, starting on the first sheet at the first label the user names (to use a
// partly used sheet); every further sheet starts at its top-left label.

inline constexpr SettingBounds kCopiesBounds{1, 99, 1, 1};

struct SheetSettings {
  LabelSettings geometry;  // height, width, across, down and the spacings; column and row unused
  int first_column = 1;    // the first label on the first sheet, from 1
  int first_row = 1;
  int copies = 1;         // labels of each entry, side by side in sheet order
  bool outlines = false;  // draw every label's border (a test print on plain paper)
};

int LabelBoxWidth(const LabelSettings& settings);   // 4 x W
int LabelBoxHeight(const LabelSettings& settings);  // 4 x H + 40
int LabelsPerSheet(const LabelSettings& settings);  // A x D

// One printed label: the k-th of the job (k counts every copy), its entry and its place.
struct SheetLabel {
  std::int64_t sheet = 0;  // page, from 0
  int column_index = 0;    // from 0
  int row_index = 0;       // from 0
  std::int64_t entry = 0;  // index into the entries
  LabelCorner corner;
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

// The paper, in layout units: its size and where the printable area's corner (the origin of the
// label positions) lies on it.
struct PaperGeometry {
  double width = 0;
  double height = 0;
  double origin_x = 0;
  double origin_y = 0;
};

// The refusals, as the message the user sees; empty when there is nothing to refuse.
//   a setting outside its bounds ("Number Across must lie between 1 and 6, not 9")
std::string SheetSettingsProblem(const SheetSettings& settings);
//   a first label outside the sheet
std::string FirstLabelProblem(const SheetSettings& settings);
//   labels that end beyond the paper's right or bottom edge: which and by how much
std::string PaperFitProblem(const LabelSettings& settings, const PaperGeometry& paper);

// The text of one entry's label: the Print Label dialog's preview lines (the names, then street,
// area, town and postcode), without the blank that an empty Christian name leaves before a
// company name and without the lines of empty fields. Bytes in the table's code page.
struct EntryAddress {
  std::string name1, name2, street, area, town, postcode;
};
std::vector<std::string> SheetLabelLines(const EntryAddress& entry);

// Millimetres for messages: layout units at 1/300 inch, one decimal ("37.3").
std::string LayoutUnitsAsMm(double layout_units);

}  // namespace quillory
