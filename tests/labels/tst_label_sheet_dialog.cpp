// The "Print Labels" window: its start values, the sheet chooser (search, products, the user's own
// sheets), millimetres and inches, the entries it offers, printing to a real PDF file through it,
// its test sheet and its preview, the settings it remembers (the offset for each printer; and the
// Print Label dialog's own stay as they were), its refusals in a message box with nothing printed,
// and its size on a small screen.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
#include "labels/SheetDrawing.h"
#include "labels/SheetPreview.h"
#include "labels/SheetProducts.h"
#include "labels/SheetStore.h"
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

// The settings the window holds, in one line: paper, geometry in mm, first label, copies,
// outlines, inset, placement, offset.
QString Described(const SheetSettings& s) {
  const SheetGeometry& g = s.geometry;
  // MmFigure rounds to two decimals, so 2.625 in, which is 66.675 mm, reads 66.68. Sheets that
  // differ by less than that look the same here, and tests that need more compare the geometry
  // itself.
  auto mm = [](double v) { return QString::fromStdString(MmFigure(v)); };
  // Each arg() call fills the lowest markers still left, so the calls have to follow the marker
  // numbers: the three strings take %1 to %3, across and down take %4 and %5, and so on to the
  // offsets in %16 and %17. A new figure in the middle means renumbering all that come after it.
  return QStringLiteral(
             "%1 %2x%3 %4x%5 top %6 left %7 pitch %8,%9 first %10,%11 copies %12 %13 "
             "inset %14 %15 offset %16,%17")
      .arg(QLatin1String(PaperName(g.paper)), mm(g.label_width), mm(g.label_height))
      .arg(g.across)
      .arg(g.down)
      .arg(mm(g.top), mm(g.left), mm(g.pitch_x), mm(g.pitch_y))
      .arg(s.first_column)
      .arg(s.first_row)
      .arg(s.copies)
      .arg(QLatin1String(s.outlines ? "outlines" : "plain"), mm(s.inset),
           QLatin1String(s.placement == TextPlacement::kTop ? "top" : "centred"), mm(s.offset_x),
           mm(s.offset_y));
}

// The result is ignored on purpose: remove() fails when no file exists yet, and that is already
// the state wanted.
void ClearSettings() { QFile::remove(Registry::HiveFile()); }

// Gives the first word of each row still visible, in list order. The search hides rows instead of
// removing them, so count() alone would not tell what the user sees. A sheet named "Office stock"
// comes back as "Office".
QStringList ShownCodes(const LabelSheetDialog& d) {
  QStringList codes;
  for (int i = 0; i < d.SheetList->count(); ++i) {
    if (!d.SheetList->item(i)->isHidden()) codes << d.SheetList->item(i)->text().section(' ', 0, 0);
  }
  return codes;
}

}  // namespace

// The tests share one dataset, one message list, one temporary folder and one settings file. The
// dataset is written once in initTestCase(), while messages and settings are emptied before each
// test by init(). A test that changes the query, the stored settings or the default locale has to
// allow for the tests that run after it.
class LabelSheetDialogTest : public QObject {
  Q_OBJECT
  std::string folder_;
  // Owns the query and table that Sources() hands out as plain pointers, so it has to live longer
  // than every window built from them. The windows are locals of the tests, which ensures that.
  std::unique_ptr<quillory::testing::ProgramDatasets> program_;
  // Message boxes end up here instead of waiting for a click. An empty list after a button press
  // therefore means that nothing was refused.
  std::vector<MessageRequest> messages_;
  // The folder lasts for the whole run, not for one test. Tests that check whether a file exists
  // rely on each using file names of its own.
  QTemporaryDir dir_;

  // Leaves find_records unset, which is why the Find choice is disabled in windows built from
  // this. Tests that need a Find result add the callback themselves.
  SheetSources Sources() {
    SheetSources s;
    s.letter_query = &program_->query;
    s.letter = QStringLiteral("A");
    s.table = &program_->table;
    return s;
  }
  // Only builds the path. No file is created, so its existence later shows that something was
  // printed.
  QString Pdf(const char* name) { return dir_.filePath(QString::fromLatin1(name)); }
  // Points the window at a PDF file at 600 dpi.
  void ToPdf(LabelSheetDialog& d, const QString& file) {
    // The PDF entry is chosen first because ChosenPrinter() below stands for whatever the combo
    // box has selected. The resolution matches the --dpi 600 that the command line comparison
    // passes.
    d.PrinterCombo->setCurrentIndex(d.PrinterCombo->findText(LabelSheetDialog::PdfChoiceText()));
    d.PdfFileEdit->setText(file);
    d.ChosenPrinter().SetResolution(600);
  }

