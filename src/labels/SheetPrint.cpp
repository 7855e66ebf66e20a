/*
 * Turns a label job into printed pages: it supplies each entry's text, picks the font and
 * destination, checks the settings against the paper and draws the labels in their places.
 * PrintSheets runs the whole path: CheckSheetJob, then CheckSheetPaper, which sets up and prepares
 * the printer, then DrawSheets, which calls DrawSheetPage for each page. Positions come from the
 * sheet layout in millimetres and become device dots only when a label is drawn. Label text is
 * fetched through SheetEntrySource at the same moment, so a failed read can surface in the middle
 * of a job, which is then aborted.
 */
#include "labels/SheetPrint.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPrinterInfo>

#include "data/AppError.h"
#include "data/Dataset.h"
#include "labels/SheetEntries.h"
#include "labels/SheetProducts.h"
#include "toolkit/Printer.h"
#include "toolkit/TableText.h"

namespace quillory {

namespace {

class ListedSource : public SheetEntrySource {
 public:
  explicit ListedSource(std::vector<QStringList> labels) : labels_(std::move(labels)) {}
  std::int64_t Count() const override { return static_cast<std::int64_t>(labels_.size()); }
  QStringList Lines(std::int64_t entry) override { return labels_[static_cast<size_t>(entry)]; }

 private:
  std::vector<QStringList> labels_;
};

// Rows read one at a time, when their label is drawn: the job's memory does not grow with it.
class DatasetSource : public SheetEntrySource {
 public:
  // An inactive dataset counts as no entries. The count is taken once, here, so the number of
  // pages cannot change while the job runs.
  DatasetSource(Dataset& dataset, std::vector<int> rows, bool all_rows)
      : dataset_(dataset),
        fields_(FindAddressFields(dataset)),
        rows_(std::move(rows)),
        all_rows_(all_rows),
        count_(all_rows ? (dataset.Active() ? std::max(0, dataset.RecordCount()) : 0)
                        : static_cast<std::int64_t>(rows_.size())) {}
  std::int64_t Count() const override { return count_; }
  QStringList Lines(std::int64_t entry) override {
    const int row = all_rows_ ? static_cast<int>(entry) : rows_[static_cast<size_t>(entry)];
    return SheetLabelText(ReadAddress(dataset_, fields_, row), &dataset_);
  }

 private:
  Dataset& dataset_;
  AddressFields fields_;
  std::vector<int> rows_;
  bool all_rows_;
  // Must stay declared after rows_: members are initialised in declaration order, and the count is
  // taken from rows_ once the list has been moved into it.
  std::int64_t count_;
};

// A label's box in device dots: its edges rounded from millimetres one by one, so neighbouring
// labels share no dot that either rounding would move.
QRect DeviceBox(const Printer& printer, const LabelBoxMm& box) {
  const auto left = printer.MmToDevice(box.x);
  const auto top = printer.MmToDevice(box.y);
  const auto right = printer.MmToDevice(box.x + box.width);
  const auto bottom = printer.MmToDevice(box.y + box.height);
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top));
}

// The part of the box that text may use: the inset inside every edge.
QRect TextArea(const Printer& printer, const QRect& box, double inset_mm) {
  const int inset = static_cast<int>(printer.MmToDevice(inset_mm));
  return box.adjusted(inset, inset, -inset, -inset);
}

// The longest start of the text that is no wider than width dots.
QString FittingPart(Printer& printer, const QString& text, int width) {
  if (printer.TextWidth(text) <= width) return text;
  // The search halves the gap until the two counts are neighbours, taking it that more text is
  // never narrower. Ten letters of 10 dots in 45 dots: 5 is too wide, then 2, 3 and 4 fit, so 4
  // letters remain. If not even one fits, the result is empty.
  qsizetype fits = 0, wider = text.size();  // text.left(fits) fits, text.left(wider) does not
  while (wider - fits > 1) {
    const qsizetype middle = (fits + wider) / 2;
    if (printer.TextWidth(text.left(middle)) <= width) {
      fits = middle;
    } else {
      wider = middle;
    }
  }
  return text.left(fits);
}

void DrawLabel(Printer& printer, const SheetSettings& s, const QRect& box,
               const QStringList& lines) {
  const QRect area = TextArea(printer, box, s.inset);
  if (lines.isEmpty() || area.isEmpty()) return;
  // The clip stays set on return, so a caller that draws something else next must clear it, as
  // DrawSheetPage does at its end.
  printer.SetClip(area);
  const int h = printer.TextHeight(lines[0]);
  // Only lines that end inside the area print: a cut line would be half a line of nonsense.
  int fitting = 0;
  // With an area 400 dots high and lines of 90, four lines end at 360 and a fifth would end at
  // 450, so four print. The product is taken in 64 bits so that it cannot overflow.
  while (fitting < lines.size() && static_cast<std::int64_t>(fitting + 1) * h <= area.height()) {
    ++fitting;
  }
  if (fitting == 0) fitting = 1;  // a label too low for one line still shows its top part
  // Only the lines that print are counted, so a block with lines left out is still centred. The
  // arguments are in dots, with the inset taken back from the area.
  const auto top = static_cast<int>(
      FirstLineTop(s, box.top(), box.height(), area.top() - box.top(), fitting, h));
  for (int i = 0; i < fitting; ++i) {
    printer.TextOut(area.left(), static_cast<int>(LineTop(top, i, h)),
                    FittingPart(printer, lines[i], area.width()));
  }
}

