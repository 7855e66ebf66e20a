// The main window on a large table, each figure beside the minimal scan of the same file
// (bench/MinimalScan.h) measured in the same run:
//   - start-up: from creating the main window (settings read, both datasets opened, the counts,
//     the letter A selected) to the grid's first painted frame, on the large table and on an
//     empty one; the target is at most 3 x the scan more than on the empty table; and once, cold,
//     from the process's main() (the application object, fonts and style included);
//   - a tab change: from choosing the tab (banner, query, counts) to the grid's repaint; the
//     target is one frame, 16 ms.
// Usage: gui_main_window_bench LARGE_FOLDER EMPTY_FOLDER [RUNS]   (bench/run_gui_bench.sh)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "MinimalScan.h"
#include "ProgramSettings.h"
#include "app/MainWindow.h"
#include "data/TableFile.h"
#include "toolkit/Application.h"
#include "toolkit/DBGrid.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TabSet.h"

namespace {

using quillory::MainWindow;

// Notes the grid viewport's paint events.
class PaintWatch : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Spins the event loop until the grid has painted after `before` paints; the paint itself runs
// inside the event it is watched on, so the loop returns once it is done.
void WaitForPaint(PaintWatch& watch, int before) {
  while (watch.paints <= before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::processEvents();
}

struct StartUp {
  double ms;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<PaintWatch> watch;
};

// From creating the window to its grid's first paint.
StartUp StartWindow(const std::string& folder) {
  StoreFolder(folder);
  StartUp s;
  s.watch = std::make_unique<PaintWatch>();
  QElapsedTimer clock;
  clock.start();
  s.window = std::make_unique<MainWindow>();
  s.window->DBGrid1->viewport()->installEventFilter(s.watch.get());
  s.window->show();
  WaitForPaint(*s.watch, 0);
  s.ms = clock.nsecsElapsed() / 1e6;
  return s;
}

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer since_main;
  since_main.start();
  if (argc < 3) {
    std::fprintf(stderr, "usage: gui_main_window_bench LARGE_FOLDER EMPTY_FOLDER [RUNS]\n");
    return 2;
  }
  const std::string large = argv[1], empty = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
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

  const std::string path = quillory::FindTableFile(large, "VESK.DBF");
  std::vector<double> scans, empty_starts, large_starts, switches;
  quillory::bench::ScanCounts counts;
  // One of each first, so that fonts, the style and the file cache are warm for every figure;
  // the first window of the process is the cold start (the application object, fonts, style).
  StartWindow(empty);
  const double first_window = since_main.nsecsElapsed() / 1e6;
  counts = quillory::bench::MinimalScan(path, 'A');
  StartWindow(large);
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer clock;
    clock.start();
    counts = quillory::bench::MinimalScan(path, 'A');
    scans.push_back(clock.nsecsElapsed() / 1e6);
    empty_starts.push_back(StartWindow(empty).ms);
    StartUp s = StartWindow(large);
    large_starts.push_back(s.ms);
    // Tab changes through the alphabet and back to A, each until the grid has repainted.
    if (run == 0) {
      for (int tab : {1, 12, 18, 25, 3, 7, 0}) {
        int before = s.watch->paints;
        QElapsedTimer t;
        t.start();
        s.window->TabSet1->SetTabIndex(tab);
        WaitForPaint(*s.watch, before);
        switches.push_back(t.nsecsElapsed() / 1e6);
      }
    }
  }

  const double scan = Median(scans);
  const double start_empty = Median(empty_starts), start_large = Median(large_starts);
  const double extra = start_large - start_empty;
  const double tab = Median(switches),
               tab_max = *std::max_element(switches.begin(), switches.end());
  std::printf("table: %llu live entries, %llu under A; %d runs, platform %s\n",
              static_cast<unsigned long long>(counts.live),
              static_cast<unsigned long long>(counts.letter), runs,
              qPrintable(QGuiApplication::platformName()));
  std::printf("%-58s %10s %8s  %s\n", "figure", "ms", "ratio", "target");
  std::printf("%-58s %10.2f %8.2f\n", "minimal scan of the table (in process)", scan, 1.0);
  std::printf("%-58s %10.2f\n", "process start to the first painted grid, empty table, cold",
              first_window);
  std::printf("%-58s %10.2f\n", "start-up to the first painted grid, empty table", start_empty);
  std::printf("%-58s %10.2f\n", "start-up to the first painted grid, large table", start_large);
  std::printf("%-58s %10.2f %8.2f  <= 3 x scan\n", "  the large table's extra over the empty one",
              extra, extra / scan);
  std::printf("%-58s %10.2f %8s  <= 16 ms\n", "tab change until the grid repainted (median)", tab,
              "");
  std::printf("%-58s %10.2f %8s  <= 16 ms\n", "tab change until the grid repainted (slowest)",
              tab_max, "");
  if (messages != 0) std::printf("%d error messages: the figures are not valid\n", messages);
  return messages == 0 ? 0 : 1;
}
