#include "labels/LabelPrint.h"

#include <limits>

#include "toolkit/Printer.h"

namespace quillory {

namespace {

// Draws the lines of one label with its corner at the given layout position.
void DrawLabel(Printer& printer, LabelCorner corner, const QStringList& lines) {
  const std::int64_t x = printer.LayoutToDevice(corner.x);
  const std::int64_t y0 = printer.LayoutToDevice(corner.y);
  for (int i = 0; i < lines.size(); ++i) {
    const int h = printer.TextHeight(lines[i]);
    const std::int64_t top = LineTop(y0, i, h);
    // A line this far down is off any paper; skip it rather than wrap into the page.
    if (top > std::numeric_limits<int>::max() || x > std::numeric_limits<int>::max()) continue;
    printer.TextOut(static_cast<int>(x), static_cast<int>(top), lines[i]);
  }
}

}  // namespace

void PrintLabelPage(Printer& printer, LabelMode mode, const LabelSettings& raw_settings,
                    const QStringList& lines, const QFont& font, const QColor& color) {
  const LabelSettings settings = ClampToBounds(raw_settings);
  const QString title = QString::fromLatin1(kLabelJobTitle);
  if (mode == LabelMode::kSingleLabel) {
    const LabelCorner corner = SingleLabelCorner(settings);
    printer.SetFont(font, color);
    printer.SetTitle(title);
    printer.BeginDoc();
    try {
      DrawLabel(printer, corner, lines);
      printer.EndDoc();
    } catch (...) {
      printer.Abort();
      throw;
    }
    return;
  }
  printer.SetTitle(title);
  printer.BeginDoc();
  try {
    for (const LabelCorner& corner : FullPageCorners(settings)) {
      printer.SetFont(font, color);
      DrawLabel(printer, corner, lines);
    }
    printer.EndDoc();
  } catch (...) {
    printer.Abort();
    throw;
  }
}

}  // namespace quillory
