#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "labels/LabelFontChoice.h"
#include "labels/SheetLayout.h"

namespace quillory {

class Dataset;
class Printer;

// The entries of a job, one label's lines at a time: a job of a million entries never holds them
// all. Entries are asked for in sheet order, an entry once for all its copies; the preview asks
// for those of the page it shows.
class SheetEntrySource {
 public:
  virtual ~SheetEntrySource() = default;
  virtual std::int64_t Count() const = 0;
  virtual QStringList Lines(std::int64_t entry) = 0;  // 0 <= entry < Count()
};

// Entries already read (tests, a handful of labels).
std::shared_ptr<SheetEntrySource> ListedEntries(std::vector<QStringList> labels);
// Every row of a dataset's result in its order, or the given rows in the order given, read when
// drawn (SheetEntries.h), in the dataset's code page. The dataset must outlive the job.
std::shared_ptr<SheetEntrySource> DatasetEntries(Dataset& dataset);
std::shared_ptr<SheetEntrySource> DatasetEntries(Dataset& dataset, std::vector<int> rows);

// Sheets of address labels, one label for each entry (or several copies), drawn on any printer:
// one chosen for label sheets or the page view of a preview. The window, its preview and the
// command line all draw through DrawSheets/DrawSheetPage, so they give the same pages for the
// same choices.
struct SheetJob {
  SheetSettings sheet;
  std::shared_ptr<SheetEntrySource> entries;
  QFont font;
  // One sheet of every label's outline and its column and row, no entries: held against the
  // stationery to see how the printer places it.
  bool test_sheet = false;

  std::int64_t EntryCount() const { return entries ? entries->Count() : 0; }
  std::int64_t PageCount() const;
};

inline constexpr const char* kSheetJobTitle = "Address Labels";
inline constexpr const char* kTestSheetTitle = "Label Test Sheet";

// Each entry's label lines, in the dataset's code page converted to text.
QStringList SheetLabelText(const EntryAddress& entry, const Dataset* code_page_of);
std::vector<QStringList> SheetLabelTexts(const std::vector<EntryAddress>& entries,
                                         const Dataset* code_page_of);

// The font of a choice. A family this computer does not have (the design's "MS Sans Serif" is on
// no Linux system) is replaced by an installed sans serif, the first of DejaVu Sans, Liberation
// Sans, Noto Sans and FreeSans there is, else the system's own; SheetFontNote says so.
QFont SheetFont(const LabelFontChoice& choice);
LabelFontChoice SheetFontChoice(const QFont& font);
// The installed sans serif that stands in for a missing family.
QString FallbackSansFamily();
// "MS Sans Serif is not installed: the labels print in DejaVu Sans."; empty when it is.
QString SheetFontNote(const QString& family);
// A sheet's own start font: the installed sans serif, 10 points, bold, as the design's font was.
LabelFontChoice DefaultSheetFontChoice();

// Point a printer at a system queue or a PDF file, refusing (AppError) a queue the system does
// not know and a file that cannot be written, with a message that says which and why.
void SelectSheetPrinter(Printer& printer, const QString& queue);
void SelectSheetPdfFile(Printer& printer, const QString& path);

// The refusals that need no printer: settings out of bounds, a first label outside the sheet, no
// labels at all. Raises AppError.
void CheckSheetJob(const SheetJob& job);
// The refusal that needs the printer's paper: labels that do not fit on it. Gives the printer the
// sheet's paper and prepares it (so its own errors come first). Raises AppError.
void CheckSheetPaper(Printer& printer, const SheetJob& job);
// Gives the printer the sheet's paper, and the paper's corner as the origin for sheets measured
// from it.
void UseSheetPaper(Printer& printer, const SheetJob& job);

// Draws the job as one print job of as many pages as it needs; nothing is checked here. Each
// label's lines stand one text height apart, the inset inside its edges, from its top or centred
// as chosen; a line too wide is cut at the inset (whole characters, then a clip), and lines that
// reach below the inset are left out, so nothing is drawn over the next label. With outlines,
// every label of the sheet is framed on every page.
void DrawSheets(Printer& printer, const SheetJob& job);
// Page `page` (from 0) of the job on a printer whose job is open: what DrawSheets draws there.
void DrawSheetPage(Printer& printer, const SheetJob& job, std::int64_t page);

// The checks, then the drawing: what the Print buttons and the command line run.
void PrintSheets(Printer& printer, const SheetJob& job);

}  // namespace quillory
