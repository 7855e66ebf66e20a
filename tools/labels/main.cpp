// quillory-table-labels: `quillory-table labels`, which prints label sheets through the same
// layout and drawing code as the program's Print Labels window. It is a program of its own
// because it needs Qt's printing; quillory-table runs it for that one command and stays free of
// Qt for all the others.
#include <QApplication>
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
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

namespace {

using quillory::AppError;

// The entries the options choose, through Query1 as the program opens it.
std::vector<quillory::EntryAddress> ChosenEntries(quillory::Query& query,
                                                  const quillory::tool::LabelsOptions& o) {
  quillory::OpenQuery1(query, o.folder);
  if (o.letter) quillory::SelectInitial(query, quillory::LetterPattern(*o.letter));
  std::vector<quillory::EntryAddress> entries = quillory::ReadSheetEntries(query);
  if (entries.empty()) {
    throw AppError(o.letter ? "There are no entries under '" + std::string(1, *o.letter) +
                                  "' to print labels for."
                            : std::string("The table has no entries to print labels for."));
  }
  return entries;
}

void PrintLabels(const quillory::tool::LabelsOptions& o) {
  using namespace quillory;
  SheetJob job;
  job.sheet = o.sheet;
  job.font = SheetFont(o.font);
  // The choices first, so that a wrong setting is named before the table is read.
  const std::string problem = SheetSettingsProblem(job.sheet);
  if (!problem.empty()) throw AppError(problem);
  Query query("Query1");
  job.labels = SheetLabelTexts(ChosenEntries(query, o), &query);
  Printer printer;
  if (o.printer.empty()) {
    SelectSheetPdfFile(printer, QString::fromLocal8Bit(o.pdf_file.c_str()));
  } else {
    SelectSheetPrinter(printer, QString::fromLocal8Bit(o.printer.c_str()));
  }
  if (o.dpi > 0) printer.SetResolution(o.dpi);
  PrintSheets(printer, job);
  const auto labels = SheetLabelCount(job.sheet, static_cast<std::int64_t>(job.labels.size()));
  const auto sheets = SheetCount(job.sheet, static_cast<std::int64_t>(job.labels.size()));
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
    PrintLabels(options);
  } catch (const std::exception& error) {
    // The message exactly as the program's message box would show it.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
