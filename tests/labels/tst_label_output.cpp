// Real label output: PDF files written by the printer object itself, and (when the CUPS script
// runs this with QUILLORY_CUPS_OUTPUT set) a job through a real print queue that writes a PDF.
// Every label's first line must land where the layout puts it on paper, within half a millimetre,
// whatever the resolution.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <cmath>

#include "labels/LabelPrint.h"
#include "support/TestPrinters.h"
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

using quillory::LabelCorner;
using quillory::LabelMode;
using quillory::LabelSettings;
using quillory::Printer;

namespace {

constexpr double kTolerancePt = 72.0 * 0.5 / 25.4;  // half a millimetre

const QStringList kLines = {"Quillory Smith", "Second Street", "", "Townsend", "Postal 9XY"};

struct Word {
  QString text;
  double x_min, y_min, x_max, y_max;
};

std::vector<Word> PdfWords(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression re(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  std::vector<Word> words;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble()});
  }
  return words;
}

QFont LabelFont() {
  QFont font = quillory::DesignFont(10);
  font.setBold(true);
  return font;
}

// Where the top-left corner of line `line` of the label at `corner` lies on paper, in points: the
// corner in 1/300 inch from the printable area's corner, then one measured text height per line.
QPointF Expected(Printer& printer, LabelCorner corner, int line) {
  const double line_offset =
      double(line) * printer.TextHeight(kLines[line]) / printer.DotsPerInch();
  return printer.PrintableOrigin() +
         QPointF(corner.x / 300.0, corner.y / 300.0 + line_offset) * 72.0;
}

// The labels the mode prints, in drawing order.
std::vector<LabelCorner> Corners(LabelMode mode, const LabelSettings& s) {
  if (mode == LabelMode::kSingleLabel) return {quillory::SingleLabelCorner(s)};
  return quillory::FullPageCorners(s);
}

// Checks that the PDF holds, for each label, the first word of every non-empty line at the place
// the layout gives, and nothing else of those words. Returns the first lines' positions found.
std::vector<QPointF> CheckPdf(const QString& pdf, Printer& printer, LabelMode mode,
                              const LabelSettings& s, bool* ok) {
  *ok = false;
  const std::vector<Word> words = PdfWords(pdf);
  std::vector<QPointF> firsts;
  if (words.empty()) {
    qWarning("no words in %s", qPrintable(pdf));
    return firsts;
  }
  const std::vector<LabelCorner> corners = Corners(mode, s);
  for (int line = 0; line < kLines.size(); ++line) {
    if (kLines[line].isEmpty()) continue;
    const QString first = kLines[line].section(' ', 0, 0);
    int count = 0;
    for (const Word& w : words) count += (w.text == first);
    if (count != int(corners.size())) {
      qWarning("%d words '%s', expected %d", count, qPrintable(first), int(corners.size()));
      return firsts;
    }
    for (const LabelCorner& corner : corners) {
      const QPointF want = Expected(printer, corner, line);
      const Word* best = nullptr;
      double best_d = 1e9;
      for (const Word& w : words) {
        if (w.text != first) continue;
        const double d = std::hypot(w.x_min - want.x(), w.y_min - want.y());
        if (d < best_d) best_d = d, best = &w;
      }
      if (std::abs(best->x_min - want.x()) > kTolerancePt ||
          std::abs(best->y_min - want.y()) > kTolerancePt) {
        qWarning("'%s' of label (%d,%d) line %d at %.2f,%.2f pt, expected %.2f,%.2f",
                 qPrintable(first), corner.x, corner.y, line, best->x_min, best->y_min, want.x(),
                 want.y());
        return firsts;
      }
      if (qEnvironmentVariableIsSet("QUILLORY_SHOW_POSITIONS")) {
        qInfo("'%s' at %.2f,%.2f pt, layout %.2f,%.2f", qPrintable(first), best->x_min, best->y_min,
              want.x(), want.y());
      }
      if (line == 0) firsts.push_back(QPointF(best->x_min, best->y_min));
    }
  }
  *ok = true;
  return firsts;
}

// The page rendered in grey at the given resolution.
QImage RenderPage(const QString& pdf, int dpi) {
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("page"));
  QProcess p;
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The bounding box of the ink inside a region of the page, both in points; empty when none.
QRectF InkBox(const QImage& page, const QRectF& region, int dpi) {
  const double px = dpi / 72.0;
  const QRect r = QRectF(region.topLeft() * px, region.size() * px).toAlignedRect() & page.rect();
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uchar* line = page.constScanLine(y);
    for (int x = r.left(); x <= r.right(); ++x) {
      if (line[x] >= 128) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRectF(QPointF(left, top) / px, QPointF(right + 1, bottom + 1) / px);
}

LabelSettings SingleAt(int column, int row) {
  LabelSettings s;
  s.column = column;
  s.row = row;
  return s;
}

}  // namespace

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

  // Driven by cups_print_test.sh, which starts a CUPS server with a PDF-writing queue set as the
  // default printer and names the folder the queue writes into.
  void printQueueWritesTheJobWhereTheLayoutSays_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("mode");
    QTest::newRow("full page at 300 dpi") << 300 << int(LabelMode::kFullPage);
    QTest::newRow("full page at 600 dpi") << 600 << int(LabelMode::kFullPage);
    QTest::newRow("single label at 600 dpi") << 600 << int(LabelMode::kSingleLabel);
  }
  void printQueueWritesTheJobWhereTheLayoutSays() {
    const QString out = qEnvironmentVariable("QUILLORY_CUPS_OUTPUT");
    if (out.isEmpty()) QSKIP("needs the CUPS server that cups_print_test.sh starts");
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

QTEST_MAIN(LabelOutputTest)
#include "tst_label_output.moc"