 private slots:
  void initTestCase() {
    quillory::testing::ChooseTestPrinters();
    InitToolkit();
    // The first sheet and the units depend on the default locale, so it is fixed here and the
    // results do not vary with the machine's own settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    quillory::testing::RecordMessages(&messages_);
    folder_ = quillory::testing::MakeTempFolder();
    std::vector<TestEntry> entries;
    // Sixteen entries are two more than the 14 labels of the start sheet, so a plain print needs a
    // second page. The two-digit numbers keep name order equal to number order and keep "Ash01"
    // from being the beginning of "Ash10".
    for (int i = 1; i <= 16; ++i) {
      entries.push_back({QStringLiteral("Ash%1").arg(i, 2, 10, QLatin1Char('0')).toStdString(),
                         "Ann", "Road", "", "Town"});
    }
    // The only entry outside the letter A: it makes the whole table 17 entries against the
    // letter's 16. It was written last, so its record number, counted from 0, is 16. With no first
    // name or town it gives a label of just two lines.
    entries.push_back({"Baker", "", "Mill"});
    quillory::testing::WriteTestTable(folder_, entries);
    program_ = std::make_unique<quillory::testing::ProgramDatasets>(
        folder_, "select * from Vesk where Name1 like \"A%\"");
  }
  // Qt Test calls this before each test function. Without it a window would start with the choices
  // that an earlier test stored by printing.
  void init() {
    ClearSettings();
    messages_.clear();
  }

  // Without stored settings: the common A4 address sheet in millimetres (US Letter's 5160 in
  // inches where the locale measures so), an installed font, the text 2 mm inside each label.
  void startsWithTheCommonSheetOfTheLocale() {
    {
      LabelSheetDialog d(Sources());
      QCOMPARE(d.windowTitle(), QStringLiteral("Print Labels"));
      QCOMPARE(d.SheetList->currentItem()->text().section(' ', 0, 0), QStringLiteral("L7163"));
      QCOMPARE(Described(d.Sheet()),
               QStringLiteral("A4 99.1x38.1 2x7 top 15.15 left 4.65 pitch 101.6,38.1 first 1,1 "
                              "copies 1 plain inset 2 centred offset 0,0"));
      QCOMPARE(d.WidthEdit->suffix(), QStringLiteral(" mm"));
      QCOMPARE(SheetFontChoice(d.LabelFont()).family, DefaultSheetFontChoice().family);
      QVERIFY(d.FontNote->isHidden());
      QVERIFY(d.LetterEntries->isChecked());
      QCOMPARE(d.LetterEntries->text(), QStringLiteral("Those under 'A' (16 entries)"));
      QCOMPARE(d.AllEntries->text(), QStringLiteral("The whole table (17 entries)"));
      QVERIFY(!d.FindEntries->isEnabled());
      // Two columns of seven make 14 labels a sheet, so 16 entries need two.
      QCOMPARE(d.Summary->text(), QStringLiteral("16 labels on 2 sheets"));
      d.AllEntries->setChecked(true);
      d.CopiesEdit->setValue(2);
      // 17 entries in 2 copies make 34 labels; two sheets hold 28, so a third is needed.
      QCOMPARE(d.Summary->text(), QStringLiteral("34 labels on 3 sheets"));
    }
    // The window reads the locale while it is built, so the US setting is needed only around the
    // constructor. It is put back before the first check, because a failing QCOMPARE leaves the
    // function at once and would otherwise pass the US locale on to the later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    LabelSheetDialog us(Sources());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(us.SheetList->currentItem()->text().section(' ', 0, 0), QStringLiteral("5160"));
    QCOMPARE(us.WidthEdit->suffix(), QStringLiteral(" in"));
    // The inch fields keep the exact 2.625, while the description below shows the same width as
    // 66.68 mm.
    QCOMPARE(us.WidthEdit->value(), 2.625);
    QCOMPARE(us.TopEdit->value(), 0.5);
    QVERIFY(Described(us.Sheet())
                .startsWith(QStringLiteral("Letter 66.68x25.4 3x10 top 12.7 left 4.76 pitch "
                                           "69.85,25.4 first")));
  }

