// Sheets of labels for many entries, printed to real PDF files and read back with pdftotext: every
// entry once, in sheet order, where the layout puts it on paper within half a millimetre at 300
// and 600 dpi; sheets and page counts; the first label; copies; outlines; long lines cut at the
// label's edge; the refusals. With QUILLORY_CUPS_OUTPUT set (cups_print_test.sh), one job through
// a real print queue.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>
#include <cmath>

#include "PdfText.h"
#include "RecordingCanvas.h"
#include "labels/SheetEntries.h"
#include "labels/SheetPrint.h"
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
  job.labels = SheetLabelTexts(addresses, nullptr);
  job.font = SheetFont(LabelFontChoice{});
  return job;
}

SheetSettings Sheet(int first_column = 1, int first_row = 1, int copies = 1) {
  SheetSettings s;
  s.first_column = first_column;
  s.first_row = first_row;
  s.copies = copies;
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

// The top-left corner on paper, in points, of line `line` of a label at `corner`.
QPointF Expected(Printer& printer, LabelCorner corner, int line, const QString& text) {
  const double line_offset = double(line) * printer.TextHeight(text) / printer.DotsPerInch();
  return printer.PrintableOrigin() +
         QPointF(corner.x / 300.0, corner.y / 300.0 + line_offset) * 72.0;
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

// True when the grey image has ink within `radius` pixels of the point (points on paper).
bool InkNear(const QImage& page, QPointF at_pt, int dpi, int radius = 2) {
  const QPoint px = (at_pt * dpi / 72.0).toPoint();
  for (int y = px.y() - radius; y <= px.y() + radius; ++y) {
    for (int x = px.x() - radius; x <= px.x() + radius; ++x) {
      if (page.rect().contains(x, y) && page.constScanLine(y)[x] < 160) return true;
    }
  }
  return false;
}

}  // namespace

class LabelSheetsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    quillory::testing::ChooseTestPrinters();
    InitToolkit();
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
    // The entries under a letter, read from a real table as the dialog reads them.
    const std::string folder = quillory::testing::MakeTempFolder();
    std::vector<TestEntry> entries = Firms(20);
    entries.insert(entries.begin() + 5, TestEntry{"Brown", "Bob", "Elsewhere", "", "Bath", "B1"});
    quillory::testing::WriteTestTable(folder, entries);
    quillory::testing::ProgramDatasets program(folder,
                                               "select * from Vesk where Name1 like \"A%\"");
    SheetJob job;
    job.sheet = Sheet(first_column, first_row);
    job.labels = SheetLabelTexts(ReadSheetEntries(program.query), &program.query);
    job.font = SheetFont(LabelFontChoice{});
    QCOMPARE(int(job.labels.size()), 20);

    QTemporaryDir dir;
    Printer printer;
    const PdfText pdf = PrintToPdf(job, dir.filePath(QStringLiteral("sheets.pdf")), dpi, printer);
    QVERIFY(pdf.ok);
    QCOMPARE(qint64(pdf.pages), SheetCount(job.sheet, 20));
    QVERIFY(pdf.Find(QStringLiteral("Brown")).empty());
    for (int k = 0; k < 20; ++k) {
      const SheetLabel label = SheetLabelAt(job.sheet, k);
      const QStringList& lines = job.labels[size_t(k)];
      QCOMPARE(lines.size(), 4);  // the empty area leaves no line
      for (int line = 0; line < lines.size(); ++line) {
        const std::vector<PdfWord> found = pdf.Find(lines[line]);
        QVERIFY2(found.size() == 1,
                 qPrintable(QStringLiteral("%1 times '%2'").arg(found.size()).arg(lines[line])));
        const QPointF want = Expected(printer, label.corner, line, lines[line]);
        QVERIFY2(found[0].page == label.sheet && Near(found[0], want),
                 qPrintable(Describe(found[0]) + QStringLiteral(", expected page %1 at %2,%3")
                                                     .arg(label.sheet + 1)
                                                     .arg(want.x(), 0, 'f', 2)
                                                     .arg(want.y(), 0, 'f', 2)));
      }
    }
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
    QVERIFY(Near(found[0], Expected(printer, last.corner, 0, name)));
  }

  void copiesStandSideBySideInSheetOrder() {
    QTemporaryDir dir;
    Printer printer;
    const SheetSettings sheet = Sheet(1, 6, 3);  // 2 entries x 3 copies from column 1, row 6
    const PdfText pdf =
        PrintToPdf(JobOf(Firms(2), sheet), dir.filePath(QStringLiteral("c.pdf")), 600, printer);
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.pages, 1);
    const LabelCorner want[2][3] = {{{0, 2200}, {0, 2640}, {1202, 0}},
                                    {{1202, 440}, {1202, 880}, {1202, 1320}}};
    for (int e = 0; e < 2; ++e) {
      const QString name = QStringLiteral("Acme00%1").arg(e + 1);
      const std::vector<PdfWord> found = pdf.Find(name);
      QCOMPARE(int(found.size()), 3);
      for (const LabelCorner& corner : want[e]) {
        bool seen = false;
        for (const PdfWord& w : found) seen = seen || Near(w, Expected(printer, corner, 0, name));
        QVERIFY2(seen,
                 qPrintable(QStringLiteral("%1 at %2,%3").arg(name).arg(corner.x).arg(corner.y)));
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
      const QPointF at = Expected(printer, SheetLabelAt(Sheet(), w.label).corner, w.line,
                                  QString::fromLatin1(w.word));
      QVERIFY2(Near(found[0], at), qPrintable(Describe(found[0])));
    }
    QCOMPARE(pdf.words.size(), size_t(7));  // "Yves Young" is two words
  }

  // A line wider than the label stops at its right edge; the label beside it stays clean.
  void longLinesAreCutAtTheLabelsEdge_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("300 dpi") << 300;
    QTest::newRow("600 dpi") << 600;
  }
  void longLinesAreCutAtTheLabelsEdge() {
    QFETCH(int, dpi);
    SheetSettings sheet = Sheet(1, 7);  // the long label in column 1, the next in column 2
    sheet.geometry.width = 150;         // 600 units: 2 inches
    sheet.geometry.horizontal_spacing = 0;
    const std::string long_street =
        "Longstreetnamewithoutanybreak Avenue of the Many Long Words Going On";
    const std::vector<TestEntry> entries = {{"Long", "", long_street, "", "Lx", ""},
                                            {"Next", "", "Nx", "", "", ""}};
    QTemporaryDir dir;
    Printer printer;
    const PdfText pdf =
        PrintToPdf(JobOf(entries, sheet), dir.filePath(QStringLiteral("l.pdf")), dpi, printer);
    QVERIFY(pdf.ok);
    const double right_edge = printer.PrintableOrigin().x() + 600 * 72.0 / 300;
    QString printed;
    for (const PdfWord& w : pdf.words) {
      if (w.y_min > printer.PrintableOrigin().y() + 2640 * 72.0 / 300 + 10 &&
          w.y_min < printer.PrintableOrigin().y() + 3080 * 72.0 / 300 - 30 &&
          w.x_min < right_edge) {
        if (w.text != QLatin1String("Long") && w.text != QLatin1String("Lx"))
          printed += (printed.isEmpty() ? "" : " ") + w.text;
      }
      if (w.x_min < right_edge) {
        QVERIFY2(w.x_max <= right_edge + kTolerancePt, qPrintable(Describe(w)));
      }
    }
    // Whole characters up to the edge: a start of the street, most of the label's width long.
    QVERIFY2(!printed.isEmpty() && QString::fromStdString(long_street).startsWith(printed) &&
                 printed.size() < int(long_street.size()),
             qPrintable(printed));
    const std::vector<PdfWord> next = pdf.Find(QStringLiteral("Next"));
    QCOMPARE(int(next.size()), 1);
    QVERIFY(Near(next[0], Expected(printer, {600, 0}, 0, QStringLiteral("Next"))));
  }

  // Outlines frame every label of the sheet on every page, on the label's borders; without them
  // the borders stay blank.
  void outlinesAreDrawnAtTheLabelBorders() {
    for (bool outlines : {true, false}) {
      SheetSettings sheet = Sheet(2, 7);
      sheet.outlines = outlines;
      QTemporaryDir dir;
      Printer printer;
      const QString file = dir.filePath(QStringLiteral("o.pdf"));
      const PdfText pdf = PrintToPdf(JobOf(Firms(3), sheet), file, 600, printer);
      QCOMPARE(pdf.pages, 2);
      constexpr int kRenderDpi = 150;
      for (int page = 1; page <= 2; ++page) {
        const QImage image = quillory::testing::RenderPdfPage(file, page, kRenderDpi);
        QVERIFY(!image.isNull());
        const QPointF origin = printer.PrintableOrigin();
        for (int c = 0; c < 2; ++c) {
          for (int r = 0; r < 7; ++r) {
            const LabelCorner corner = CornerAt(sheet.geometry, c, r);
            const QRectF box = QRectF(corner.x, corner.y, LabelBoxWidth(sheet.geometry),
                                      LabelBoxHeight(sheet.geometry))
                                   .adjusted(0, 0, 0, 0);
            const QRectF on_paper(origin + box.topLeft() * 72 / 300, box.size() * 72 / 300);
            // The middle of the bottom and right borders: no text ever stands there.
            const QPointF bottom((on_paper.left() + on_paper.right()) / 2, on_paper.bottom());
            const QPointF right(on_paper.right(), (on_paper.top() + on_paper.bottom()) / 2);
            QCOMPARE(InkNear(image, bottom, kRenderDpi), outlines);
            QCOMPARE(InkNear(image, right, kRenderDpi), outlines);
            // Inside the label's lower half, away from text and borders: blank.
            const QPointF inside(on_paper.center().x(), on_paper.bottom() - 8);
            QVERIFY(!InkNear(image, inside, kRenderDpi));
          }
        }
      }
    }
  }

  // Drawing, call by call: one job, a new page between sheets, a clip on every label.
  void oneJobWithANewPageBetweenSheets() {
    RecordingCanvas canvas(300, 100, 20);
    Printer printer;
    printer.SetCanvas(&canvas);
    SheetSettings sheet = Sheet();
    sheet.geometry.across = 1;
    sheet.geometry.down = 2;
    sheet.geometry.width = 50;   // 200 dots: ten characters of 20
    sheet.geometry.height = 40;  // 200 dots: two lines of 100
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
    // The long name cut to the ten characters that fit, the third line below the label not drawn.
    QCOMPARE(texts, (QStringList{"ABCDEFGHIJ@0,0", "S1@0,100", "B@0,200", "S2@0,300", "C@0,0",
                                 "S3@0,100"}));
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
    std::vector<Case> cases = {
        {"first label outside", JobOf(Firms(3), Sheet(3, 1)),
         "The first label, column 3 and row 1, lies outside the sheet of 2 across and 7 down."},
        {"no entries", JobOf({}, Sheet()), "There are no entries to print labels for."},
        {"too wide for A4", JobOf(Firms(3), wide),
         "The labels do not fit on the paper (210.0 x 297.0 mm): column 3 of 3 ends 98.7 mm "
         "beyond its right edge."},
    };
    for (const Case& c : cases) {
      Printer printer;
      SelectSheetPdfFile(printer, pdf);
      printer.SetResolution(300);
      QCOMPARE(ErrorOf([&] { PrintSheets(printer, c.job); }), c.want);
      QVERIFY2(!QFileInfo::exists(pdf), c.name);
      QVERIFY(!printer.Printing());
    }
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
};

QTEST_MAIN(LabelSheetsTest)
#include "tst_label_sheets.moc"
