// quillory-table-labels: `quillory-table labels`, which prints label sheets through the same
// layout and drawing code as the program's Print Labels window. It is a program of its own
// because it needs Qt's printing; quillory-table runs it for that one command and stays free of
// Qt for all the others.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "LabelsOptions.h"
#include "data/AppError.h"
#include "data/EntryDatasets.h"
#include "data/LetterQuery.h"
#include "labels/SheetEntries.h"
#include "labels/SheetPrint.h"
#include "labels/SheetProducts.h"
#include "labels/SheetStore.h"
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

namespace {

using quillory::AppError;

void ListSheets() {
  for (const quillory::SheetProduct& p : quillory::SheetProducts()) {
    std::printf("%s\n", quillory::SheetProductLine(p).c_str());
  }
  for (const quillory::CustomSheet& s : quillory::ReadCustomSheets()) {
    std::printf("%s  (your own)  %s  %d x %d  %s\n", s.name.toLocal8Bit().constData(),
                quillory::LabelSizeText(s.geometry).c_str(), s.geometry.across, s.geometry.down,
                quillory::PaperName(s.geometry.paper));
  }
}

// The sheet the options name: a product, else one of the user's, changed by the options.
quillory::SheetGeometry ChosenGeometry(const quillory::tool::LabelsOptions& o) {
  using namespace quillory;
  if (o.old_settings) {
    const std::string problem = LabelSettingsProblem(o.old);
    if (!problem.empty()) throw AppError(problem);
    return tool::ApplyGeometryOptions(o, FromLabelSettings(o.old));
  }
  SheetGeometry base = FindSheetProduct("L7163")->geometry;
  if (!o.sheet_name.empty()) {
    if (const SheetProduct* product = FindSheetProduct(o.sheet_name)) {
      base = product->geometry;
    } else if (auto own = FindCustomSheet(QString::fromLocal8Bit(o.sheet_name.c_str()))) {
      base = *own;
    } else {
      throw AppError("There is no label sheet '" + o.sheet_name +
                     "'. 'quillory-table labels --list-sheets' lists them.");
    }
  }
  return tool::ApplyGeometryOptions(o, base);
}

void PrintLabels(const quillory::tool::LabelsOptions& o) {
  using namespace quillory;
  SheetJob job;
  job.sheet = o.sheet;
  job.sheet.geometry = ChosenGeometry(o);
  job.test_sheet = o.test_sheet;
  const LabelFontChoice font = o.font_given ? o.font : DefaultSheetFontChoice();
  job.font = SheetFont(font);
  const QString queue =
      o.printer.empty() ? PdfOffsetQueue() : QString::fromLocal8Bit(o.printer.c_str());
  if (o.offset) {
    job.sheet.offset_x = o.offset->first;
    job.sheet.offset_y = o.offset->second;
  } else {
    const PrinterOffset offset = ReadPrinterOffset(queue);
    job.sheet.offset_x = offset.x;
    job.sheet.offset_y = offset.y;
  }
  // The choices first, so that a wrong setting is named before the table is read.
  const std::string problem = SheetSettingsProblem(job.sheet);
  if (!problem.empty()) throw AppError(problem);
  const QString note = SheetFontNote(QString::fromStdString(font.family));
  if (!note.isEmpty()) std::fprintf(stderr, "quillory-table: %s\n", note.toLocal8Bit().constData());
  Query query("Query1");
  if (!o.test_sheet || !o.folder.empty()) {
    OpenQuery1(query, o.folder);
    if (o.letter) SelectInitial(query, LetterPattern(*o.letter));
    job.entries = DatasetEntries(query);
    if (!o.test_sheet && job.EntryCount() == 0) {
      throw AppError(o.letter ? "There are no entries under '" + std::string(1, *o.letter) +
                                    "' to print labels for."
                              : std::string("The table has no entries to print labels for."));
    }
  }
  Printer printer;
  if (o.printer.empty()) {
    SelectSheetPdfFile(printer, QString::fromLocal8Bit(o.pdf_file.c_str()));
  } else {
    SelectSheetPrinter(printer, queue);
  }
  if (o.dpi > 0) printer.SetResolution(o.dpi);
  PrintSheets(printer, job);
  if (o.test_sheet) {
    std::printf("a test sheet of %d labels to %s\n", LabelsPerSheet(job.sheet.geometry),
                printer.Destination().toLocal8Bit().constData());
    return;
  }
  const auto labels = SheetLabelCount(job.sheet, job.EntryCount());
  const auto sheets = SheetCount(job.sheet, job.EntryCount());
  std::printf("%lld label%s on %lld sheet%s to %s\n", static_cast<long long>(labels),
              labels == 1 ? "" : "s", static_cast<long long>(sheets), sheets == 1 ? "" : "s",
              printer.Destination().toLocal8Bit().constData());
}

}  // namespace

// Qt's notes about the session (no runtime folder, no screen) are no business of a command-line
// tool's user; its warnings about printing still show.
QtMessageHandler qt_message_handler = nullptr;

void QuietSessionNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("QStandardPaths:"))) return;
  if (qt_message_handler != nullptr) {
    qt_message_handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(text));
  }
}

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) is a write that fails, to be reported like a full disk, not a
  // signal that kills the tool halfway through a file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  quillory::tool::LabelsOptions options;
  try {
    options = quillory::tool::ParseLabelsOptions(args);
  } catch (const quillory::tool::UsageFault& fault) {
    std::fprintf(stderr, "quillory-table: %s\nTry 'quillory-table --help'.\n",
                 fault.message.c_str());
    return 1;
  }
  // A command-line tool needs no screen; Qt's printing needs an application object all the same.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qt_message_handler = qInstallMessageHandler(QuietSessionNotes);
  QApplication app(argc, argv);
  quillory::InitToolkit();
  try {
    if (options.list_sheets) {
      ListSheets();
    } else {
      PrintLabels(options);
    }
  } catch (const std::exception& error) {
    // The message exactly as the program's message box would show it.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
