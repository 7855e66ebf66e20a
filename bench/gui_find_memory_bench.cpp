// The memory Find's results take in the real program: the main window on a large table, the
// Find Entry window opened, then a search that finds many entries (every entry holding the
// text, "a" by default). The program's private memory (RssAnon) is read after a search that
// finds nothing, once the whole result is in the list and painted, and again once the list has
// been scrolled to its last row; the difference, divided by the entries found, is what each
// found entry costs. The target is 4 bytes a found entry: its record number and nothing more.
// Usage: gui_find_memory_bench FOLDER [TEXT]   (bench/run_find_memory_bench.sh)
#include <malloc.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "ProcessMemory.h"
#include "ProgramSettings.h"
#include "app/MainWindow.h"
#include "find/FindDialog.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"

namespace {

using quillory::bench::RssAnonKb;

// Lets the window system and the timers do what is waiting (painting above all).
void Settle() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs a search for `text` in the Find window and waits until the list holds its whole result.
void Search(quillory::FindDialog& find, const QString& text) {
  find.SearchEdit->setText(text);
  find.StartSearch();
  while (!find.SearchFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  Settle();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_find_memory_bench FOLDER [TEXT]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const QString text = QString::fromLocal8Bit(argc > 2 ? argv[2] : "a");
  QTemporaryDir settings;
  qputenv("QUILLORY_REGISTRY", settings.filePath(QStringLiteral("hive.reg")).toLocal8Bit());
  QApplication app(argc, argv);
  quillory::InitToolkit();
  int messages = 0;
  quillory::SetMessageSeam([&](const quillory::MessageRequest& r) {
    std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    ++messages;
    return quillory::MsgButton::kOk;
  });
  StoreFolder(folder);
  quillory::MainWindow window;
  window.show();
  Settle();
  window.Find1->trigger();
  quillory::FindDialog* find = window.FindDialog1();
  if (find == nullptr) {
    std::fprintf(stderr, "no Find window\n");
    return 1;
  }
  // A search that finds nothing first, so that what any search sets up once (its threads' heaps,
  // the name order's index) is in the figure before, and the difference is the result's own.
  Search(*find, QStringLiteral("zqxjzqxj"));
  const long before = RssAnonKb();
  Search(*find, text);
  const long shown = RssAnonKb();
  find->ResultList->scrollToBottom();
  Settle();
  const long scrolled = RssAnonKb();
  malloc_trim(0);
  const long trimmed = RssAnonKb();
  const double found = static_cast<double>(find->ResultList->model()->rowCount());

  auto per_entry = [&](long kb) { return found > 0 ? (kb - before) * 1024.0 / found : 0.0; };
  std::printf("found %.0f entries for \"%s\"; platform %s\n", found, qPrintable(text),
              qPrintable(QGuiApplication::platformName()));
  std::printf("%-58s %10.1f\n", "private memory, a search that found nothing (MB)",
              before / 1024.0);
  std::printf("%-58s %10.1f\n", "private memory, the whole result listed (MB)", shown / 1024.0);
  std::printf("%-58s %10.2f  <= 4\n", "bytes a found entry, the whole result listed",
              per_entry(shown));
  std::printf("%-58s %10.2f  <= 4\n", "bytes a found entry, scrolled to the last row",
              per_entry(scrolled));
  std::printf("%-58s %10.2f\n", "  the same once the heap gave its free pages back",
              per_entry(trimmed));
  if (messages != 0) std::printf("%d error messages: the figures are not valid\n", messages);
  return messages == 0 ? 0 : 1;
}