  // The whole table's labels come in name order, as a letter's do, whatever order the file
  // holds the entries in.
  void theWholeTableComesInNameOrder() {
    const std::string folder = quillory::testing::MakeTempFolder();
    // The entries are written out of order, and "adams" is in small letters: a plain comparison of
    // character codes would put it after "Zeal" instead of first.
    quillory::testing::WriteTestTable(folder, {{"Zeal", "Zoe"}, {"adams", "Al"}, {"Moor", "Mo"}});
    quillory::testing::ProgramDatasets program(folder);
    SheetSources sources;
    sources.letter_query = &program.query;
    sources.table = &program.table;
    LabelSheetDialog d(sources);
    d.AllEntries->setChecked(true);
    const SheetJob job = d.Job();
    QCOMPARE(job.EntryCount(), std::int64_t(3));
    QStringList first_lines;
    for (std::int64_t i = 0; i < job.EntryCount(); ++i) first_lines << job.entries->Lines(i).first();
    QCOMPARE(first_lines, (QStringList{"Al adams", "Mo Moor", "Zoe Zeal"}));
  }

  // Search by code or size; a product picked fills the figures, in inches for a US sheet; the
  // units can be changed without changing the sheet.
  void theChooserFindsProductsAndFillsTheirFigures() {
    LabelSheetDialog d(Sources());
    d.SheetSearch->setText(QStringLiteral("99.1 x 38.1"));
    QCOMPARE(ShownCodes(d), (QStringList{"L7163", "J8163"}));
    QCOMPARE(d.Sheet().geometry, FindSheetProduct("L7163")->geometry);  // still a match: kept
    d.SheetSearch->setText(QStringLiteral("7160"));
    QCOMPARE(ShownCodes(d), QStringList{"L7160"});
    // The sheet chosen no longer matches: the first that does is chosen.
    QCOMPARE(d.Sheet().geometry, FindSheetProduct("L7160")->geometry);
    // Enter in the search goes on to the list; it does not print.
    ToPdf(d, Pdf("never.pdf"));
    // Key presses need a window that is shown, and the check that it is still visible afterwards
    // means something only if it was visible before.
    d.show();
    d.SheetSearch->setFocus();
    // In a QDialog, Enter normally presses the default button, which could print. The PDF choice
    // made above would turn such a print into a file that the check below finds.
    QTest::keyClick(d.SheetSearch, Qt::Key_Return);
    QVERIFY(d.isVisible());
    QVERIFY(!QFileInfo::exists(Pdf("never.pdf")));
    d.hide();
    d.SheetSearch->clear();
    // Clearing the search brings back all rows. The count equals the product list exactly because
    // init() removed the settings, so no sheets of the user's own are listed.
    QCOMPARE(int(ShownCodes(d).size()), int(SheetProducts().size()));
    QVERIFY(d.ChooseSheet(QStringLiteral("L7160")));
    QVERIFY(Described(d.Sheet()).startsWith(
        QStringLiteral("A4 63.5x38.1 3x7 top 15.15 left 7.21 pitch 66.04,38.1 first")));
    // This sheet has 3 x 7 = 21 labels, enough for all 16 entries.
    QCOMPARE(d.Summary->text(), QStringLiteral("16 labels on 1 sheet"));
    QVERIFY(d.ChooseSheet(QStringLiteral("5163")));
    QCOMPARE(d.DisplayUnits(), LabelSheetDialog::Units::kInches);
    QCOMPARE(d.HeightEdit->value(), 2.0);
    QCOMPARE(d.PitchXEdit->value(), 4.1875);
    // Taken before the units change, to compare with the settings after it. The height goes from 2
    // in to 50.8 mm on screen while the sheet itself has to stay the same.
    const SheetSettings in_inches = d.Sheet();
    d.SetDisplayUnits(LabelSheetDialog::Units::kMm);
    QCOMPARE(d.HeightEdit->value(), 50.8);
    QCOMPARE(Described(d.Sheet()), Described(in_inches));
    // The drawing has to follow the chooser too: it shows the two columns of 5163, not the three
    // of L7160 chosen before.
    QCOMPARE(d.Drawing->Sheet().geometry.across, 2);
    QVERIFY(!d.ChooseSheet(QStringLiteral("NoSuchSheet")));
  }

