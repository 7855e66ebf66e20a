// Run by cups_print_test.sh only, beside the private print queue it starts as the default
// printer (QUILLORY_TEST_PRINTER) with the folder its PDF backend writes into
// (QUILLORY_CUPS_OUTPUT): label jobs through a real print queue land where the layout says.
// Not a CTest test of its own, so that a run without the queue neither skips nor passes it.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "LabelPdf.h"
#include "labels/LabelPrint.h"
#include "labels/SheetPrint.h"
#include "support/TestPrinters.h"
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

using namespace quillory::testing;

// Whether the print server still holds an unfinished job (lpstat lists only those).
bool QueueBusy() {
  QProcess lpstat;
  lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
  if (!lpstat.waitForFinished(10000) || lpstat.exitCode() != 0) return true;
  return !lpstat.readAllStandardOutput().trimmed().isEmpty();
}

// The PDF the queue writes for the job just sent, once the server has finished the job (the
// backend has then written the whole file); empty when none came within a minute. The queue
// converts and writes the job on its own time.
QString WaitForQueueOutput(const QDir& out_dir) {
  QString written;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 60000) {
    for (const QString& name : out_dir.entryList({"*.pdf"}, QDir::Files)) {
      written = out_dir.filePath(name);
    }
    if (!written.isEmpty() && QFileInfo(written).size() > 0 && !QueueBusy()) break;
    QTest::qWait(100);
  }
  return written;
}

void ClearQueueOutput(QDir& out_dir) {
  // The queue names its files after the job's title, so each job would replace the last.
  for (const QString& name : out_dir.entryList({"*.pdf"}, QDir::Files)) out_dir.remove(name);
}

