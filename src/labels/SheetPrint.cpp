#include "labels/SheetPrint.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>

#include "data/AppError.h"
#include "toolkit/Printer.h"
#include "toolkit/TableText.h"

namespace quillory {

namespace {

// The box of a label in device dots; its edges are rounded from layout units one by one, so
// neighbouring labels share no dot that either rounding would move.
QRect LabelBox(const Printer& printer, const LabelSettings& g, LabelCorner corner) {
  const auto left = printer.LayoutToDevice(corner.x);
  const auto top = printer.LayoutToDevice(corner.y);
  const auto right = printer.LayoutToDevice(corner.x + LabelBoxWidth(g));
  const auto bottom = printer.LayoutToDevice(corner.y + LabelBoxHeight(g));
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top));
}

// The longest start of the text that is no wider than width dots.
QString FittingPart(Printer& printer, const QString& text, int width) {
  if (printer.TextWidth(text) <= width) return text;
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

void DrawLabel(Printer& printer, const QRect& box, const QStringList& lines) {
  printer.SetClip(box);
  for (int i = 0; i < lines.size(); ++i) {
    const int h = printer.TextHeight(lines[i]);
    const std::int64_t top = LineTop(box.top(), i, h);
    if (top > box.bottom()) break;
    printer.TextOut(box.left(), static_cast<int>(top), FittingPart(printer, lines[i], box.width()));
  }
}

void DrawOutlines(Printer& printer, const LabelSettings& g) {
  printer.SetClip(QRect());
  for (int c = 0; c < g.across; ++c) {
    for (int r = 0; r < g.down; ++r) printer.DrawFrame(LabelBox(printer, g, CornerAt(g, c, r)));
  }
}

}  // namespace

std::vector<QStringList> SheetLabelTexts(const std::vector<EntryAddress>& entries,
                                         const Dataset* code_page_of) {
  std::vector<QStringList> texts;
  texts.reserve(entries.size());
  for (const EntryAddress& entry : entries) {
    QStringList lines;
    for (const std::string& line : SheetLabelLines(entry)) {
      lines << FromTableText(line, code_page_of);
    }
    texts.push_back(lines);
  }
  return texts;
}

QFont SheetFont(const LabelFontChoice& choice) {
  QFont font(QString::fromStdString(choice.family));
  font.setPointSizeF(choice.points);
  font.setBold(choice.bold);
  font.setItalic(choice.italic);
  return font;
}

LabelFontChoice SheetFontChoice(const QFont& font) {
  LabelFontChoice choice;
  choice.family = font.family().toStdString();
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
  QString why;
  if (file.isDir()) {
    why = QStringLiteral("it is a folder");
  } else if (!folder.isDir()) {
    why = QStringLiteral("the folder %1 does not exist")
              .arg(QDir::toNativeSeparators(folder.filePath()));
  } else if (file.exists() ? !file.isWritable() : !folder.isWritable()) {
    why = file.exists() ? QStringLiteral("the file is read-only")
                        : QStringLiteral("the folder is read-only");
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
  if (job.labels.empty()) throw AppError("There are no entries to print labels for.");
}

void CheckSheetPaper(Printer& printer, const SheetJob& job) {
  printer.Prepare();
  const double units_per_point = Printer::kLayoutUnitsPerInch / 72.0;
  const QSizeF paper = printer.PaperSize() * units_per_point;
  const QPointF origin = printer.PrintableOrigin() * units_per_point;
  const std::string problem = PaperFitProblem(
      job.sheet.geometry, PaperGeometry{paper.width(), paper.height(), origin.x(), origin.y()});
  if (!problem.empty()) throw AppError(problem);
}

void DrawSheets(Printer& printer, const SheetJob& job) {
  const SheetSettings& s = job.sheet;
  const auto entries = static_cast<std::int64_t>(job.labels.size());
  printer.SetTitle(QString::fromLatin1(kSheetJobTitle));
  printer.SetFont(job.font, Qt::black);
  printer.BeginDoc();
  try {
    const std::int64_t sheets = SheetCount(s, entries);
    for (std::int64_t sheet = 0; sheet < sheets; ++sheet) {
      if (sheet > 0) printer.NewPage();
      if (s.outlines) DrawOutlines(printer, s.geometry);
      const LabelRange range = LabelsOnSheet(s, entries, sheet);
      for (std::int64_t k = range.first; k < range.last; ++k) {
        const SheetLabel label = SheetLabelAt(s, k);
        DrawLabel(printer, LabelBox(printer, s.geometry, label.corner),
                  job.labels[static_cast<size_t>(label.entry)]);
      }
    }
    printer.SetClip(QRect());
    printer.EndDoc();
  } catch (...) {
    printer.Abort();
    throw;
  }
}

void PrintSheets(Printer& printer, const SheetJob& job) {
  CheckSheetJob(job);
  CheckSheetPaper(printer, job);
  DrawSheets(printer, job);
}

}  // namespace quillory
