// The "Print Labels" window: its start values, the entries it offers, printing to a real PDF file
// through it and through its preview, the settings it remembers (and the Print Label dialog does
// not), and its refusals in a message box with nothing printed.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "PdfText.h"
#include "app/StoredSettings.h"
#include "labels/LabelDialog.h"
#include "labels/LabelSheetDialog.h"
#include "labels/SheetPreview.h"
#include "support/Datasets.h"
#include "support/RecordMessages.h"
#include "support/TestPrinters.h"
#include "support/TestTable.h"
#include "support/WhenModal.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Registry.h"
#include "toolkit/SpinEdit.h"

using namespace quillory;
using quillory::testing::TestEntry;

namespace {

// The settings the window holds, in one line: geometry, first label, copies, outlines.
QString Described(const SheetSettings& s) {
  const LabelSettings& g = s.geometry;
  return QStringLiteral("%1x%2 %3 across %4 down spacing %5,%6 first %7,%8 copies %9 %10")
      .arg(g.height)
      .arg(g.width)
      .arg(g.across)
      .arg(g.down)
      .arg(g.vertical_spacing)
      .arg(g.horizontal_spacing)
      .arg(s.first_column)
      .arg(s.first_row)
      .arg(s.copies)
      .arg(QLatin1String(s.outlines ? "outlines" : "plain"));
}

void ClearSettings() {
  Registry r;
  r.OpenKey(quillory::testing::kSettingsKey, true);
  for (const char* name :
       {"LabelSheetHeight", "LabelSheetWidth", "LabelSheetAcross", "LabelSheetDown",
        "LabelSheetVSpacing", "LabelSheetHSpacing", "LabelSheetFirstColumn", "LabelSheetFirstRow",
        "LabelSheetFont", "LabelSheetPrinter", "LabelSheetPdfFile"}) {
    r.WriteString(quillory::testing::kSettingsSection, QString::fromLatin1(name), QString());
  }
}

}  // namespace

class LabelSheetDialogTest : public QObject {
  Q_OBJECT
  std::string folder_;
  std::unique_ptr<quillory::testing::ProgramDatasets> program_;
  std::vector<MessageRequest> messages_;
  QTemporaryDir dir_;

  SheetSources Sources() {
    SheetSources s;
    s.letter_query = &program_->query;
    s.letter = QStringLiteral("A");
    s.table = &program_->table;
    return s;
  }
  QString Pdf(const char* name) { return dir_.filePath(QString::fromLatin1(name)); }
  // Points the window at a PDF file at 600 dpi.
  void ToPdf(LabelSheetDialog& d, const QString& file) {
    d.PrinterCombo->setCurrentIndex(d.PrinterCombo->findText(LabelSheetDialog::PdfChoiceText()));
    d.PdfFileEdit->setText(file);
    d.ChosenPrinter().SetResolution(600);
  }

 private slots:
  void initTestCase() {
    quillory::testing::ChooseTestPrinters();
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
    folder_ = quillory::testing::MakeTempFolder();
    std::vector<TestEntry> entries;
    for (int i = 1; i <= 16; ++i) {
      entries.push_back({QStringLiteral("Ash%1").arg(i, 2, 10, QLatin1Char('0')).toStdString(),
                         "Ann", "Road", "", "Town"});
    }
    entries.push_back({"Baker", "", "Mill"});
    quillory::testing::WriteTestTable(folder_, entries);
    program_ = std::make_unique<quillory::testing::ProgramDatasets>(
        folder_, "select * from Vesk where Name1 like \"A%\"");
  }
  void init() {
    ClearSettings();
    messages_.clear();
  }

