// File, Import ... of a large vCard file through the main window, beside quillory-table import of
// the same file into the same kind of table, measured in the same run:
//   - the program's import: from choosing Import to the refreshed counts, with the file dialog
//     and the report's OK answered at once (a poll of 10 ms each), as a ratio to the command
//     line's; the target is at most 1.5;
//   - responsiveness meanwhile: the longest gap between two ticks of a 10 ms timer on the
//     window's thread (the target is a frame or two, under 50 ms), and whether the progress
//     dialog showed;
//   - a cancelled import: Cancel pressed as soon as the progress dialog shows; the table must
//     not change.
// Usage: gui_import_bench BIN_DIR CARDS.vcf WORK_FOLDER [RUNS]   (bench/run_import_bench.sh)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "ProgramSettings.h"
#include "app/MainWindow.h"
#include "data/TableFile.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"
#include "transfer/ImportDialogs.h"
#include "transfer/TransferDialogs.h"

namespace {

using quillory::MainWindow;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <typename T>
void WhenModal(std::function<void(T*)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      act(dialog);
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(10, *poll);
}

std::string FreshTable(const QString& work, const QString& name) {
  const std::string folder = (work + QLatin1Char('/') + name).toStdString();
  QDir(work + QLatin1Char('/') + name).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  quillory::CreateEntryTable(folder);
  return folder;
}

struct ProgramRun {
  double seconds = 0;
  double longest_gap_ms = 0;
  bool progress_shown = false;
  QString counts;
};

// One import through the menu; cancel presses Cancel as soon as the progress dialog shows.
ProgramRun ImportThroughTheWindow(const std::string& folder, const QString& cards, bool cancel) {
  StoreFolder(folder);
  MainWindow window;
  window.show();
  QCoreApplication::processEvents();
  ProgramRun run;
  QElapsedTimer gap;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (gap.isValid()) run.longest_gap_ms = std::max<double>(run.longest_gap_ms, gap.elapsed());
    gap.restart();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QProgressDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      run.progress_shown = true;
      if (cancel) dialog->findChild<QPushButton*>()->click();
    }
  });
  WhenModal<QFileDialog>([cards](QFileDialog* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(cards);
    static_cast<QDialog*>(dialog)->accept();
  });
  WhenModal<quillory::ImportReportDialog>([](quillory::ImportReportDialog* report) {
    if (report->OkButton)
      report->OkButton->click();
    else
      report->reject();
  });
  QElapsedTimer clock;
  clock.start();
  ticker.start(10);
  gap.start();
  window.Import1->trigger();
  run.seconds = clock.nsecsElapsed() / 1e9;
  ticker.stop();
  run.counts = window.StatusPanelText(1);
  return run;
}

double ImportThroughTheTool(const QString& bin, const std::string& folder, const QString& cards) {
  QElapsedTimer clock;
  clock.start();
  QProcess tool;
  tool.start(bin + QStringLiteral("/quillory-table"),
             {QStringLiteral("import"), QString::fromStdString(folder), cards});
  tool.waitForFinished(-1);
  if (tool.exitCode() != 0) {
    std::fprintf(stderr, "quillory-table import failed: %s\n", tool.readAllStandardError().data());
    std::exit(1);
  }
  return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: gui_import_bench BIN_DIR CARDS.vcf WORK_FOLDER [RUNS]\n");
    return 2;
  }
  const QString bin = QString::fromLocal8Bit(argv[1]);
  const QString cards = QString::fromLocal8Bit(argv[2]);
  const QString work = QString::fromLocal8Bit(argv[3]);
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  quillory::InitToolkit();
  quillory::SetMessageSeam([](const quillory::MessageRequest& request) {
    std::fprintf(stderr, "message: %s\n", request.text.toUtf8().constData());
    return quillory::MsgButton::kOk;
  });

  std::vector<double> program, tool, gaps;
  bool always_shown = true;
  QString counts;
  for (int r = 0; r < runs; ++r) {
    tool.push_back(ImportThroughTheTool(bin, FreshTable(work, QStringLiteral("cli")), cards));
    const ProgramRun run =
        ImportThroughTheWindow(FreshTable(work, QStringLiteral("gui")), cards, false);
    program.push_back(run.seconds);
    gaps.push_back(run.longest_gap_ms);
    always_shown = always_shown && run.progress_shown;
    counts = run.counts;
  }
  const std::string cancelled_folder = FreshTable(work, QStringLiteral("cancelled"));
  const ProgramRun cancelled = ImportThroughTheWindow(cancelled_folder, cards, true);
  quillory::Table table("Table1");
  table.SetDatabaseName(cancelled_folder);
  table.SetTableName("VESK.DBF");
  table.Open();

  const double ratio = Median(program) / Median(tool);
  std::printf("import of %s, median of %d runs\n", qPrintable(cards), runs);
  std::printf("  quillory-table import      %8.3f s\n", Median(tool));
  std::printf("  File, Import ... (program) %8.3f s   ratio %.2f (target <= 1.5)  %s\n",
              Median(program), ratio, ratio <= 1.5 ? "ok" : "SLOW");
  std::printf("  counts afterwards          %s\n", qPrintable(counts));
  std::printf("  longest gap of the window's 10 ms timer %.0f ms (target < 50)  %s\n", Median(gaps),
              Median(gaps) < 50 ? "ok" : "SLOW");
  std::printf("  progress dialog shown      %s\n", always_shown ? "yes" : "NO");
  std::printf("  cancelled import: progress %s, %d entries appended (must be 0), after %.3f s\n",
              cancelled.progress_shown ? "shown" : "NOT SHOWN", table.RecordCount(),
              cancelled.seconds);
  return table.RecordCount() == 0 && cancelled.progress_shown ? 0 : 1;
}
