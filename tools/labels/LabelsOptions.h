#pragma once

#include <optional>
#include <string>
#include <vector>

#include "labels/LabelFontChoice.h"
#include "labels/SheetLayout.h"

namespace quillory::tool {

// The command line of `quillory-table labels`, read without Qt:
//   labels FOLDER [--letter L | --all] [--first COL,ROW] [--copies N] [--outline]
//          [--height H] [--width W] [--across A] [--down D] [--vspace V] [--hspace S]
//          [--font "Family,points,bold,italic"] [--dpi N] (--pdf FILE | --printer QUEUE)
// Settings not given keep the Print Labels window's start values. Numbers are checked here only
// for being numbers; their bounds are the sheet's own refusals (SheetSettingsProblem).
struct LabelsOptions {
  std::string folder;
  std::optional<char> letter;  // upper case; none: every entry
  SheetSettings sheet;
  LabelFontChoice font;
  int dpi = 0;  // 0: the device's own
  std::string pdf_file;
  std::string printer;
};

// Raises UsageFault with the message for a command line that cannot be read.
struct UsageFault {
  std::string message;
};
LabelsOptions ParseLabelsOptions(const std::vector<std::string>& args);

inline constexpr const char* kLabelsUsage =
    "labels FOLDER [--letter L | --all] [--first COL,ROW] [--copies N] [--outline] "
    "[--height H --width W --across A --down D --vspace V --hspace S] "
    "[--font \"Family,points,bold,italic\"] [--dpi N] (--pdf FILE | --printer QUEUE)";

}  // namespace quillory::tool
