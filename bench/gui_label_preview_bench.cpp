// The Print Labels window's preview over every entry of a large table: from opening the preview
// to its first page painted, then paging to the last page, and the process's peak memory, which
// stays that of the open table whatever the job's size (the preview draws only the page shown).
// Usage: gui_label_preview_bench FOLDER   (a table made by quillory-table generate; run with a
// screen, or QT_QPA_PLATFORM=offscreen)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "data/Dataset.h"
#include "data/EntryDatasets.h"
#include "labels/SheetPreview.h"
#include "labels/SheetPrint.h"
#include "toolkit/Application.h"

namespace {

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_label_preview_bench FOLDER\n");
    return 2;
  }
  quillory::InitToolkit();
  quillory::Query query("Query1");
  quillory::OpenQuery1(query, argv[1]);
  const double open_mb = PeakMb();
  quillory::SheetJob job;
  job.entries = quillory::DatasetEntries(query);
  job.font = quillory::SheetFont(quillory::DefaultSheetFontChoice());
  QElapsedTimer timer;
  timer.start();
  quillory::SheetPreviewDialog preview(job);
  preview.show();
  QApplication::processEvents();
  preview.View->repaint();
  const double first_ms = timer.nsecsElapsed() / 1e6;
  timer.restart();
  preview.View->SetCurrentPage(preview.View->PageCount() - 1);
  preview.View->repaint();
  const double last_ms = timer.nsecsElapsed() / 1e6;
  std::printf("%lld entries, %d pages: first page shown in %.0f ms, the last in %.1f ms; peak "
              "memory %.1f MB (%.1f MB with the table open, before the preview)\n",
              static_cast<long long>(job.EntryCount()), preview.PageCount(), first_ms, last_ms,
              PeakMb(), open_mb);
  return 0;
}
