// Run by cups_print_test.sh only, beside the private print queue it starts as the default
// printer (QUILLORY_TEST_PRINTER) with the folder its PDF backend writes into
// (QUILLORY_CUPS_OUTPUT): label jobs through a real print queue land where the layout says.
// Not a CTest test of its own, so that a run without the queue neither skips nor passes it.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include "LabelPdf.h"
#include "labels/LabelPrint.h"
#include "support/TestPrinters.h"
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

using namespace quillory::testing;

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
    // The queue names its files after the job's title, so each job would replace the last.
    for (const QString& name : out_dir.entryList({"*.pdf"}, QDir::Files)) out_dir.remove(name);

    Printer printer;
    printer.SelectSystemPrinter(QString());  // the default printer
    printer.SetResolution(dpi);
    const LabelSettings s = SingleAt(2, 3);
    quillory::PrintLabelPage(printer, LabelMode(mode), s, kLines, LabelFont(), Qt::black);

    // The queue converts and writes the job on its own time.
    QString written;
    QElapsedTimer timer;
    timer.start();
    qint64 last_size = -1;
    while (timer.elapsed() < 60000) {
      for (const QString& name : out_dir.entryList({"*.pdf"}, QDir::Files)) {
        written = out_dir.filePath(name);
      }
      if (!written.isEmpty()) {
        const qint64 size = QFileInfo(written).size();
        if (size > 0 && size == last_size) break;
        last_size = size;
      }
      QTest::qWait(500);
    }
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
};

QTEST_MAIN(PrintQueueCheck)
#include "print_queue_check.moc"