class PrintQueueCheck : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY2(!ChooseTestPrinters().isEmpty() && qEnvironmentVariableIsSet("QUILLORY_CUPS_OUTPUT"),
             "run by cups_print_test.sh, beside its print queue");
    quillory::InitToolkit();
  }

  void printQueueWritesTheJobWhereTheLayoutSays_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("mode");
    QTest::newRow("full page at 300 dpi") << 300 << int(LabelMode::kFullPage);
    QTest::newRow("full page at 600 dpi") << 600 << int(LabelMode::kFullPage);
    QTest::newRow("single label at 600 dpi") << 600 << int(LabelMode::kSingleLabel);
  }
  void printQueueWritesTheJobWhereTheLayoutSays() {
    const QString out = qEnvironmentVariable("QUILLORY_CUPS_OUTPUT");
    QFETCH(int, dpi);
    QFETCH(int, mode);
    QDir out_dir(out);
    ClearQueueOutput(out_dir);

    Printer printer;
    printer.SelectSystemPrinter(QString());  // the default printer
    printer.SetResolution(dpi);
    const LabelSettings s = SingleAt(2, 3);
    quillory::PrintLabelPage(printer, LabelMode(mode), s, kLines, LabelFont(), Qt::black);

    const QString written = WaitForQueueOutput(out_dir);
    QVERIFY2(!written.isEmpty(), "the queue wrote no PDF");
    // The output is named after the job's title.
    QVERIFY2(QFileInfo(written).fileName().contains(QStringLiteral("Label_Printer")),
             qPrintable(written));

    // Text that a queue writes comes back with fonts of its own making, so compare ink: every
    // label's ink must stand where the same label's ink stands in a PDF the printer object wrote
    // itself (whose text positions the layout check has proved), moved by the difference of the
    // two printable areas.
    QTemporaryDir dir;
    const QString direct_pdf = dir.filePath(QStringLiteral("direct.pdf"));
    Printer direct;
    direct.SelectPdfFile(direct_pdf);
    direct.SetResolution(dpi);
    quillory::PrintLabelPage(direct, LabelMode(mode), s, kLines, LabelFont(), Qt::black);
    bool ok = false;
    CheckPdf(direct_pdf, direct, LabelMode(mode), s, &ok);
    QVERIFY(ok);

    constexpr int kRenderDpi = 200;
    const QImage queued_page = RenderPage(written, kRenderDpi);
    const QImage direct_page = RenderPage(direct_pdf, kRenderDpi);
    QVERIFY(!queued_page.isNull() && !direct_page.isNull());
    QCOMPARE(queued_page.size(), direct_page.size());  // the same paper
    const QSizeF cell(quillory::ColumnPitch(s) * 72.0 / 300, quillory::RowPitch(s) * 72.0 / 300);
    const QPointF shift = printer.PrintableOrigin() - direct.PrintableOrigin();
    const double tolerance = kTolerancePt + 72.0 / kRenderDpi;  // and one rendered pixel
    for (const LabelCorner& corner : Corners(LabelMode(mode), s)) {
      const QPointF at = QPointF(corner.x, corner.y) * 72.0 / 300;
      const QRectF want =
          InkBox(direct_page, QRectF(direct.PrintableOrigin() + at, cell), kRenderDpi)
              .translated(shift);
      const QRectF got =
          InkBox(queued_page, QRectF(printer.PrintableOrigin() + at, cell), kRenderDpi);
      QVERIFY2(!want.isEmpty() && !got.isEmpty(), "a label without ink");
      if (qEnvironmentVariableIsSet("QUILLORY_SHOW_POSITIONS")) {
        qInfo("label (%d,%d): ink at %.2f,%.2f pt through the queue, %.2f,%.2f expected", corner.x,
              corner.y, got.x(), got.y(), want.x(), want.y());
      }
      QVERIFY2(std::abs(got.left() - want.left()) <= tolerance &&
                   std::abs(got.top() - want.top()) <= tolerance,
               qPrintable(QStringLiteral("label at %1,%2: ink at %3,%4 pt, expected %5,%6")
                              .arg(corner.x)
                              .arg(corner.y)
                              .arg(got.x())
                              .arg(got.y())
                              .arg(want.x())
                              .arg(want.y())));
    }
  }

  // Label sheets for many entries: one job of two pages through the queue, every label's ink
  // where the printer object's own PDF of the same job has it.
  void sheetsThroughTheQueueKeepEveryPageAndLabel() {
    QDir out_dir(qEnvironmentVariable("QUILLORY_CUPS_OUTPUT"));
    ClearQueueOutput(out_dir);
    quillory::SheetJob job;
    job.sheet.first_column = 2;
    job.sheet.first_row = 6;  // 2 labels on the first sheet, 14 on the second
    job.sheet.outlines = true;
    job.font = LabelFont();
    std::vector<QStringList> labels;
    for (int i = 1; i <= 16; ++i) {
      labels.push_back({QStringLiteral("Firm%1").arg(i), QStringLiteral("Street %1").arg(i),
                        QStringLiteral("Town")});
    }
    job.entries = quillory::ListedEntries(std::move(labels));
    Printer printer;
    printer.SelectSystemPrinter(QString());  // the default printer: the queue
    printer.SetResolution(600);
    quillory::PrintSheets(printer, job);
    const QString written = WaitForQueueOutput(out_dir);
    QVERIFY2(!written.isEmpty(), "the queue wrote no PDF");
    QVERIFY2(QFileInfo(written).fileName().contains(QStringLiteral("Address_Labels")),
             qPrintable(written));

    QTemporaryDir dir;
    const QString direct_pdf = dir.filePath(QStringLiteral("direct.pdf"));
    Printer direct;
    direct.SelectPdfFile(direct_pdf);
    direct.SetResolution(600);
    quillory::PrintSheets(direct, job);

    constexpr int kRenderDpi = 100;
    // A sheet's labels are placed from the paper's corner on every printer alike.
    const double tolerance = kTolerancePt + 72.0 / kRenderDpi;
    constexpr double kPtPerMm = 72.0 / 25.4;
    for (int page = 1; page <= 2; ++page) {
      const QImage queued = RenderPage(written, kRenderDpi, page);
      const QImage own = RenderPage(direct_pdf, kRenderDpi, page);
      QVERIFY2(!queued.isNull() && !own.isNull(), "the queue's PDF lacks a page");
      QCOMPARE(queued.size(), own.size());
      const quillory::LabelRange range = quillory::LabelsOnSheet(job.sheet, 16, page - 1);
      for (std::int64_t k = range.first; k < range.last; ++k) {
        const quillory::SheetLabel label = quillory::SheetLabelAt(job.sheet, k);
        const quillory::LabelBoxMm b =
            quillory::LabelBoxAt(job.sheet, label.column_index, label.row_index);
        // Inside the outline: the text's ink.
        const QRectF inner =
            QRectF(b.x * kPtPerMm, b.y * kPtPerMm, b.width * kPtPerMm, b.height * kPtPerMm)
                .adjusted(1, 1, -1, -1);
        const QRectF want = InkBox(own, inner, kRenderDpi);
        const QRectF got = InkBox(queued, inner, kRenderDpi);
        QVERIFY2(!want.isEmpty() && !got.isEmpty(), "a label without ink");
        QVERIFY2(std::abs(got.left() - want.left()) <= tolerance &&
                     std::abs(got.top() - want.top()) <= tolerance,
                 qPrintable(QStringLiteral("label %1 on page %2: ink at %3,%4 pt, expected %5,%6")
                                .arg(k)
                                .arg(page)
                                .arg(got.x())
                                .arg(got.y())
                                .arg(want.x())
                                .arg(want.y())));
      }
    }
  }
};

QTEST_MAIN(PrintQueueCheck)
#include "print_queue_check.moc"
