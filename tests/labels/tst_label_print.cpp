// The label job as the printer sees it: every call in order, on a recording canvas, and the
// printer's own rules (errors, one job at a time, layout units to dots).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>

#include "RecordingCanvas.h"
#include "data/AppError.h"
#include "labels/LabelPrint.h"
#include "support/Datasets.h"
#include "support/TestPrinters.h"
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

using quillory::AppError;
using quillory::LabelMode;
using quillory::LabelSettings;
using quillory::Printer;
using quillory::PrintLabelPage;
using quillory::testing::RecordingCanvas;

namespace {

const QStringList kFiveLines = {" Ann Smith", "1 High Street", "", "Leeds", "LS1 1AA"};

QString ErrorOf(const std::function<void()>& f) {
  return QString::fromUtf8(quillory::testing::ErrorOf(f).c_str());
}

struct Point {
  int x, y;
};

std::vector<Point> FirstLines(const RecordingCanvas& canvas, const QString& first) {
  std::vector<Point> out;
  for (const auto& c : canvas.Texts())
    if (c.text == first) out.push_back({c.x, c.y});
  return out;
}

}  // namespace

class LabelPrintTest : public QObject {
  Q_OBJECT
  QString private_queue_;  // the default printer beside the test, or empty for none

 private slots:
  void initTestCase() {
    private_queue_ = quillory::testing::ChooseTestPrinters();
    quillory::InitToolkit();
  }

