// Real label output: PDF files written by the printer object itself. Every label's first line
// must land where the layout puts it on paper, within half a millimetre, whatever the resolution.
// (A job through a real print queue: print_queue_check.cpp, run by cups_print_test.sh.)
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "LabelPdf.h"
#include "labels/LabelPrint.h"
#include "support/TestPrinters.h"
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

using namespace quillory::testing;

class LabelOutputTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    quillory::testing::ChooseTestPrinters();
    quillory::InitToolkit();
  }

  // One label's place worked out by hand from the layout rules, not by the layout code: the
  // default settings, column 2, row 3.
  //   column pitch 4 x 300 + 2 = 1202, row pitch 4 x 100 + 40 + 0 = 440 layout units;
  //   corner (1 x 1202, 2 x 440) = (1202, 880) units = (288.48, 211.20) pt (x 72 / 300).
  //   The PDF printer's printable area begins 10 pt in from the paper's corner, in whole dots:
  //   at 300 dpi 41.67 dots round to 42 = 10.08 pt, at 600 dpi 83.33 round to 83 = 9.96 pt.
  // So the first line's first word begins at (298.56, 221.28) pt at 300 dpi and at
  // (298.44, 221.16) pt at 600 dpi.
  void pdfFileLandsOneLabelWhereTheHandWorkedLayoutSays_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("300 dpi") << 300 << 298.56 << 221.28;
    QTest::newRow("600 dpi") << 600 << 298.44 << 221.16;
  }
  void pdfFileLandsOneLabelWhereTheHandWorkedLayoutSays() {
    QFETCH(int, dpi);
    QFETCH(double, x);
    QFETCH(double, y);
    const LabelSettings s = SingleAt(2, 3);
    QCOMPARE(quillory::SingleLabelCorner(s), (LabelCorner{1202, 880}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    Printer printer;
    printer.SelectPdfFile(pdf);
    printer.SetResolution(dpi);
    quillory::PrintLabelPage(printer, LabelMode::kSingleLabel, s, kLines, LabelFont(), Qt::black);
    const std::vector<Word> words = PdfWords(pdf);
    const auto first = std::find_if(words.begin(), words.end(), [](const Word& w) {
      return w.text == QLatin1String("Quillory");
    });
    QVERIFY2(first != words.end(), "no first line in the PDF");
    // pdftotext gives two decimals; the top of a word is the font's ascent above its baseline,
    // which the PDF's font and the printer's metrics may round a little differently.
    QVERIFY2(
        std::abs(first->x_min - x) <= 0.02 && std::abs(first->y_min - y) <= 0.1,
        qPrintable(QStringLiteral("first word at %1,%2 pt").arg(first->x_min).arg(first->y_min)));
  }

  void pdfFileLandsLabelsWhereTheLayoutSaysAtAnyResolution_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("full page") << int(LabelMode::kFullPage) << 1 << 1;
    QTest::newRow("single label column 2 row 3") << int(LabelMode::kSingleLabel) << 2 << 3;
    QTest::newRow("single label column 1 row 1") << int(LabelMode::kSingleLabel) << 1 << 1;
  }
  void pdfFileLandsLabelsWhereTheLayoutSaysAtAnyResolution() {
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(int, row);
    QTemporaryDir dir;
    const LabelSettings s = SingleAt(column, row);
    std::vector<QPointF> at[2];
    const int resolutions[2] = {300, 600};
    for (int r = 0; r < 2; ++r) {
      const QString pdf = dir.filePath(QStringLiteral("labels-%1.pdf").arg(resolutions[r]));
      Printer printer;
      printer.SelectPdfFile(pdf);
      printer.SetResolution(resolutions[r]);
      quillory::PrintLabelPage(printer, LabelMode(mode), s, kLines, LabelFont(), Qt::black);
      QCOMPARE(printer.DotsPerInch(), resolutions[r]);
      bool ok = false;
      at[r] = CheckPdf(pdf, printer, LabelMode(mode), s, &ok);
      QVERIFY2(ok, qPrintable(QStringLiteral("at %1 dpi").arg(resolutions[r])));
      // For the documentation: QUILLORY_LABEL_SHEET names where to keep a printed full sheet.
      const QString keep = qEnvironmentVariable("QUILLORY_LABEL_SHEET");
      if (!keep.isEmpty() && LabelMode(mode) == LabelMode::kFullPage && r == 0) {
        QFile::remove(keep);
        QFile::copy(pdf, keep);
      }
    }
    // The same place on paper at both resolutions.
    QCOMPARE(at[0].size(), at[1].size());
    for (size_t i = 0; i < at[0].size(); ++i) {
      QVERIFY(std::abs(at[0][i].x() - at[1][i].x()) <= kTolerancePt);
      QVERIFY(std::abs(at[0][i].y() - at[1][i].y()) <= kTolerancePt);
    }
  }
};

QTEST_MAIN(LabelOutputTest)
#include "tst_label_output.moc"
