// Sheets of labels for many entries, printed to real PDF files and read back with pdftotext and
// pdftoppm: every product's label borders where its published figures put them (within 0.3 mm at
// 300 dpi); every entry once, in sheet order, its first line the inset inside its label; sheets and
// page counts; the first label; copies; long lines cut at the inset; the test sheet and the printer
// offset; the refusals.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QtTest>
#include <cmath>

#include "PdfText.h"
#include "RecordingCanvas.h"
#include "labels/SheetEntries.h"
#include "labels/SheetPrint.h"
#include "labels/SheetProducts.h"
#include "support/Datasets.h"
#include "support/TestPrinters.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

using namespace quillory;
using quillory::testing::PdfText;
using quillory::testing::PdfWord;
using quillory::testing::RecordingCanvas;
using quillory::testing::TestEntry;

namespace {

constexpr double kTolerancePt = 72.0 * 0.5 / 25.4;  // half a millimetre

// n firms under A, each with a name of its own ("Acme007"), a street, no area, a town.
std::vector<TestEntry> Firms(int n) {
  std::vector<TestEntry> entries;
  for (int i = 1; i <= n; ++i) {
    const std::string id = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
    entries.push_back({"Acme" + id, "", "Street" + id, "", "Town" + id, "P" + id});
  }
  return entries;
}

SheetJob JobOf(const std::vector<TestEntry>& entries, const SheetSettings& sheet) {
  std::vector<EntryAddress> addresses;
  for (const TestEntry& e : entries)
    addresses.push_back({e.name1, e.name2, e.street, e.area, e.town, e.postcode});
  SheetJob job;
  job.sheet = sheet;
  job.entries = ListedEntries(SheetLabelTexts(addresses, nullptr));
  job.font = SheetFont(DefaultSheetFontChoice());
  return job;
}

// L7163 (the default sheet), lines from the top of each label.
SheetSettings Sheet(int first_column = 1, int first_row = 1, int copies = 1) {
  SheetSettings s;
  s.first_column = first_column;
  s.first_row = first_row;
  s.copies = copies;
  s.placement = TextPlacement::kTop;
  return s;
}

QString ErrorOf(const std::function<void()>& f) {
  return QString::fromUtf8(quillory::testing::ErrorOf(f).c_str());
}

// Prints the job to a PDF file at dpi and reads it back.
PdfText PrintToPdf(const SheetJob& job, const QString& pdf, int dpi, Printer& printer) {
  SelectSheetPdfFile(printer, pdf);
  printer.SetResolution(dpi);
  PrintSheets(printer, job);
  return quillory::testing::ReadPdfText(pdf);
}

constexpr double kPtPerMm = 72.0 / 25.4;

// Where line `line` of the label in column c, row r begins on paper, in points, worked out from
// the sheet's own figures: the label's corner (margin + index x pitch + offset) and the inset,
// then one measured text height a line.
QPointF Expected(Printer& printer, const SheetSettings& s, int c, int r, int line,
                 const QString& text) {
  const SheetGeometry& g = s.geometry;
  const double line_offset = double(line) * printer.TextHeight(text) / printer.DotsPerInch() * 72;
  return QPointF((g.left + c * g.pitch_x + s.offset_x + s.inset) * kPtPerMm,
                 (g.top + r * g.pitch_y + s.offset_y + s.inset) * kPtPerMm + line_offset);
}

QPointF Expected(Printer& printer, const SheetSettings& s, const SheetLabel& label, int line,
                 const QString& text) {
  return Expected(printer, s, label.column_index, label.row_index, line, text);
}

bool Near(const PdfWord& w, QPointF want) {
  return std::abs(w.x_min - want.x()) <= kTolerancePt &&
         std::abs(w.y_min - want.y()) <= kTolerancePt;
}

QString Describe(const PdfWord& w) {
  return QStringLiteral("'%1' on page %2 at %3,%4 pt")
      .arg(w.text)
      .arg(w.page + 1)
      .arg(w.x_min, 0, 'f', 2)
      .arg(w.y_min, 0, 'f', 2);
}

// The line nearest to `at_mm` within a millimetre, on a grey page rendered at dpi: along a row of
// pixels (horizontal, at y_mm) or a column (vertical, at x_mm), the centre of the darkest pixel's
// run, in mm; -1 when there is no line there.
double LineNear(const QImage& page, int dpi, bool horizontal, double at_mm, double across_mm) {
  const double px_per_mm = dpi / 25.4;
  const int fixed = int(across_mm * px_per_mm);
  const int from = int((at_mm - 1) * px_per_mm), to = int((at_mm + 1) * px_per_mm);
  int darkest = 256, first = -1, last = -1;
  for (int i = std::max(0, from); i <= to; ++i) {
    const int x = horizontal ? i : fixed, y = horizontal ? fixed : i;
    if (!page.rect().contains(x, y)) continue;
    const int grey = page.constScanLine(y)[x];
    if (grey < darkest)
      darkest = grey, first = last = i;
    else if (grey == darkest && last == i - 1)
      last = i;
  }
  if (darkest > 200) return -1;
  return ((first + last) / 2.0 + 0.5) / px_per_mm;
}

struct Edges {
  double left, right, top, bottom;  // mm, -1 where none was found
};

// The four borders of a label drawn at about box (mm), each measured at the middle of its edge.
Edges MeasuredEdges(const QImage& page, int dpi, const LabelBoxMm& box) {
  const double mid_x = box.x + box.width / 2, mid_y = box.y + box.height / 2;
  return {LineNear(page, dpi, true, box.x, mid_y),
          LineNear(page, dpi, true, box.x + box.width, mid_y),
          LineNear(page, dpi, false, box.y, mid_x),
          LineNear(page, dpi, false, box.y + box.height, mid_x)};
}

}  // namespace

class LabelSheetsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    quillory::testing::ChooseTestPrinters();
    InitToolkit();
  }

  // Every product of the list: its label borders on a PDF at 300 dpi where its published figures
  // put them, and each label's first line the inset inside it. The expectations are the table's
  // own figures: margin + index x pitch, and that plus the label's size.
  void everyProductsBordersWhereItsFiguresPutThem() {
    constexpr int kDpi = 300;
    constexpr double kBorderToleranceMm = 0.3;
    QTemporaryDir dir;
    int checked = 0;
    for (const SheetProduct& p : SheetProducts()) {
      const SheetGeometry& g = p.geometry;
      SheetSettings sheet = Sheet();
      sheet.geometry = g;
      sheet.outlines = true;
      sheet.inset = 1;  // the smallest labels (12.7 mm high) keep a line
      Printer printer;
      const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(p.code)));
      const int across = g.across;
      const PdfText pdf = PrintToPdf(JobOf(Firms(across), sheet), file, kDpi, printer);
      QVERIFY2(pdf.ok && pdf.pages == 1, p.code);
      const QImage page = quillory::testing::RenderPdfPage(file, 1, kDpi);
      QVERIFY(!page.isNull());
      const PaperSizeMm paper = PaperSizeOf(g.paper);
      QVERIFY2(std::abs(page.width() - paper.width / 25.4 * kDpi) <= 1, p.code);
      for (int c = 0; c < g.across; ++c) {
        for (int r = 0; r < g.down; ++r) {
          const double left = g.left + c * g.pitch_x, top = g.top + r * g.pitch_y;
          const LabelBoxMm want{left, top, g.label_width, g.label_height};
          const Edges got = MeasuredEdges(page, kDpi, want);
          const double wants[] = {want.x, want.x + want.width, want.y, want.y + want.height};
          const double gots[] = {got.left, got.right, got.top, got.bottom};
          for (int e = 0; e < 4; ++e) {
            // A border on the paper's own edge is drawn half off the paper: not measurable.
            const double edge = e < 2 ? paper.width : paper.height;
            if (std::abs(wants[e] - edge) < 0.1) continue;
            QVERIFY2(gots[e] >= 0 && std::abs(gots[e] - wants[e]) <= kBorderToleranceMm,
                     qPrintable(QStringLiteral("%1 column %2 row %3 edge %4 at %5 mm, expected %6")
                                    .arg(QLatin1String(p.code))
                                    .arg(c + 1)
                                    .arg(r + 1)
                                    .arg(e)
                                    .arg(gots[e], 0, 'f', 2)
                                    .arg(wants[e], 0, 'f', 2)));
          }
        }
      }
      // The first row's labels, one entry each, column by column from the first label: entry i
      // in column 0 row i for i < down.
      for (int k = 0; k < across; ++k) {
        const QString name = QStringLiteral("Acme%1").arg(k + 1, 3, 10, QLatin1Char('0'));
        const std::vector<PdfWord> found = pdf.Find(name);
        QVERIFY2(found.size() == 1, qPrintable(name + QLatin1String(" on ") + p.code));
        const int c = k / g.down, r = k % g.down;
        const QPointF want((g.left + c * g.pitch_x + 1) * kPtPerMm,
                           (g.top + r * g.pitch_y + 1) * kPtPerMm);
        QVERIFY2(Near(found[0], want),
                 qPrintable(Describe(found[0]) + QStringLiteral(" on %1, expected %2,%3")
                                                     .arg(QLatin1String(p.code))
                                                     .arg(want.x(), 0, 'f', 2)
                                                     .arg(want.y(), 0, 'f', 2)));
      }
      ++checked;
    }
    QCOMPARE(checked, int(SheetProducts().size()));
  }

  void everyEntryOnceInSheetOrderWhereTheLayoutSays_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("first_column");
    QTest::addColumn<int>("first_row");
    QTest::newRow("300 dpi from the first label") << 300 << 1 << 1;
    QTest::newRow("600 dpi from the first label") << 600 << 1 << 1;
    QTest::newRow("300 dpi from column 2, row 3") << 300 << 2 << 3;
    QTest::newRow("600 dpi from column 2, row 3") << 600 << 2 << 3;
  }
  void everyEntryOnceInSheetOrderWhereTheLayoutSays() {
    QFETCH(int, dpi);
    QFETCH(int, first_column);
    QFETCH(int, first_row);
    // The entries under a letter, read from a real table as the window reads them, as it prints.
    const std::string folder = quillory::testing::MakeTempFolder();
    std::vector<TestEntry> entries = Firms(20);
    entries.insert(entries.begin() + 5, TestEntry{"Brown", "Bob", "Elsewhere", "", "Bath", "B1"});
    quillory::testing::WriteTestTable(folder, entries);
    quillory::testing::ProgramDatasets program(folder,
                                               "select * from Vesk where Name1 like \"A%\"");
    SheetJob job;
    job.sheet = Sheet(first_column, first_row);
    job.entries = DatasetEntries(program.query);
    job.font = SheetFont(DefaultSheetFontChoice());
    QCOMPARE(job.EntryCount(), qint64(20));

    QTemporaryDir dir;
    Printer printer;
    const PdfText pdf = PrintToPdf(job, dir.filePath(QStringLiteral("sheets.pdf")), dpi, printer);
    QVERIFY(pdf.ok);
    QCOMPARE(qint64(pdf.pages), SheetCount(job.sheet, 20));
    QVERIFY(pdf.Find(QStringLiteral("Brown")).empty());
    for (int k = 0; k < 20; ++k) {
      const SheetLabel label = SheetLabelAt(job.sheet, k);
      const QStringList lines = job.entries->Lines(k);
      QCOMPARE(lines.size(), 4);  // the empty area leaves no line
      for (int line = 0; line < lines.size(); ++line) {
        const std::vector<PdfWord> found = pdf.Find(lines[line]);
        QVERIFY2(found.size() == 1,
                 qPrintable(QStringLiteral("%1 times '%2'").arg(found.size()).arg(lines[line])));
        const QPointF want = Expected(printer, job.sheet, label, line, lines[line]);
        QVERIFY2(found[0].page == label.sheet && Near(found[0], want),
                 qPrintable(Describe(found[0]) + QStringLiteral(", expected page %1 at %2,%3")
                                                     .arg(label.sheet + 1)
                                                     .arg(want.x(), 0, 'f', 2)
                                                     .arg(want.y(), 0, 'f', 2)));
      }
    }
  }

  // Centred lines: the block of lines in the middle of the label, the same inset from the sides.
  void centredLinesStandInTheMiddleOfTheLabel() {
    SheetSettings sheet = Sheet();
    sheet.placement = TextPlacement::kCentred;
    QTemporaryDir dir;
    Printer printer;
    const PdfText pdf =
        PrintToPdf(JobOf(Firms(1), sheet), dir.filePath(QStringLiteral("c.pdf")), 600, printer);
    QVERIFY(pdf.ok);
    const std::vector<PdfWord> first = pdf.Find(QStringLiteral("Acme001"));
    const std::vector<PdfWord> last = pdf.Find(QStringLiteral("P001"));
    QCOMPARE(int(first.size()), 1);
    QCOMPARE(int(last.size()), 1);
    const double h = printer.TextHeight(QStringLiteral("P001")) * 72.0 / printer.DotsPerInch();
    const double block_top = first[0].y_min, block_bottom = last[0].y_min + h;
    const double label_middle = (15.15 + 38.1 / 2) * kPtPerMm;
    QVERIFY2(std::abs((block_top + block_bottom) / 2 - label_middle) <= kTolerancePt,
             qPrintable(QStringLiteral("block %1 to %2 pt, label middle %3")
                            .arg(block_top)
                            .arg(block_bottom)
                            .arg(label_middle)));
    QVERIFY(std::abs(first[0].x_min - (4.65 + 2) * kPtPerMm) <= kTolerancePt);
  }

  void pageCountsOnATwoBySevenSheet_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("pages");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("14") << 14 << 1;
    QTest::newRow("15") << 15 << 2;
    QTest::newRow("100") << 100 << 8;
  }
  void pageCountsOnATwoBySevenSheet() {
    QFETCH(int, entries);
    QFETCH(int, pages);
    QTemporaryDir dir;
    Printer printer;
    const PdfText pdf = PrintToPdf(JobOf(Firms(entries), Sheet()),
                                   dir.filePath(QStringLiteral("n.pdf")), 300, printer);
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.pages, pages);
    // The last label is the last entry, at its place on the last page.
    const SheetLabel last = SheetLabelAt(Sheet(), entries - 1);
    const QString name = QStringLiteral("Acme%1").arg(entries, 3, 10, QLatin1Char('0'));
    const std::vector<PdfWord> found = pdf.Find(name);
    QCOMPARE(int(found.size()), 1);
    QCOMPARE(found[0].page, pages - 1);
    QVERIFY(Near(found[0], Expected(printer, Sheet(), last, 0, name)));
  }

  void copiesStandSideBySideInSheetOrder() {
    QTemporaryDir dir;
    Printer printer;
    const SheetSettings sheet = Sheet(1, 6, 3);  // 2 entries x 3 copies from column 1, row 6
    const PdfText pdf =
        PrintToPdf(JobOf(Firms(2), sheet), dir.filePath(QStringLiteral("c.pdf")), 600, printer);
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.pages, 1);
    const QPoint want[2][3] = {{{0, 5}, {0, 6}, {1, 0}}, {{1, 1}, {1, 2}, {1, 3}}};
    for (int e = 0; e < 2; ++e) {
      const QString name = QStringLiteral("Acme00%1").arg(e + 1);
      const std::vector<PdfWord> found = pdf.Find(name);
      QCOMPARE(int(found.size()), 3);
      for (const QPoint& label : want[e]) {
        bool seen = false;
        for (const PdfWord& w : found)
          seen = seen || Near(w, Expected(printer, sheet, label.x(), label.y(), 0, name));
        QVERIFY2(seen,
                 qPrintable(QStringLiteral("%1 at %2,%3").arg(name).arg(label.x()).arg(label.y())));
      }
    }
  }

  // A firm leaves no blank before its name; a person's Christian names come first; an empty field
  // leaves no empty line, so the town moves up.
  void companyNamesAndEmptyFieldsLeaveNoGaps() {
    QTemporaryDir dir;
    Printer printer;
    const std::vector<TestEntry> entries = {{"Zenith", "", "Quay", "", "Zurich", ""},
                                            {"Young", "Yves", "", "Yard", "", "Y9"}};
    const PdfText pdf =
        PrintToPdf(JobOf(entries, Sheet()), dir.filePath(QStringLiteral("e.pdf")), 300, printer);
    QVERIFY(pdf.ok);
    struct Want {
      const char* word;
      int label, line;
    } wants[] = {{"Zenith", 0, 0}, {"Quay", 0, 1}, {"Zurich", 0, 2},
                 {"Yves", 1, 0},   {"Yard", 1, 1}, {"Y9", 1, 2}};
    for (const Want& w : wants) {
      const std::vector<PdfWord> found = pdf.Find(QString::fromLatin1(w.word));
      QCOMPARE(int(found.size()), 1);
      const QPointF at = Expected(printer, Sheet(), SheetLabelAt(Sheet(), w.label), w.line,
                                  QString::fromLatin1(w.word));
      QVERIFY2(Near(found[0], at), qPrintable(Describe(found[0])));
    }
    QCOMPARE(pdf.words.size(), size_t(7));  // "Yves Young" is two words
  }

  // A line wider than the label stops at the inset inside its right edge; the label beside it
  // stays clean.
  void longLinesAreCutAtTheInset_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("300 dpi") << 300;
    QTest::newRow("600 dpi") << 600;
  }
  void longLinesAreCutAtTheInset() {
    QFETCH(int, dpi);
    SheetSettings sheet = Sheet(1, 7);  // the long label in column 1, the next in column 2
    sheet.geometry.label_width = sheet.geometry.pitch_x = 60;
    const std::string long_street =
        "Longstreetnamewithoutanybreak Avenue of the Many Long Words Going On";
    const std::vector<TestEntry> entries = {{"Long", "", long_street, "", "Lx", ""},
                                            {"Next", "", "Nx", "", "", ""}};
    QTemporaryDir dir;
    Printer printer;
    const PdfText pdf =
        PrintToPdf(JobOf(entries, sheet), dir.filePath(QStringLiteral("l.pdf")), dpi, printer);
    QVERIFY(pdf.ok);
    const double text_right = (4.65 + 60 - 2) * kPtPerMm;
    const double next_label = (4.65 + 60) * kPtPerMm;
    QString printed;
    for (const PdfWord& w : pdf.words) {
      if (w.x_min < next_label && w.text != QLatin1String("Long") &&
          w.text != QLatin1String("Lx") && w.text != QLatin1String("Next") &&
          w.text != QLatin1String("Nx")) {
        printed += (printed.isEmpty() ? "" : " ") + w.text;
      }
      if (w.x_min < next_label) {
        QVERIFY2(w.x_max <= text_right + kTolerancePt, qPrintable(Describe(w)));
      }
    }
    // Whole characters up to the inset: a start of the street, most of the label's width long.
    QVERIFY2(!printed.isEmpty() && QString::fromStdString(long_street).startsWith(printed) &&
                 printed.size() < int(long_street.size()),
             qPrintable(printed));
    const std::vector<PdfWord> next = pdf.Find(QStringLiteral("Next"));
    QCOMPARE(int(next.size()), 1);
    QVERIFY(Near(next[0], Expected(printer, sheet, 1, 0, 0, QStringLiteral("Next"))));
  }

  // The test sheet frames every label and names its column and row inside it; the printer offset
  // moves all of it, outlines and text, by exactly the offset.
  void testSheetAndPrinterOffsetMoveEverythingByTheOffset() {
    constexpr int kDpi = 300;
    QTemporaryDir dir;
    SheetSettings sheet = Sheet();
    sheet.geometry = FindSheetProduct("5160")->geometry;
    std::vector<Edges> edges[2];
    std::vector<PdfWord> words[2];
    const double dx = 1.5, dy = -2.25;
    for (int moved = 0; moved < 2; ++moved) {
      sheet.offset_x = moved ? dx : 0;
      sheet.offset_y = moved ? dy : 0;
      SheetJob job;
      job.sheet = sheet;
      job.font = SheetFont(DefaultSheetFontChoice());
      job.test_sheet = true;
      Printer printer;
      const QString file = dir.filePath(QStringLiteral("test%1.pdf").arg(moved));
      const PdfText pdf = PrintToPdf(job, file, kDpi, printer);
      QCOMPARE(pdf.pages, 1);
      words[moved] = pdf.Find(QStringLiteral("Column"));
      QCOMPARE(int(words[moved].size()), 30);
      const QImage page = quillory::testing::RenderPdfPage(file, 1, kDpi);
      for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 10; ++r) {
          const LabelBoxMm box = LabelBoxAt(sheet, c, r);
          edges[moved].push_back(MeasuredEdges(page, kDpi, box));
          // Each label's own caption, at the inset inside it.
          const QPointF want = Expected(printer, sheet, c, r, 0, QStringLiteral("Column"));
          bool seen = false;
          for (const PdfWord& w : words[moved]) seen = seen || Near(w, want);
          QVERIFY2(
              seen,
              qPrintable(QStringLiteral("no caption in column %1 row %2").arg(c + 1).arg(r + 1)));
        }
      }
    }
    for (size_t i = 0; i < edges[0].size(); ++i) {
      const Edges& a = edges[0][i];
      const Edges& b = edges[1][i];
      for (double d : {b.left - a.left - dx, b.right - a.right - dx, b.top - a.top - dy,
                       b.bottom - a.bottom - dy}) {
        QVERIFY2(std::abs(d) <= 25.4 / kDpi + 1e-9,
                 qPrintable(QStringLiteral("label %1 off by %2 mm").arg(i).arg(d)));
      }
    }
    std::sort(words[0].begin(), words[0].end(), [](auto& l, auto& r) {
      return std::tie(l.x_min, l.y_min) < std::tie(r.x_min, r.y_min);
    });
    std::sort(words[1].begin(), words[1].end(), [](auto& l, auto& r) {
      return std::tie(l.x_min, l.y_min) < std::tie(r.x_min, r.y_min);
    });
    for (size_t i = 0; i < words[0].size(); ++i) {
      QVERIFY(std::abs(words[1][i].x_min - words[0][i].x_min - dx * kPtPerMm) <=
              72.0 / kDpi + 0.01);
      QVERIFY(std::abs(words[1][i].y_min - words[0][i].y_min - dy * kPtPerMm) <=
              72.0 / kDpi + 0.01);
    }
  }

  // Drawing, call by call: one job, a new page between sheets, a clip on every label's text area.
  void oneJobWithANewPageBetweenSheets() {
    RecordingCanvas canvas(254, 100, 20);  // 10 dots a millimetre
    Printer printer;
    printer.SetCanvas(&canvas);
    SheetSettings sheet = Sheet();
    SheetGeometry& g = sheet.geometry;
    g.across = 1;
    g.down = 2;
    g.left = 10;
    g.top = 20;
    g.label_width = 24;   // 240 dots, 200 inside the inset of 2 mm: ten characters of 20
    g.label_height = 24;  // 200 dots inside: two lines of 100
    g.pitch_y = 30;
    DrawSheets(printer,
               JobOf({{"ABCDEFGHIJKLMN", "", "S1", "", "T1", ""}, {"B", "", "S2"}, {"C", "", "S3"}},
                     sheet));
    QCOMPARE(canvas.calls.front().op, QStringLiteral("font"));
    QCOMPARE(canvas.calls[1].op, QStringLiteral("begin"));
    QCOMPARE(canvas.calls[1].text, QStringLiteral("Address Labels"));
    QCOMPARE(canvas.calls.back().op, QStringLiteral("end"));
    QCOMPARE(canvas.Ops().count('n'), 1);  // three labels, two a sheet
    QStringList texts;
    for (const auto& c : canvas.Texts())
      texts << QStringLiteral("%1@%2,%3").arg(c.text).arg(c.x).arg(c.y);
    // The long name cut to the ten characters that fit, the third line below the inset not drawn.
    QCOMPARE(texts, (QStringList{"ABCDEFGHIJ@120,220", "S1@120,320", "B@120,520", "S2@120,620",
                                 "C@120,220", "S3@120,320"}));
    int clips = 0;
    for (const auto& c : canvas.calls) {
      if (c.op == QLatin1String("clip") && c.width > 0) {
        ++clips;
        QCOMPARE(c.width, 200);
        QCOMPARE(c.height, 200);
      }
    }
    QCOMPARE(clips, 3);
  }

  void refusalsPrintNothing() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("never.pdf"));
    struct Case {
      const char* name;
      SheetJob job;
      QString want;
    };
    SheetSettings wide = Sheet();
    wide.geometry.across = 3;
    SheetSettings moved = Sheet();
    moved.offset_y = 16.05;
    std::vector<Case> cases = {
        {"first label outside", JobOf(Firms(3), Sheet(3, 1)),
         "The first label, column 3 and row 1, lies outside the sheet of 2 across and 7 down."},
        {"no entries", JobOf({}, Sheet()), "There are no entries to print labels for."},
        {"too wide for A4", JobOf(Firms(3), wide),
         "The labels do not fit on the paper (210.0 x 297.0 mm): column 3 of 3 ends 96.9 mm "
         "beyond its right edge."},
        {"moved off the paper", JobOf(Firms(3), moved),
         "The labels do not fit on the paper (210.0 x 297.0 mm): row 7 of 7 ends 0.9 mm beyond "
         "its bottom edge."},
    };
    for (const Case& c : cases) {
      Printer printer;
      SelectSheetPdfFile(printer, pdf);
      printer.SetResolution(300);
      QCOMPARE(ErrorOf([&] { PrintSheets(printer, c.job); }), c.want);
      QVERIFY2(!QFileInfo::exists(pdf), c.name);
      QVERIFY(!printer.Printing());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    Printer printer;
    QCOMPARE(ErrorOf([&] { SelectSheetPrinter(printer, QStringLiteral("NoSuchQueue42")); }),
             QStringLiteral("There is no printer named 'NoSuchQueue42' on this computer. Choose "
                            "another printer."));
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.pdf"));
    QCOMPARE(ErrorOf([&] { SelectSheetPdfFile(printer, missing); }),
             QStringLiteral("The PDF file %1 cannot be written: the folder %2 does not exist.")
                 .arg(missing, dir.filePath(QStringLiteral("no/such/folder"))));
    QCOMPARE(ErrorOf([&] { SelectSheetPdfFile(printer, dir.path()); }),
             QStringLiteral("The PDF file %1 cannot be written: it is a folder.").arg(dir.path()));
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(dir.filePath(QStringLiteral("ro"))).isWritable()) {
      qInfo("running as root: a read-only folder stays writable, not checked");
    } else {
      QVERIFY(ErrorOf([&] {
                SelectSheetPdfFile(printer, dir.filePath(QStringLiteral("ro/x.pdf")));
              }).endsWith(QStringLiteral("the folder is read-only.")));
    }
  }

  // A missing family (the design's font is on no Linux system) prints in an installed sans serif,
  // and the note says which.
  void aMissingFontFallsBackToAnInstalledSansSerif() {
    const QString fallback = FallbackSansFamily();
    QVERIFY(QFontDatabase::families().contains(fallback));
    LabelFontChoice design;  // MS Sans Serif, 10, bold
    QCOMPARE(SheetFont(design).family(), fallback);
    QVERIFY(SheetFont(design).bold());
    QCOMPARE(
        SheetFontNote(QStringLiteral("MS Sans Serif")),
        QStringLiteral("MS Sans Serif is not installed: the labels print in %1.").arg(fallback));
    QCOMPARE(SheetFontNote(fallback), QString());
    QCOMPARE(QString::fromStdString(DefaultSheetFontChoice().family), fallback);
  }
};

QTEST_MAIN(LabelSheetsTest)
#include "tst_label_sheets.moc"
