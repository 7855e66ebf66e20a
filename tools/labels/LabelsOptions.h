#pragma once

#include <optional>
#include <string>
#include <vector>

#include "labels/LabelFontChoice.h"
#include "labels/SheetLayout.h"

namespace quillory::tool {

// The command line of `quillory-table labels`, read without Qt:
//   labels FOLDER [--letter L | --all] [--sheet CODE] [--paper A4|Letter] [--margins TOP,LEFT]
//          [--size W,H] [--pitch X,Y] [--across A] [--down D] [--first COL,ROW] [--copies N]
//          [--outline] [--inset MM] [--valign top|centre] [--offset X,Y] [--font "..."] [--dpi N]
//          (--pdf FILE | --printer QUEUE)
//   labels [FOLDER] --test-sheet ... (--pdf FILE | --printer QUEUE)
//   labels --list-sheets
// A sheet is a product by its code (or a sheet of the user's saved in the window, by its name),
// changed by the millimetre options; without --sheet, L7163. The old settings of the Print Label
// dialog (--height H --width W --vspace V --hspace S, in 1/300 inch) still make a sheet from the
// printable area's corner, as they always did. Numbers are checked here only for being numbers;
// their bounds are the sheet's own refusals (SheetSettingsProblem, LabelSettingsProblem).
struct LabelsOptions {
  std::string folder;
  std::optional<char> letter;  // upper case; none: every entry
  std::string sheet_name;      // --sheet, as given; empty: the default product
  // The geometry changes asked for, applied to the named sheet in the order below.
  std::optional<SheetPaper> paper;
  std::optional<std::pair<double, double>> margins, size, pitch;
  std::optional<int> across, down;
  // The old settings, when any of them was given.
  bool old_settings = false;
  LabelSettings old;
  SheetSettings sheet;                              // all but the geometry
  std::optional<std::pair<double, double>> offset;  // none: the queue's remembered offset
  bool test_sheet = false;
  bool list_sheets = false;
  LabelFontChoice font;
  bool font_given = false;
  int dpi = 0;  // 0: the device's own
  std::string pdf_file;
  std::string printer;
};

// Raises UsageFault with the message for a command line that cannot be read.
struct UsageFault {
  std::string message;
};
LabelsOptions ParseLabelsOptions(const std::vector<std::string>& args);

// The sheet the geometry options make of a base sheet (a product's, a saved one's, the default).
SheetGeometry ApplyGeometryOptions(const LabelsOptions& options, SheetGeometry base);

inline constexpr const char* kLabelsUsage =
    "labels FOLDER [--letter L | --all] [--sheet CODE] [--paper A4|Letter] [--margins TOP,LEFT] "
    "[--size W,H] [--pitch X,Y] (millimetres) [--across A --down D] [--first COL,ROW] "
    "[--copies N] [--outline] [--inset MM] [--valign top|centre] [--offset X,Y] "
    "[--height H --width W --vspace V --hspace S] (1/300 inch) "
    "[--font \"Family,points,bold,italic\"] [--dpi N] (--pdf FILE | --printer QUEUE); "
    "labels [FOLDER] --test-sheet ...; labels --list-sheets";

}  // namespace quillory::tool