  // A sheet of the user's own is saved under a name, listed with the products, found by --sheet
  // too, and deleted again.
  void ownSheetsAreSavedListedAndDeleted() {
    {
      LabelSheetDialog d(Sources());
      // These figures make a sheet that fits A4: 3 x 70 mm is the full 210 mm width, and 4.5 + 8 x
      // 36 = 292.5 mm stays within the height of 297 mm.
      d.WidthEdit->setValue(70);
      d.HeightEdit->setValue(36);
      d.AcrossEdit->setValue(3);
      d.DownEdit->setValue(8);
      d.TopEdit->setValue(4.5);
      d.LeftEdit->setValue(0);
      d.PitchXEdit->setValue(70);
      d.PitchYEdit->setValue(36);
      // Set up before the click, because the click opens a modal dialog and does not return until
      // that dialog is closed.
      quillory::testing::WhenModal<QInputDialog>([](QInputDialog* ask) {
        ask->setTextValue(QStringLiteral("Office stock"));
        ask->accept();
      });
      QTest::mouseClick(d.SaveSheetButton, Qt::LeftButton);
      QVERIFY(messages_.empty());
      // The "own:" prefix in the row's data marks a sheet as the user's, whatever its visible text
      // says.
      QCOMPARE(d.SheetList->currentItem()->data(Qt::UserRole).toString(),
               QStringLiteral("own:Office stock"));
      QVERIFY(d.DeleteSheetButton->isEnabled());
    }
    // Asked for in other capitals than it was saved with: names are found without regard to case.
    const auto saved = FindCustomSheet(QStringLiteral("office STOCK"));
    QVERIFY(saved.has_value());
    QCOMPARE(QString::fromStdString(FormatSheetGeometry(*saved)),
             QStringLiteral("A4;70;36;3;8;4.5;0;70;36;0"));
    // A separate process shares no memory with this one, so it can list the sheet only if saving
    // really wrote it to the settings on disk. QUILLORY_BIN_DIR has to name the folder that holds
    // the built program.
    QProcess tool;
    tool.start(qEnvironmentVariable("QUILLORY_BIN_DIR") + QStringLiteral("/quillory-table"),
               {QStringLiteral("labels"), QStringLiteral("--list-sheets")});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY(QString::fromLocal8Bit(tool.readAllStandardOutput())
                .contains(QStringLiteral("Office stock  (your own)  70 x 36 mm  3 x 8  A4")));
    LabelSheetDialog again(Sources());
    again.SheetSearch->setText(QStringLiteral("office"));
    QCOMPARE(ShownCodes(again), QStringList{"Office"});
    QVERIFY(again.ChooseSheet(QStringLiteral("Office stock")));
    QCOMPARE(again.Sheet().geometry.pitch_y, 36.0);
    // Deletes the sheet chosen just before. The search text "office" is still in force, so the
    // list has no visible rows once the sheet is gone.
    QTest::mouseClick(again.DeleteSheetButton, Qt::LeftButton);
    QVERIFY(!FindCustomSheet(QStringLiteral("Office stock")));
    QVERIFY(ShownCodes(again).isEmpty());
  }

