#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "labels/SheetLayout.h"

namespace quillory {

// What the label sheet window and the command line keep in the settings beside the window's own
// choices: sheets of the user's own under names of the user's, and each printer's offset.

struct CustomSheet {
  QString name;
  SheetGeometry geometry;
};

// The user's sheets, in the order saved; stored ones that cannot be read are left out.
std::vector<CustomSheet> ReadCustomSheets();
// Saves the sheet under its name, replacing one of the same name (letter case ignored).
void SaveCustomSheet(const CustomSheet& sheet);
void DeleteCustomSheet(const QString& name);
std::optional<SheetGeometry> FindCustomSheet(const QString& name);

// The offset (x, y in mm) remembered for a print queue; the PDF file's is PdfOffsetQueue().
struct PrinterOffset {
  double x = 0;
  double y = 0;
};
PrinterOffset ReadPrinterOffset(const QString& queue);
void SavePrinterOffset(const QString& queue, const PrinterOffset& offset);
inline QString PdfOffsetQueue() { return QStringLiteral("PDF file"); }

}  // namespace quillory