  // Without stored settings the window starts where the Print Label dialog does.
  void startsWithThePrintLabelDialogsValues() {
    LabelSheetDialog d(Sources());
    QCOMPARE(d.windowTitle(), QStringLiteral("Print Labels"));
    QCOMPARE(Described(d.Sheet()),
             QStringLiteral("100x300 2 across 7 down spacing 0,2 first 1,1 copies 1 plain"));
    QCOMPARE(SheetFontChoice(d.LabelFont()), LabelFontChoice{});
    QVERIFY(d.LetterEntries->isChecked());
    QCOMPARE(d.LetterEntries->text(), QStringLiteral("Those under 'A' (16 entries)"));
    QCOMPARE(d.AllEntries->text(), QStringLiteral("The whole table (17 entries)"));
    QVERIFY(!d.FindEntries->isEnabled());
    QCOMPARE(d.Summary->text(), QStringLiteral("16 labels on 2 sheets"));
    d.AllEntries->setChecked(true);
    d.CopiesEdit->setValue(2);
    QCOMPARE(d.Summary->text(), QStringLiteral("34 labels on 3 sheets"));
  }

  void printsTheChosenEntriesToPdf() {
    LabelSheetDialog d(Sources());
    d.FirstColumnEdit->setValue(2);
    d.FirstRowEdit->setValue(6);
    d.OutlinesBox->setChecked(true);
    ToPdf(d, Pdf("letter.pdf"));
    QTest::mouseClick(d.PrintButton, Qt::LeftButton);
    QVERIFY(messages_.empty());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const auto pdf = quillory::testing::ReadPdfText(Pdf("letter.pdf"));
    QCOMPARE(pdf.pages, 2);  // 2 labels on the first sheet, 14 on the second
    for (int i = 1; i <= 16; ++i) {
      const auto found = pdf.Find(QStringLiteral("Ash%1").arg(i, 2, 10, QLatin1Char('0')));
      QCOMPARE(int(found.size()), 1);
      QCOMPARE(found[0].page, i <= 2 ? 0 : 1);
    }
    QVERIFY(pdf.Find(QStringLiteral("Baker")).empty());
  }