  // Labels run down a column before going on to the next. Starting at column 2, row 6 of a 2 x 7
  // sheet leaves only rows 6 and 7 of the last column, so two entries go on the first page and the
  // other 14 fill the second exactly.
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
      // Page numbers in the found text count from 0, unlike those RenderPdfPage takes, which count
      // from 1.
      QCOMPARE(found[0].page, i <= 2 ? 0 : 1);
    }
    QVERIFY(pdf.Find(QStringLiteral("Baker")).empty());
  }

  // The Find result: the records it lists, in its order; while it still searches, a refusal.
  void printsTheFindResult() {
    // Record numbers count from 0, so 16 is Baker and 3 is Ash04. They are in falling order to
    // show that the result's own order is kept and not sorted by name or number. An empty optional
    // means the search is still running.
    std::optional<std::vector<std::uint32_t>> records = std::vector<std::uint32_t>{16, 3};
    SheetSources sources = Sources();
    // Captured by reference, so that the reset() further down reaches the window that is already
    // open. The variable is declared before the window and therefore outlives it.
    sources.find_records = [&records] { return records; };
    LabelSheetDialog d(sources);
    QVERIFY(d.FindEntries->isEnabled());
    d.FindEntries->setChecked(true);
    QCOMPARE(d.FindEntries->text(), QStringLiteral("The Find result (2 entries)"));
    QCOMPARE(d.Summary->text(), QStringLiteral("2 labels on 1 sheet"));
    const SheetJob job = d.Job();
    QCOMPARE(job.EntryCount(), qint64(2));
    QCOMPARE(job.entries->Lines(0), (QStringList{QStringLiteral("Baker"), QStringLiteral("Mill")}));
    QCOMPARE(job.entries->Lines(1).first(), QStringLiteral("Ann Ash04"));
    // The search starts again after the window has counted its two entries. Print has to ask the
    // callback anew instead of relying on what it was told earlier.
    records.reset();
    ToPdf(d, Pdf("find.pdf"));
    QTest::mouseClick(d.PrintButton, Qt::LeftButton);
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].text, QStringLiteral("The Find window is still searching. Print the "
                                               "labels when it has finished."));
    QVERIFY(!QFileInfo::exists(Pdf("find.pdf")));
  }

  // Sheet, figures, units, inset, placement, font, first label and printer come back in the next
  // window, the offset for the printer it was set for only; outlines and copies do not; the
  // Print Label dialog keeps its fixed start values.
  void remembersTheLastChoicesForThisWindowOnly() {
    {
      LabelSheetDialog d(Sources());
      QVERIFY(d.ChooseSheet(QStringLiteral("L7160")));
      d.TopEdit->setValue(15.5);
      d.FirstColumnEdit->setValue(1);
      d.FirstRowEdit->setValue(4);
      d.CopiesEdit->setValue(2);
      d.OutlinesBox->setChecked(true);
      d.InsetEdit->setValue(3);
      d.PlacementCombo->setCurrentIndex(1);
      QFont font(QStringLiteral("Liberation Serif"));
      font.setPointSizeF(12.5);
      font.setItalic(true);
      d.SetLabelFont(font);
      // The printer has to be chosen before the offsets are set. Changing the printer loads the
      // offset kept for that printer, so figures entered earlier would be replaced.
      ToPdf(d, Pdf("remember.pdf"));
      d.OffsetXEdit->setValue(1.2);
      d.OffsetYEdit->setValue(-0.8);
      // Printing is what stores the choices; the refusal test below shows that a print that is
      // turned down stores none.
      QTest::mouseClick(d.PrintButton, Qt::LeftButton);
      // The message argument can be evaluated even when the check passes, so messages_[0] is read
      // only if the list has an entry.
      QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    }
    QCOMPARE(quillory::testing::Stored(QStringLiteral("LabelSheetFont")),
             QStringLiteral("Liberation Serif,12.5,italic"));
    LabelSheetDialog again(Sources());
    QCOMPARE(again.SheetList->currentItem()->text().section(' ', 0, 0), QStringLiteral("L7160"));
    // Copies and outlines start afresh.
    QCOMPARE(Described(again.Sheet()),
             QStringLiteral("A4 63.5x38.1 3x7 top 15.5 left 7.21 pitch 66.04,38.1 first 1,4 "
                            "copies 1 plain inset 3 top offset 1.2,-0.8"));
    QCOMPARE(again.LabelFont().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(again.LabelFont().pointSizeF(), 12.5);
    QVERIFY(again.LabelFont().italic() && !again.LabelFont().bold());
    QCOMPARE(again.PrinterCombo->currentText(), LabelSheetDialog::PdfChoiceText());
    QCOMPARE(again.PdfFileEdit->text(), Pdf("remember.pdf"));
    // Another printer has an offset of its own.
    again.PrinterCombo->insertItem(0, QStringLiteral("Office (not found)"),
                                   QStringLiteral("Office"));
    // Nothing was stored for the printer "Office", so its offset is 0. Going back to the PDF
    // choice below has to bring 1.2 back, not keep the 0 on screen.
    again.PrinterCombo->setCurrentIndex(0);
    QCOMPARE(again.OffsetXEdit->value(), 0.0);
    again.PrinterCombo->setCurrentIndex(
        again.PrinterCombo->findText(LabelSheetDialog::PdfChoiceText()));
    QCOMPARE(again.OffsetXEdit->value(), 1.2);

    // Built while the sheet window's choices are still stored, so any setting shared by the two
    // dialogs would show up in these start values.
    LabelDialog single(program_->query);
    QCOMPARE(single.SpinEdit1->value(), 100);
    QCOMPARE(single.SpinEdit2->value(), 300);
    QCOMPARE(single.SpinEdit3->value(), 2);
    QCOMPARE(single.SpinEdit7->value(), 1);
  }

  // Hand-edited nonsense: figures that make no sheet give the product back; a font that is no
  // font gives the start font; a family that is not installed prints in a sans serif that is,
  // and the window says which.
  void storedNonsenseComesBackAsASoundSheet() {
    // The horizontal pitch of 50 mm is less than the label width of 99.1 mm, so these labels would
    // overlap. No product name is stored with them, and the start sheet L7163 comes back.
    quillory::testing::Store(QStringLiteral("LabelSheetGeometry"),
                             QStringLiteral("A4;99.1;38.1;2;7;15.15;4.65;50;38.1;0"));
    // "huge" is not a size, so the entry is not used. The offset of 300 mm below is likewise
    // refused and read as 0; its key ends in the printer's name, which is how each printer keeps
    // its own.
    quillory::testing::Store(QStringLiteral("LabelSheetFont"), QStringLiteral("Arial,huge"));
    quillory::testing::Store(QStringLiteral("LabelSheetOffset PDF file"), QStringLiteral("300,1"));
    {
      LabelSheetDialog d(Sources());
      QCOMPARE(d.Sheet().geometry, FindSheetProduct("L7163")->geometry);
      QCOMPARE(SheetFontChoice(d.LabelFont()).family, DefaultSheetFontChoice().family);
      QCOMPARE(d.OffsetXEdit->value(), 0.0);
    }
    // This entry is well formed, unlike the one before, but its family is missing on the machine.
    // The window therefore falls back to another family and says so in the note.
    quillory::testing::Store(QStringLiteral("LabelSheetFont"),
                             QStringLiteral("MS Sans Serif,10,bold"));
    LabelSheetDialog d(Sources());
    QCOMPARE(d.LabelFont().family(), FallbackSansFamily());
    QVERIFY(!d.FontNote->isHidden());
    QCOMPARE(d.FontNote->text(),
             QStringLiteral("MS Sans Serif is not installed: the labels print in %1.")
                 .arg(FallbackSansFamily()));
  }

  // Each case starts from a window that could print, makes one thing wrong and expects one exact
  // message. For labels beyond the paper, 15.15 + 8 x 38.1 = 319.95 mm runs past the 297 mm of A4,
  // shown as 22.9 mm too far. The pitch of 90 mm is less than the width of 99.1 mm, so those
  // labels overlap.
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
        {"labels beyond the paper", [](LabelSheetDialog& d) { d.DownEdit->setValue(8); },
         QStringLiteral("The labels do not fit on the paper (210.0 x 297.0 mm): row 8 of 8 "
                        "ends 22.9 mm beyond its bottom edge.")},
        {"overlapping labels", [](LabelSheetDialog& d) { d.PitchXEdit->setValue(90); },
         QStringLiteral("The labels overlap: the horizontal pitch of 90 mm is less than the label "
                        "width of 99.1 mm")},
        {"no entries under the letter",
         [this](LabelSheetDialog& d) {
           // Closes the query that all tests share, which leaves the letter without entries. The
           // loop below opens it again for the cases that follow.
           program_->query.Close();
           d.LetterEntries->setChecked(true);
         },
         QStringLiteral("There are no entries under 'A' to print labels for.")},
        {"a printer that is gone",
         [](LabelSheetDialog& d) {
           // The row's data holds the printer's name and its text is only for show, so the message
           // has to name 'GoneQueue' and not "Gone (not found)".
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
      // Comes before the case's own change, because some cases replace the printer or the file
      // name set here.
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
    QCOMPARE(quillory::testing::Stored(QStringLiteral("LabelSheetGeometry")),
             QStringLiteral("<missing>"));
  }

  // A PDF file where no file can be made is refused before anything prints, with the reason.
  void aPdfThatCannotBeWrittenIsRefusedWithTheReason() {
    LabelSheetDialog d(Sources());
    d.PrinterCombo->setCurrentIndex(d.PrinterCombo->findText(LabelSheetDialog::PdfChoiceText()));
    // The folder /proc exists, but the system lets nobody create files in it, not even root, so
    // the refusal does not depend on who runs the test.
    d.PdfFileEdit->setText(QStringLiteral("/proc/version"));
    QTest::mouseClick(d.PrintButton, Qt::LeftButton);
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].text,
             QStringLiteral("The PDF file /proc/version cannot be written: no file can be made in "
                            "the folder /proc (no such file or directory)."));
    QVERIFY(d.result() != QDialog::Accepted);
  }

  // Print Test Sheet: every label's outline and number on one page, the window left open.
  void printsATestSheetAndStaysOpen() {
    LabelSheetDialog d(Sources());
    QVERIFY(d.ChooseSheet(QStringLiteral("L7160")));
    ToPdf(d, Pdf("test.pdf"));
    d.show();
    QTest::mouseClick(d.TestSheetButton, Qt::LeftButton);
    QVERIFY(messages_.empty());
    QVERIFY(d.isVisible());
    // Success is reported in the summary line; a message box would have been recorded and failed
    // the check above.
    QCOMPARE(d.Summary->text(),
             QStringLiteral("Test sheet printed to PDF file %1").arg(Pdf("test.pdf")));
    const auto pdf = quillory::testing::ReadPdfText(Pdf("test.pdf"));
    QCOMPARE(pdf.pages, 1);
    // One "Column" for each of the 3 x 7 labels. The absence of "Ash01" below shows that no entry
    // is printed on a test sheet.
    QCOMPARE(int(pdf.Find(QStringLiteral("Column")).size()), 21);
    QVERIFY(pdf.Find(QStringLiteral("Ash01")).empty());
    d.reject();
  }

  // The same choices give the same pages from the window and from quillory-table labels.
  void commandLineGivesTheSamePdf() {
    // Each choice made here has its counterpart among the tool's arguments below, and a change to
    // one side needs the same change to the other. The left margin of 4.65 and the horizontal
    // pitch of 101.6 are not set here, but the tool takes both figures of a pair, so they are
    // written out there.
    LabelSheetDialog d(Sources());
    QVERIFY(d.ChooseSheet(QStringLiteral("L7162")));
    d.FirstColumnEdit->setValue(2);
    d.FirstRowEdit->setValue(3);
    d.CopiesEdit->setValue(2);
    d.OutlinesBox->setChecked(true);
    d.TopEdit->setValue(13.5);
    d.PitchYEdit->setValue(34);
    d.InsetEdit->setValue(3);
    d.PlacementCombo->setCurrentIndex(1);
    d.SetLabelFont(SheetFont({"Liberation Sans", 11, true, false}));
    ToPdf(d, Pdf("window.pdf"));
    QTest::mouseClick(d.PrintButton, Qt::LeftButton);
    QVERIFY(messages_.empty());
    QProcess tool;
    // The letter and the sheet code are given in small letters, so this also checks that the tool
    // ignores case in both.
    tool.start(qEnvironmentVariable("QUILLORY_BIN_DIR") + QStringLiteral("/quillory-table"),
               {QStringLiteral("labels"),
                QString::fromStdString(folder_),
                QStringLiteral("--letter"),
                QStringLiteral("a"),
                QStringLiteral("--sheet"),
                QStringLiteral("l7162"),
                QStringLiteral("--first"),
                QStringLiteral("2,3"),
                QStringLiteral("--copies"),
                QStringLiteral("2"),
                QStringLiteral("--outline"),
                QStringLiteral("--margins"),
                QStringLiteral("13.5,4.65"),
                QStringLiteral("--pitch"),
                QStringLiteral("101.6,34"),
                QStringLiteral("--inset"),
                QStringLiteral("3"),
                QStringLiteral("--valign"),
                QStringLiteral("top"),
                QStringLiteral("--font"),
                QStringLiteral("Liberation Sans,11,bold"),
                QStringLiteral("--dpi"),
                QStringLiteral("600"),
                QStringLiteral("--pdf"),
                Pdf("tool.pdf")});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    const auto window = quillory::testing::ReadPdfText(Pdf("window.pdf"));
    const auto command = quillory::testing::ReadPdfText(Pdf("tool.pdf"));
    QVERIFY(window.ok && command.ok);
    // 16 entries in 2 copies are 32 labels. From column 2, row 3 of a sheet of 2 x 8, the first
    // page takes 6, the second 16 and the third the last 10.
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
      // Starts at a count no preview can have, so the comparison fails if the preview never
      // opened.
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
      // Closing the preview leaves the window's result at its initial value, Rejected. Printing
      // from the preview also finishes the window behind it with Accepted.
      QCOMPARE(d.result(), int(print ? QDialog::Accepted : QDialog::Rejected));
      if (print) QCOMPARE(quillory::testing::ReadPdfText(file).pages, pages);
    }
  }

  // The preview draws the page it shows and reads only that page's entries, whatever the job's
  // size: a hundred thousand entries, 7143 pages.
  void previewReadsOnlyThePageShown() {
    // Stands in for a huge table and notes every entry it is asked for, so the test can tell
    // exactly which ones were read.
    struct Counting : SheetEntrySource {
      std::vector<std::int64_t> asked;
      std::int64_t Count() const override { return 100000; }
      QStringList Lines(std::int64_t entry) override {
        asked.push_back(entry);
        return {QStringLiteral("Entry %1").arg(entry), QStringLiteral("Street")};
      }
    };
    auto entries = std::make_shared<Counting>();
    SheetJob job;
    job.entries = entries;
    job.font = SheetFont(DefaultSheetFontChoice());
    SheetPreviewDialog preview(job);
    preview.show();
    // Entries are read when the page is painted, so the window has to be on screen, and its
    // waiting events handled, before the list is looked at.
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCoreApplication::processEvents();
    QCOMPARE(preview.PageCount(), 7143);
    QCOMPARE(preview.PageText(), QStringLiteral("Page 1 of 7143"));
    // The window system may have the page painted more than once while it opens, so repeated
    // requests are dropped and only the set of entries counts.
    std::sort(entries->asked.begin(), entries->asked.end());
    entries->asked.erase(std::unique(entries->asked.begin(), entries->asked.end()),
                         entries->asked.end());
    QCOMPARE(entries->asked,
             (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    entries->asked.clear();
    // Pages count from 0 here, so 7142 is the last of 7143. The pages before it hold 7142 x 14 =
    // 99988 labels, which leaves entries 99988 to 99999, twelve in all, for this one.
    preview.View->SetCurrentPage(7142);
    // repaint() draws at once instead of waiting for the event loop, so the requests are already
    // noted when the checks run.
    preview.View->repaint();
    QCOMPARE(preview.PageText(), QStringLiteral("Page 7143 of 7143"));
    QCOMPARE(entries->asked, (std::vector<std::int64_t>{99988, 99989, 99990, 99991, 99992, 99993,
                                                        99994, 99995, 99996, 99997, 99998, 99999}));
  }

  // The window and its preview fit a screen of 1024 x 600, title bar and panel aside.
  void fitsASmallScreen() {
    LabelSheetDialog d(Sources());
    // The larger of the two hints, since a layout does not let the window get smaller than its
    // minimum. The limits below leave 24 pixels of width and 60 of height for the frame and the
    // panel.
    const QSize window = d.sizeHint().expandedTo(d.minimumSizeHint());
    QVERIFY2(window.width() <= 1000 && window.height() <= 540,
             qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
    ToPdf(d, Pdf("small.pdf"));
    QSize preview_size;
    quillory::testing::WhenModal<SheetPreviewDialog>(
        [&](SheetPreviewDialog* preview) { preview_size = preview->size(); });
    QTest::mouseClick(d.PreviewButton, Qt::LeftButton);
    QVERIFY2(
        preview_size.width() <= 1000 && preview_size.height() <= 540,
        qPrintable(QStringLiteral("%1 x %2").arg(preview_size.width()).arg(preview_size.height())));
  }
};

// Creates the application object and runs the private slots in the order they are declared. The
// class has Q_OBJECT inside a .cpp file, so the generated .moc file has to be included after it.
QTEST_MAIN(LabelSheetDialogTest)
#include "tst_label_sheet_dialog.moc"