int RadiusDots(const Printer& printer, const SheetGeometry& g) {
  return static_cast<int>(printer.MmToDevice(g.corner_radius));
}

void DrawOutlines(Printer& printer, const SheetSettings& s) {
  printer.SetClip(QRect());
  for (int c = 0; c < s.geometry.across; ++c) {
    for (int r = 0; r < s.geometry.down; ++r) {
      printer.DrawFrame(DeviceBox(printer, LabelBoxAt(s, c, r)), RadiusDots(printer, s.geometry));
    }
  }
}

// The test sheet: every label's outline, and in it its column and row and the label's size.
void DrawTestSheet(Printer& printer, const SheetSettings& s) {
  // The frames come first, since each DrawLabel below narrows the clip to its own label.
  DrawOutlines(printer, s);
  SheetSettings top = s;
  top.placement = TextPlacement::kTop;
  for (int c = 0; c < s.geometry.across; ++c) {
    for (int r = 0; r < s.geometry.down; ++r) {
      DrawLabel(printer, top, DeviceBox(printer, LabelBoxAt(s, c, r)),
                {QStringLiteral("Column %1, Row %2").arg(c + 1).arg(r + 1),
                 QString::fromStdString(LabelSizeText(s.geometry))});
    }
  }
  printer.SetClip(QRect());
}

