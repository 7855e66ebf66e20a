#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

#include "labels/LabelFontChoice.h"
#include "labels/SheetLayout.h"

namespace quillory {

class Dataset;
class Printer;

// Sheets of address labels, one label for each entry (or several copies), drawn on any printer:
// the application's, one chosen for label sheets, or the QPrinter of a print preview. The dialog,
// its preview and the command line all print through PrintSheets/DrawSheets, so they give the
// same pages for the same choices.
struct SheetJob {
  SheetSettings sheet;
  std::vector<QStringList> labels;  // each entry's lines, in sheet order
  QFont font;
};

inline constexpr const char* kSheetJobTitle = "Address Labels";

// Each entry's label lines, in the dataset's code page converted to text.
std::vector<QStringList> SheetLabelTexts(const std::vector<EntryAddress>& entries,
                                         const Dataset* code_page_of);

QFont SheetFont(const LabelFontChoice& choice);
LabelFontChoice SheetFontChoice(const QFont& font);

// Point a printer at a system queue or a PDF file, refusing (AppError) a queue the system does
// not know and a file that cannot be written, with a message that says which and why.
void SelectSheetPrinter(Printer& printer, const QString& queue);
void SelectSheetPdfFile(Printer& printer, const QString& path);

// The refusals that need no printer: settings out of bounds, a first label outside the sheet, no
// labels at all. Raises AppError.
void CheckSheetJob(const SheetJob& job);
// The refusal that needs the printer's paper: labels that do not fit on it. Prepares the printer
// (so its own errors come first). Raises AppError.
void CheckSheetPaper(Printer& printer, const SheetJob& job);

// Draws the job as one print job of as many pages as it needs; nothing is checked here. Each
// label's lines stand one text height apart from its corner, as on the Print Label dialog's
// sheet; a line too wide for the label is cut at its right edge (whole characters, then a clip
// at the edge), and what reaches below it is cut at its bottom edge, so nothing is drawn over the
// next label. With outlines, every label of the sheet is framed on every page.
void DrawSheets(Printer& printer, const SheetJob& job);

// The checks, then the drawing: what the Print buttons and the command line run.
void PrintSheets(Printer& printer, const SheetJob& job);

}  // namespace quillory