  // The Find result: the records it lists, in its order; while it still searches, a refusal.
  void printsTheFindResult() {
    std::optional<std::vector<std::uint32_t>> records = std::vector<std::uint32_t>{16, 3};
    SheetSources sources = Sources();
    sources.find_records = [&records] { return records; };
    LabelSheetDialog d(sources);
    QVERIFY(d.FindEntries->isEnabled());
    d.FindEntries->setChecked(true);
    QCOMPARE(d.FindEntries->text(), QStringLiteral("The Find result (2 entries)"));
    QCOMPARE(d.Summary->text(), QStringLiteral("2 labels on 1 sheet"));
    const SheetJob job = d.Job();
    QCOMPARE(int(job.labels.size()), 2);
    QCOMPARE(job.labels[0], (QStringList{QStringLiteral("Baker"), QStringLiteral("Mill")}));
    QCOMPARE(job.labels[1].first(), QStringLiteral("Ann Ash04"));
    records.reset();
    ToPdf(d, Pdf("find.pdf"));
    QTest::mouseClick(d.PrintButton, Qt::LeftButton);
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].text, QStringLiteral("The Find window is still searching. Print the "
                                               "labels when it has finished."));
    QVERIFY(!QFileInfo::exists(Pdf("find.pdf")));
  }

  // Geometry, font, first label and printer come back in the next window; outlines and copies
  // do not; the Print Label dialog keeps its fixed start values.
  void remembersTheLastChoicesForThisWindowOnly() {
    {
      LabelSheetDialog d(Sources());
      d.HeightEdit->setValue(120);
      d.WidthEdit->setValue(250);
      d.AcrossEdit->setValue(1);
      d.DownEdit->setValue(6);
      d.VSpacingEdit->setValue(5);
      d.HSpacingEdit->setValue(7);
      d.FirstColumnEdit->setValue(1);
      d.FirstRowEdit->setValue(4);
      d.CopiesEdit->setValue(2);
      d.OutlinesBox->setChecked(true);
      QFont font(QStringLiteral("Liberation Serif"));
      font.setPointSizeF(12.5);
      font.setItalic(true);
      d.SetLabelFont(font);
      ToPdf(d, Pdf("remember.pdf"));
      QTest::mouseClick(d.PrintButton, Qt::LeftButton);
      QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    }
    QCOMPARE(quillory::testing::Stored(QStringLiteral("LabelSheetFont")),
             QStringLiteral("Liberation Serif,12.5,italic"));
    LabelSheetDialog again(Sources());
    // Copies and outlines start afresh.
    QCOMPARE(Described(again.Sheet()),
             QStringLiteral("120x250 1 across 6 down spacing 5,7 first 1,4 copies 1 plain"));
    QCOMPARE(again.LabelFont().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(again.LabelFont().pointSizeF(), 12.5);
    QVERIFY(again.LabelFont().italic() && !again.LabelFont().bold());
    QCOMPARE(again.PrinterCombo->currentText(), LabelSheetDialog::PdfChoiceText());
    QCOMPARE(again.PdfFileEdit->text(), Pdf("remember.pdf"));

    LabelDialog single(program_->query);
    QCOMPARE(single.SpinEdit1->value(), 100);
    QCOMPARE(single.SpinEdit2->value(), 300);
    QCOMPARE(single.SpinEdit3->value(), 2);
    QCOMPARE(single.SpinEdit7->value(), 1);
  }

  // A hand-edited value out of bounds comes back at the nearest bound; a font that is no font
  // falls back to the start font.
  void storedNonsenseComesBackWithinBounds() {
    quillory::testing::Store(QStringLiteral("LabelSheetHeight"), QStringLiteral("5000"));
    quillory::testing::Store(QStringLiteral("LabelSheetAcross"), QStringLiteral("-3"));
    quillory::testing::Store(QStringLiteral("LabelSheetFont"), QStringLiteral("Arial,huge"));
    LabelSheetDialog d(Sources());
    QCOMPARE(d.Sheet().geometry.height, 1000);
    QCOMPARE(d.Sheet().geometry.across, 1);
    QCOMPARE(SheetFontChoice(d.LabelFont()), LabelFontChoice{});
  }

  void refusalsShowAMessageAndPrintNothing() {
    struct Case {
      const char* name;
      std::function<void(LabelSheetDialog&)> set;
      QString message;
    };
    const QString file = Pdf("refused.pdf");
    const std::vector<Case> cases = {
        {"first label outside the sheet",
         [](LabelSheetDialog& d) { d.FirstColumnEdit->setValue(3); },
         QStringLiteral("The first label, column 3 and row 1, lies outside the sheet of 2 "
                        "across and 7 down.")},
        {"labels beyond the paper", [](LabelSheetDialog& d) { d.DownEdit->setValue(9); },
         QStringLiteral("The labels do not fit on the paper (210.0 x 297.0 mm): rows 8 to 9 of 9 "
                        "end up to 41.8 mm beyond its bottom edge.")},
        {"no entries under the letter",
         [this](LabelSheetDialog& d) {
           program_->query.Close();
           d.LetterEntries->setChecked(true);
         },
         QStringLiteral("There are no entries under 'A' to print labels for.")},
        {"a printer that is gone",
         [](LabelSheetDialog& d) {
           d.PrinterCombo->insertItem(0, QStringLiteral("Gone (not found)"),
                                      QStringLiteral("GoneQueue"));
           d.PrinterCombo->setCurrentIndex(0);
         },
         QStringLiteral("There is no printer named 'GoneQueue' on this computer. Choose another "
                        "printer.")},
        {"a PDF file in no folder",
         [this](LabelSheetDialog& d) { d.PdfFileEdit->setText(Pdf("none/x.pdf")); },
         QStringLiteral("The PDF file %1 cannot be written: the folder %2 does not exist.")
             .arg(Pdf("none/x.pdf"), Pdf("none"))},
    };
    for (const Case& c : cases) {
      messages_.clear();
      LabelSheetDialog d(Sources());
      ToPdf(d, file);
      c.set(d);
      QTest::mouseClick(d.PrintButton, Qt::LeftButton);
      QCOMPARE(int(messages_.size()), 1);
      QCOMPARE(messages_[0].text, c.message);
      QVERIFY2(d.result() != QDialog::Accepted, c.name);
      QVERIFY2(!QFileInfo::exists(file), c.name);
      if (!program_->query.Active()) program_->query.Open();
    }
    // Nothing was stored either.
    QCOMPARE(quillory::testing::Stored(QStringLiteral("LabelSheetDown")), QString());
  }

  // The same choices give the same pages from the window and from quillory-table labels.
  void commandLineGivesTheSamePdf() {
    LabelSheetDialog d(Sources());
    d.FirstColumnEdit->setValue(2);
    d.FirstRowEdit->setValue(3);
    d.CopiesEdit->setValue(2);
    d.OutlinesBox->setChecked(true);
    d.HeightEdit->setValue(90);
    d.VSpacingEdit->setValue(8);
    d.SetLabelFont(SheetFont({"Liberation Sans", 11, true, false}));
    ToPdf(d, Pdf("window.pdf"));
    QTest::mouseClick(d.PrintButton, Qt::LeftButton);
    QVERIFY(messages_.empty());
    QProcess tool;
    tool.start(
        qEnvironmentVariable("QUILLORY_BIN_DIR") + QStringLiteral("/quillory-table"),
        {QStringLiteral("labels"), QString::fromStdString(folder_), QStringLiteral("--letter"),
         QStringLiteral("a"), QStringLiteral("--first"), QStringLiteral("2,3"),
         QStringLiteral("--copies"), QStringLiteral("2"), QStringLiteral("--outline"),
         QStringLiteral("--height"), QStringLiteral("90"), QStringLiteral("--vspace"),
         QStringLiteral("8"), QStringLiteral("--font"), QStringLiteral("Liberation Sans,11,bold"),
         QStringLiteral("--dpi"), QStringLiteral("600"), QStringLiteral("--pdf"), Pdf("tool.pdf")});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    const auto window = quillory::testing::ReadPdfText(Pdf("window.pdf"));
    const auto command = quillory::testing::ReadPdfText(Pdf("tool.pdf"));
    QVERIFY(window.ok && command.ok);
    QCOMPARE(window.pages, 3);
    QCOMPARE(command.raw, window.raw);
    // And the same ink: outlines are no words.
    for (int page = 1; page <= window.pages; ++page) {
      QCOMPARE(quillory::testing::RenderPdfPage(Pdf("tool.pdf"), page, 50),
               quillory::testing::RenderPdfPage(Pdf("window.pdf"), page, 50));
    }
  }

  // The preview shows the job's pages with the count; Print there prints that job, Close nothing.
  void previewShowsThePagesAndPrintsWhatItShows() {
    for (bool print : {false, true}) {
      LabelSheetDialog d(Sources());
      d.AllEntries->setChecked(true);
      d.CopiesEdit->setValue(2);
      const QString file = Pdf(print ? "preview-print.pdf" : "preview-close.pdf");
      ToPdf(d, file);
      int pages = -1;
      QString text;
      quillory::testing::WhenModal<SheetPreviewDialog>([&](SheetPreviewDialog* preview) {
        pages = preview->PageCount();
        text = preview->PageText();
        QTest::mouseClick(print ? preview->PrintButton : preview->CloseButton, Qt::LeftButton);
      });
      QTest::mouseClick(d.PreviewButton, Qt::LeftButton);
      QVERIFY(messages_.empty());
      QCOMPARE(pages, 3);  // 34 labels
      QCOMPARE(text, QStringLiteral("Page 1 of 3"));
      QCOMPARE(QFileInfo::exists(file), print);
      QCOMPARE(d.result(), int(print ? QDialog::Accepted : QDialog::Rejected));
      if (print) QCOMPARE(quillory::testing::ReadPdfText(file).pages, pages);
    }
  }
};

QTEST_MAIN(LabelSheetDialogTest)
#include "tst_label_sheet_dialog.moc"