  void singleLabelSetsTheFontBeforeTheJobAndStacksLines_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("column 1 row 1") << 300 << 1 << 1 << 0 << 0;
    QTest::newRow("column 2 row 3") << 300 << 2 << 3 << 1202 << 880;
    // The same place on paper at twice the resolution; the lines still stand 100 dots apart.
    QTest::newRow("column 2 row 3 at 600 dpi") << 600 << 2 << 3 << 2404 << 1760;
    QTest::newRow("beyond the sheet") << 300 << 5 << 12 << 4 * 1202 << 11 * 440;
  }
  void singleLabelSetsTheFontBeforeTheJobAndStacksLines() {
    QFETCH(int, dpi);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, x);
    QFETCH(int, y);
    RecordingCanvas canvas(dpi, 100);
    Printer printer;
    printer.SetCanvas(&canvas);
    LabelSettings s;
    s.column = column;
    s.row = row;
    QFont font = quillory::DesignFont(10);
    font.setBold(true);
    PrintLabelPage(printer, LabelMode::kSingleLabel, s, kFiveLines, font, Qt::black);

    QCOMPARE(canvas.Ops(), QStringLiteral("fbhththththte"));
    QCOMPARE(canvas.calls[0].font, font);
    QCOMPARE(canvas.calls[1].text, QStringLiteral("Label Printer"));
    const auto texts = canvas.Texts();
    QCOMPARE(int(texts.size()), 5);
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(texts[i].text, kFiveLines[i]);
      QCOMPARE(texts[i].x, x);
      QCOMPARE(texts[i].y, y + i * 100);
    }
    QVERIFY(!printer.Printing());
  }

  void fullPageSetsTheFontForEveryLabelColumnByColumn() {
    RecordingCanvas canvas(300, 100);
    Printer printer;
    printer.SetCanvas(&canvas);
    PrintLabelPage(printer, LabelMode::kFullPage, LabelSettings{}, kFiveLines, QFont(), Qt::black);
    QCOMPARE(canvas.Ops(), QStringLiteral("b") + QStringLiteral("fhththththt").repeated(14) +
                               QStringLiteral("e"));
    const std::vector<Point> corners = FirstLines(canvas, kFiveLines[0]);
    const std::vector<Point> expected = {{0, 0},       {0, 440},    {0, 880},     {0, 1320},
                                         {0, 1760},    {0, 2200},   {0, 2640},    {1202, 0},
                                         {1202, 440},  {1202, 880}, {1202, 1320}, {1202, 1760},
                                         {1202, 2200}, {1202, 2640}};
    QCOMPARE(corners.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      QCOMPARE(corners[i].x, expected[i].x);
      QCOMPARE(corners[i].y, expected[i].y);
    }
  }

  void fullPageSmallSheets_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("down");
    QTest::addColumn<QString>("corners");
    QTest::newRow("one across one down") << 100 << 300 << 1 << 1 << "0,0";
    QTest::newRow("smallest pitches") << 10 << 10 << 2 << 2 << "0,0 0,80 40,0 40,80";
  }
  void fullPageSmallSheets() {
    QFETCH(int, height);
    QFETCH(int, width);
    QFETCH(int, across);
    QFETCH(int, down);
    QFETCH(QString, corners);
    RecordingCanvas canvas(300, 30);
    Printer printer;
    printer.SetCanvas(&canvas);
    LabelSettings s;
    s.height = height;
    s.width = width;
    s.across = across;
    s.down = down;
    s.vertical_spacing = 0;
    s.horizontal_spacing = 0;
    PrintLabelPage(printer, LabelMode::kFullPage, s, {"A", "B"}, QFont(), Qt::black);
    QStringList got;
    for (const Point& p : FirstLines(canvas, "A")) got << QStringLiteral("%1,%2").arg(p.x).arg(p.y);
    QCOMPARE(got.join(' '), corners);
  }

  void emptyPreviewStillSendsAOnePageJob() {
    RecordingCanvas canvas;
    Printer printer;
    printer.SetCanvas(&canvas);
    PrintLabelPage(printer, LabelMode::kSingleLabel, LabelSettings{}, {}, QFont(), Qt::black);
    QCOMPARE(canvas.Ops(), QStringLiteral("fbe"));
    canvas.calls.clear();
    PrintLabelPage(printer, LabelMode::kFullPage, LabelSettings{}, {}, QFont(), Qt::black);
    QCOMPARE(canvas.Ops(), QStringLiteral("b") + QStringLiteral("f").repeated(14) + "e");
  }

  void outOfBoundSettingsAreBroughtIntoBounds() {
    RecordingCanvas canvas;
    Printer printer;
    printer.SetCanvas(&canvas);
    LabelSettings s;
    s.height = 1500;  // typed and confirmed with Enter
    s.across = 1;
    s.down = 2;
    PrintLabelPage(printer, LabelMode::kFullPage, s, {"A"}, QFont(), Qt::black);
    const std::vector<Point> corners = FirstLines(canvas, "A");
    QCOMPARE(int(corners.size()), 2);
    QCOMPARE(corners[1].y, 4 * 1000 + 40);
  }

  void layoutUnitsAreThreeHundredthsOfAnInch_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("dots");
    QTest::newRow("300 dpi is one to one") << 300 << 1202 << 1202;
    QTest::newRow("600 dpi") << 600 << 1202 << 2404;
    QTest::newRow("1200 dpi") << 1200 << 440 << 1760;
    QTest::newRow("96 dpi rounds to nearest") << 96 << 440 << 141;  // 140.8
    QTest::newRow("72 dpi rounds down") << 72 << 2 << 0;            // 0.48
    QTest::newRow("72 dpi rounds up") << 72 << 3 << 1;              // 0.72
  }
  void layoutUnitsAreThreeHundredthsOfAnInch() {
    QFETCH(int, dpi);
    QFETCH(int, units);
    QFETCH(int, dots);
    RecordingCanvas canvas(dpi);
    Printer printer;
    printer.SetCanvas(&canvas);
    QCOMPARE(printer.LayoutToDevice(units), qint64(dots));
  }

  void oneJobAtATime() {
    RecordingCanvas canvas;
    Printer printer;
    printer.SetCanvas(&canvas);
    printer.BeginDoc();
    QCOMPARE(ErrorOf([&] { printer.BeginDoc(); }), QStringLiteral("Printing in progress"));
    QCOMPARE(ErrorOf([&] {
               PrintLabelPage(printer, LabelMode::kSingleLabel, LabelSettings{}, kFiveLines,
                              QFont(), Qt::black);
             }),
             QStringLiteral("Printing in progress"));
    QCOMPARE(ErrorOf([&] { printer.SelectPdfFile("/tmp/x.pdf"); }),
             QStringLiteral("Printing in progress"));
    QVERIFY(printer.Printing());
    printer.EndDoc();  // the first job is unharmed
    QVERIFY(!printer.Printing());
    QCOMPARE(canvas.Ops(), QStringLiteral("bfe"));  // the refused job set its font, began nothing
  }

  void aFailureInsideTheJobDropsIt() {
    struct FailingCanvas : RecordingCanvas {
      void TextOut(int, int, const QString&) override { throw AppError("disk full"); }
    } canvas;
    Printer printer;
    printer.SetCanvas(&canvas);
    QCOMPARE(ErrorOf([&] {
               PrintLabelPage(printer, LabelMode::kFullPage, LabelSettings{}, kFiveLines, QFont(),
                              Qt::black);
             }),
             QStringLiteral("disk full"));
    QVERIFY(!printer.Printing());
    QCOMPARE(canvas.Ops().right(1), QStringLiteral("a"));
    printer.BeginDoc();  // the printer is usable again
    printer.EndDoc();
  }

  void unusableDestinationsRaiseThePrintingErrors() {
    Printer printer;
    printer.SelectSystemPrinter(QStringLiteral("quillory-no-such-queue"));
    QCOMPARE(ErrorOf([&] { printer.BeginDoc(); }), QStringLiteral("Printer selected is not valid"));
    QVERIFY(!printer.Printing());
    printer.SelectPdfFile(QStringLiteral("/nonexistent-folder/labels.pdf"));
    QCOMPARE(ErrorOf([&] { printer.BeginDoc(); }), QStringLiteral("Printer selected is not valid"));
    printer.SelectPdfFile(QString());
    QCOMPARE(ErrorOf([&] { printer.BeginDoc(); }),
             QStringLiteral("There is no default printer currently selected"));
    QVERIFY(!printer.Printing());
    QCOMPARE(ErrorOf([&] { printer.EndDoc(); }),
             QStringLiteral("Printer is not currently printing"));
  }

  // A new printer object and an empty choice both mean the system's default printer: beside the
  // private queue the job goes there; with no printer at all it fails with the no-default text.
  // A PDF job writes beside the file and puts the result in its place only when it is whole: a
  // write cut short (a file-size limit stands in for a full disk), a dropped job and a good one,
  // over a file that was there; no temporary file is left either way.
  void aPdfFileIsReplacedOnlyByAWholeJob() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("label.pdf"));
    auto old_text = [&] {
      QFile f(file);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    auto others = [&] {
      return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp"));
    };
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("the old label");
    }
    Printer printer;
    printer.SelectPdfFile(file);
    const QStringList many_lines(200, QStringLiteral("A line of text to make the file large"));
    {
      // Writes beyond 4 KB fail (EFBIG) instead of raising SIGXFSZ.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit old_limit{};
      getrlimit(RLIMIT_FSIZE, &old_limit);
      rlimit small = old_limit;
      small.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &small);
      const QString error = ErrorOf([&] {
        PrintLabelPage(printer, LabelMode::kFullPage, LabelSettings{}, many_lines, QFont(),
                       Qt::black);
      });
      setrlimit(RLIMIT_FSIZE, &old_limit);
      QVERIFY2(
          error.startsWith(QStringLiteral("The PDF file %1 could not be written: ").arg(file)) &&
              error.endsWith(QStringLiteral(". The file as it was is kept.")),
          qPrintable(error));
    }
    QVERIFY(!printer.Printing());
    QCOMPARE(old_text(), QByteArray("the old label"));
    QCOMPARE(others(), QStringList());
    // A job dropped halfway.
    printer.BeginDoc();
    printer.TextOut(0, 0, QStringLiteral("never"));
    printer.Abort();
    QCOMPARE(old_text(), QByteArray("the old label"));
    QCOMPARE(others(), QStringList());
    // The temporary file of a job that was killed goes at the next job; one that a job still
    // running holds (locked) stays.
    const QString killed = dir.filePath(QStringLiteral(".label.pdf.0badf00d.tmp"));
    const QString running = dir.filePath(QStringLiteral(".label.pdf.00c0ffee.tmp"));
    for (const QString& name : {killed, running}) {
      QFile f(name);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("%PDF-1.4 cut short");
    }
    const int held = ::open(QFile::encodeName(running).constData(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    QVERIFY(::fcntl(held, F_OFD_SETLK, &lock) == 0);
    // A whole job, once space is free again, on the same printer.
    PrintLabelPage(printer, LabelMode::kSingleLabel, LabelSettings{}, kFiveLines, QFont(),
                   Qt::black);
    QVERIFY(old_text().startsWith("%PDF-"));
    QVERIFY(old_text().trimmed().endsWith("%%EOF"));
    QCOMPARE(others(), QStringList{QStringLiteral(".label.pdf.00c0ffee.tmp")});
    ::close(held);
  }

  void theEmptyChoiceIsTheDefaultPrinterWhenThereIsOne() {
    for (bool fresh : {true, false}) {
      Printer printer;
      if (!fresh) {
        printer.SelectPdfFile(QStringLiteral("/tmp/unused.pdf"));
        printer.SelectSystemPrinter(QString());
      }
      printer.SetTitle(QStringLiteral("Label Printer"));
      if (private_queue_.isEmpty()) {
        QCOMPARE(ErrorOf([&] { printer.BeginDoc(); }),
                 QStringLiteral("There is no default printer currently selected"));
        QVERIFY(!printer.Printing());
      } else {
        QCOMPARE(printer.Destination(), QStringLiteral("default printer"));
        QCOMPARE(ErrorOf([&] { printer.BeginDoc(); }), QString());
        printer.TextOut(0, 0, QStringLiteral("x"));
        printer.EndDoc();
      }
    }
  }

  // The dialog lists the system's printers (beside the private queue, that one) and PDF output;
  // the user picks the PDF entry, names a file and chooses Letter paper. It is a setup dialog:
  // confirmed by OK, with nothing of a print dialog (no Print button, copies or page range).
  void printSetupChoosesAPdfFileTheUserNames() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.pdf"));
    Printer printer;
    bool seen = false;
    QStringList listed;
    QStringList buttons;
    bool print_options = true;
    QTimer::singleShot(50, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      seen = dialog->windowTitle() == QLatin1String("Print Setup");
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
      print_options = !dialog->findChildren<QSpinBox*>().isEmpty();
      if (auto* paper = dialog->findChild<QComboBox*>(QStringLiteral("paper")))
        paper->setCurrentIndex(paper->findText(QStringLiteral("Letter")));
      if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"))) {
        // A printer's name is its item's data (the default one's text says so); PDF has none.
        for (int i = 0; i < printers->count(); ++i) {
          QString name = printers->itemData(i).toString();
          listed << (name.isEmpty() ? printers->itemText(i) : name);
        }
        printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
      }
      if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) {
        file->setText(path);
      }
      dialog->accept();
    });
    printer.RunSetupDialog(nullptr);
    QVERIFY(seen);
    QVERIFY2(buttons.contains(QStringLiteral("OK")) && !buttons.contains(QStringLiteral("Print")) &&
                 !buttons.contains(QStringLiteral("&Print")),
             qPrintable(buttons.join(u'|')));
    QVERIFY(!print_options);
    // PDF output, and the private queue when it is there (never a printer of the machine).
    QCOMPARE(listed.filter(QStringLiteral("PDF")).size(), 1);
    QCOMPARE(listed.contains(private_queue_), !private_queue_.isEmpty());
    QVERIFY2(listed.size() <= (private_queue_.isEmpty() ? 1 : 3), qPrintable(listed.join(u'|')));
    QCOMPARE(printer.Destination(), QStringLiteral("PDF file ") + path);
    printer.SetTitle(QStringLiteral("Label Printer"));
    printer.BeginDoc();
    printer.TextOut(0, 0, QStringLiteral("x"));
    printer.EndDoc();
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(printer.PaperSize().toSize(), QSize(612, 792));  // Letter, in points
  }
};

QTEST_MAIN(LabelPrintTest)
#include "tst_label_print.moc"