bool FamilyInstalled(const QString& family) {
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace

std::shared_ptr<SheetEntrySource> ListedEntries(std::vector<QStringList> labels) {
  return std::make_shared<ListedSource>(std::move(labels));
}

std::shared_ptr<SheetEntrySource> DatasetEntries(Dataset& dataset) {
  return std::make_shared<DatasetSource>(dataset, std::vector<int>(), true);
}

// An empty list means no entries here, not the whole dataset: the flag, not the list, tells the
// two cases apart.
std::shared_ptr<SheetEntrySource> DatasetEntries(Dataset& dataset, std::vector<int> rows) {
  return std::make_shared<DatasetSource>(dataset, std::move(rows), false);
}

std::int64_t SheetJob::PageCount() const {
  // On a 2 x 7 sheet, 28 entries with one copy take 2 sheets from the first label, but 3 when
  // printing starts at column 2, row 1, as 7 places are then skipped.
  return test_sheet ? 1 : SheetCount(sheet, EntryCount());
}

QStringList SheetLabelText(const EntryAddress& entry, const Dataset* code_page_of) {
  QStringList lines;
  for (const std::string& line : SheetLabelLines(entry)) {
    lines << FromTableText(line, code_page_of);
  }
  return lines;
}

std::vector<QStringList> SheetLabelTexts(const std::vector<EntryAddress>& entries,
                                         const Dataset* code_page_of) {
  std::vector<QStringList> texts;
  texts.reserve(entries.size());
  for (const EntryAddress& entry : entries) texts.push_back(SheetLabelText(entry, code_page_of));
  return texts;
}

QString FallbackSansFamily() {
  for (const char* family : {"DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"}) {
    if (FamilyInstalled(QLatin1String(family))) return QLatin1String(family);
  }
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString SheetFontNote(const QString& family) {
  if (FamilyInstalled(family)) return {};
  return QStringLiteral("%1 is not installed: the labels print in %2.")
      .arg(family, FallbackSansFamily());
}

LabelFontChoice DefaultSheetFontChoice() {
  LabelFontChoice choice;
  choice.family = FallbackSansFamily().toStdString();
  return choice;
}

QFont SheetFont(const LabelFontChoice& choice) {
  QString family = QString::fromStdString(choice.family);
  if (!FamilyInstalled(family)) family = FallbackSansFamily();
  QFont font(family);
  font.setPointSizeF(choice.points);
  font.setBold(choice.bold);
  font.setItalic(choice.italic);
  return font;
}

LabelFontChoice SheetFontChoice(const QFont& font) {
  LabelFontChoice choice;
  choice.family = font.family().toStdString();
  // Qt gives -1 as the point size of a font set in pixels; such a size is converted at 96 pixels
  // an inch, so 16 pixels become 12 points.
  choice.points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
  choice.bold = font.bold();
  choice.italic = font.italic();
  return choice;
}

void SelectSheetPrinter(Printer& printer, const QString& queue) {
  if (queue.isEmpty() || QPrinterInfo::printerInfo(queue).isNull()) {
    throw AppError("There is no printer named '" + queue.toStdString() +
                   "' on this computer. Choose another printer.");
  }
  printer.SelectSystemPrinter(queue);
}

void SelectSheetPdfFile(Printer& printer, const QString& path) {
  if (path.isEmpty()) throw AppError("Name the PDF file to print the labels to.");
  const QFileInfo file(path);
  const QFileInfo folder(file.absolutePath());
  // Stays empty while no reason is found. An existing file is judged by its own permission, a new
  // one by its folder's, and PdfFileProblem is asked only when none of the earlier tests has
  // objected.
  QString why;
  if (file.isDir()) {
    why = QStringLiteral("it is a folder");
  } else if (!folder.isDir()) {
    why = QStringLiteral("the folder %1 does not exist")
              .arg(QDir::toNativeSeparators(folder.filePath()));
  } else if (file.exists() && !file.isFile()) {
    why = QStringLiteral("it is not an ordinary file");
  } else if (file.exists() ? !file.isWritable() : !folder.isWritable()) {
    why = file.exists() ? QStringLiteral("the file is read-only")
                        : QStringLiteral("the folder is read-only");
  } else {
    why = Printer::PdfFileProblem(file.absoluteFilePath());
  }
  if (!why.isEmpty()) {
    throw AppError(QStringLiteral("The PDF file %1 cannot be written: %2.")
                       .arg(QDir::toNativeSeparators(file.absoluteFilePath()), why)
                       .toStdString());
  }
  printer.SelectPdfFile(file.absoluteFilePath());
}

void CheckSheetJob(const SheetJob& job) {
  const std::string problem = SheetSettingsProblem(job.sheet);
  if (!problem.empty()) throw AppError(problem);
  if (!job.test_sheet && job.EntryCount() <= 0) {
    throw AppError("There are no entries to print labels for.");
  }
}

void UseSheetPaper(Printer& printer, const SheetJob& job) {
  const SheetGeometry& g = job.sheet.geometry;
  if (g.from_printable_area) {
    // The old settings: the destination's own paper, positions from its printable corner.
    printer.SetFullPage(false);
    return;
  }
  const PaperSizeMm paper = PaperSizeOf(g.paper);
  printer.SetPaper(paper.width, paper.height);
  printer.SetFullPage(true);
}

void CheckSheetPaper(Printer& printer, const SheetJob& job) {
  // The paper is chosen before Prepare, and its size and origin are read after it. Both come in
  // points: 595 x 842 become 209.9 x 297.0 mm, to be compared with labels in millimetres.
  UseSheetPaper(printer, job);
  printer.Prepare();
  const double mm_per_point = 25.4 / 72.0;
  const QSizeF paper = printer.PaperSize() * mm_per_point;
  const QPointF origin = printer.PrintableOrigin() * mm_per_point;
  const std::string problem = PaperFitProblem(
      job.sheet, PaperGeometry{paper.width(), paper.height(), origin.x(), origin.y()});
  if (!problem.empty()) throw AppError(problem);
}

void DrawSheetPage(Printer& printer, const SheetJob& job, std::int64_t page) {
  const SheetSettings& s = job.sheet;
  if (job.test_sheet) {
    DrawTestSheet(printer, s);
    return;
  }
  if (s.outlines) DrawOutlines(printer, s);
  const LabelRange range = LabelsOnSheet(s, job.EntryCount(), page);
  // No entry has index -1, so the first label always reads its lines. They are kept for this page
  // only: with 4 copies on sheets of 14, entry 3 covers labels 12 to 15 and is read once on each
  // of two pages.
  std::int64_t entry = -1;
  QStringList lines;
  for (std::int64_t k = range.first; k < range.last; ++k) {
    const SheetLabel label = SheetLabelAt(s, k);
    // Copies stand side by side: an entry is read once for all of them.
    if (label.entry != entry) {
      entry = label.entry;
      lines = job.entries->Lines(entry);
    }
    DrawLabel(printer, s, DeviceBox(printer, LabelBoxAt(s, label.column_index, label.row_index)),
              lines);
  }
  printer.SetClip(QRect());
}

void DrawSheets(Printer& printer, const SheetJob& job) {
  printer.SetTitle(QString::fromLatin1(job.test_sheet ? kTestSheetTitle : kSheetJobTitle));
  printer.SetFont(job.font, Qt::black);
  // Outside the try: if this throws, Abort is not called. An error after it aborts the job and
  // goes on to the caller unchanged.
  printer.BeginDoc();
  try {
    const std::int64_t pages = job.PageCount();
    for (std::int64_t page = 0; page < pages; ++page) {
      // BeginDoc opens the first page, so a new one is started only between pages and no blank
      // sheet follows the last.
      if (page > 0) printer.NewPage();
      DrawSheetPage(printer, job, page);
    }
    printer.EndDoc();
  } catch (...) {
    printer.Abort();
    throw;
  }
}

void PrintSheets(Printer& printer, const SheetJob& job) {
  // Both checks come before any drawing, so a refused job uses no paper; the first leaves the
  // printer untouched.
  CheckSheetJob(job);
  CheckSheetPaper(printer, job);
  DrawSheets(printer, job);
}

}  // namespace quillory
