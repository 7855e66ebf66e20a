// File, Import ... and Export ... through the real dialogs: a round trip between two tables, the
// fault list that appends nothing, shortening on request, and the grid and counts afterwards.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "data/TableFile.h"
#include "support/RecordMessages.h"
#include "support/TestTable.h"
#include "support/WhenModal.h"
#include "toolkit/Application.h"
#include "toolkit/DBGrid.h"
#include "toolkit/TabSet.h"
#include "transfer/ImportDialogs.h"
#include "transfer/TransferDialogs.h"

using namespace quillory;
using quillory::testing::TestEntry;

namespace {

using quillory::testing::WhenModal;

// Types a path into the file dialog and presses its Open or Save button.
void ChooseFile(const QString& path) {
  // `path` is captured by value because the handler runs after ChooseFile has returned, when a
  // temporary passed by the caller no longer exists.
  WhenModal<QFileDialog>([path](QFileDialog* dialog) {
    // "fileNameEdit" is the object name Qt gives the name field of its own widget file dialog.
    // QVERIFY returns from this lambda when the field is not found, before the null pointer is
    // used.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(path);
    // QFileDialog declares accept() protected while QDialog has it public, hence the cast; the
    // call is virtual and still runs the file dialog's own accept().
    static_cast<QDialog*>(dialog)->accept();
  });
}

// Puts the eleven text fields into one vector, so that a single == compares a whole entry and the
// round trip needs no list of comparisons.
std::vector<std::string> Fields(const TestEntry& e) {
  return {e.name1, e.name2, e.street, e.area,   e.town,  e.postcode,
          e.phone, e.fax,   e.notes1, e.notes2, e.notes3};
}

}  // namespace

// QtTest runs initTestCase once, then init, one test slot and cleanup for each test. The messages,
// the scratch folder and the window are members because the slots and helpers share them; a test
// first calls Start to get a window.
class TransferCommandsTest : public QObject {
  Q_OBJECT
  std::vector<QString> messages_;
  // Holds the settings file and the files a test writes. Replacing it in init deletes the previous
  // folder with its contents.
  std::unique_ptr<QTemporaryDir> scratch_;
  std::unique_ptr<MainWindow> window_;

  // Dereferences the pointer unchecked, so it may be used only between Start and the next reset of
  // window_.
  MainWindow& W() { return *window_; }
  // The panel reads "shown : total": with M selected and three entries of which two begin with M
  // it is "2 : 3 Entries".
  QString Counts() { return W().StatusPanelText(1); }
  QString Path(const char* name) { return scratch_->filePath(QString::fromLatin1(name)); }

  // Opens a fresh main window on the table in `folder`. Calling it again within a test acts like a
  // later run of the program, because the settings file stays the same until the next init.
  void Start(const std::string& folder) {
    // The old window must be gone before the new folder is stored and the next window is built, so
    // that two windows never exist side by side.
    window_.reset();
    quillory::testing::Store("Database", QString::fromStdString(folder));
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Imports `path` through the menu; `report` sees the report dialog and presses a button.
  void Import(const QString& path, std::function<void(ImportReportDialog*)> report) {
    // Both handlers are registered before the trigger, in the order the dialogs appear: first the
    // file dialog, then the report. The dialogs run inside trigger(), so callers can check the
    // table as soon as Import returns.
    ChooseFile(path);
    WhenModal<ImportReportDialog>(report);
    W().Import1->trigger();
  }

  // Opened without QIODevice::Text, so the "\r\n" line ends and the UTF-8 bytes in `text` reach
  // the disk unchanged on every platform. The file is closed when `file` goes out of scope.
  void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // The strings hold windows-1252 bytes: FC is ü, DF is ß and 80 is the euro sign. Two literals
  // are split after such a byte because a hex escape takes in every hex digit that follows, so
  // "\xDF" directly before "e 5" would read as one longer escape.
  static std::vector<TestEntry> Entries() {
    return {{"M\xFCller", "Lotte",
             "Hauptstra\xDF"
             "e 5",
             "", "Port Elvery", "PE1 2AB", "01632 960111", "",
             "Owes \x80"
             "20, soon",
             "", "third"},
            {"Acme Ltd", "", "", "", "Leeds", "", "0113 496 0000"},
            // Line breaks and a tab, as other programs leave them in a table.
            {"Meyer", "Jo", "1 High St\r\nFlat 2", "", "", "", "", "01632 960112", "a\tb\nc"}};
  }

 private slots:
  // The recorder is given the address of messages_, which is why init empties that vector in
  // place. Tests that expect no complaint check that it is still empty.
  void initTestCase() {
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
  }

  void init() {
    messages_.clear();
    scratch_ = std::make_unique<QTemporaryDir>();
    // Points the settings at a file in the new scratch folder, so each test begins without stored
    // settings and leaves none behind for the next.
    qputenv("QUILLORY_REGISTRY", scratch_->filePath(QStringLiteral("hive.reg")).toLocal8Bit());
  }

  // QtTest calls this after a failed test too, so the window closes while the scratch folder and
  // its settings file still exist.
  void cleanup() { window_.reset(); }

  // Writes the three entries to a vCard file and reads them into a second table. The second table
  // starts empty, so no entry can be left out as already present.
  void RoundTripThroughTheDialogs() {
    const std::string from = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(from, Entries());
    Start(from);
    // The tabs count from A = 0, so index 12 is M, which holds Müller and Meyer but not Acme Ltd.
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(12).center());
    QCOMPARE(Counts(), QStringLiteral("2 : 3 Entries"));

    // Export: the dialog offers the letter's entries and all of them; all, as vCard.
    const QString file = Path("contacts.vcf");
    // On export the file dialog comes after this one, the reverse of the import, so ChooseFile is
    // called inside the handler and before accept().
    WhenModal<ExportDialog>([&](ExportDialog* dialog) {
      QCOMPARE(dialog->LetterEntries->text(), QStringLiteral("Entries under 'M' (2)"));
      QCOMPARE(dialog->EveryEntry->text(), QStringLiteral("All entries (3)"));
      QVERIFY(dialog->LetterEntries->isChecked());
      dialog->EveryEntry->setChecked(true);
      dialog->VCardFormat->setChecked(true);
      ChooseFile(file);
      dialog->accept();
    });
    W().Export1->trigger();
    // The message argument may be evaluated even when the check passes; the conditional keeps
    // front() from being called on an empty vector.
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_.front()));
    QVERIFY(QFile::exists(file));

    // Import into an empty table, under M: the summary, OK, and the grid and counts follow.
    const std::string to = quillory::testing::MakeTempFolder();
    CreateEntryTable(to);
    Start(to);
    // M is selected before the import so that the later "2 : 3" and the two grid rows show the
    // view being refreshed without another click.
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(12).center());
    QCOMPARE(Counts(), QStringLiteral("0 : 0 Entries"));
    Import(file, [](ImportReportDialog* report) {
      QCOMPARE(report->Summary->text(), QStringLiteral("3 entries from contacts.vcf"));
      QVERIFY(report->Details->isHidden());
      // OkButton is a null pointer when there is nothing to append, as with a fault list, so it is
      // checked before it is clicked.
      QVERIFY(report->OkButton != nullptr);
      report->OkButton->click();
    });
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_.front()));
    QCOMPARE(Counts(), QStringLiteral("2 : 3 Entries"));
    QCOMPARE(W().DBGrid1->model()->rowCount(), 2);
    const std::vector<TestEntry> back = quillory::testing::ReadTestTable(to);
    const std::vector<TestEntry> expected = Entries();
    // The sizes must agree before the loop, which indexes `expected` by the size of `back`. The
    // comparison then covers order as well as content, including Meyer's "\r\n" and tab.
    QCOMPARE(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i) QVERIFY(Fields(back[i]) == Fields(expected[i]));

    // The current letter only, as CSV.
    const QString csv = Path("m.csv");
    WhenModal<ExportDialog>([&](ExportDialog* dialog) {
      // LetterEntries is left as the dialog presets it, checked because M has entries, so Acme Ltd
      // stays out of this file.
      dialog->CsvFormat->setChecked(true);
      ChooseFile(csv);
      dialog->accept();
    });
    W().Export1->trigger();
    QFile written(csv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The header and the two M entries, whose street and note hold a line break each.
    QCOMPARE(written.readAll().count('\n'), 5);
  }

  // The export offers what the grid shows: after Find showed an entry under no letter no tab is
  // selected, and the list is that entry's group (never a letter worked out from the tab strip).
  void ExportOffersTheGroupTheGridShows() {
    const std::string folder = quillory::testing::MakeTempFolder();
    // Records are numbered from 0 in this order: Meyer is 0, the two names starting with 2 are 1
    // and 2, and the empty name is 3.
    quillory::testing::WriteTestTable(folder, {{"Meyer"}, {"2nd Avenue Deli"}, {"24 Hours"}, {""}});
    Start(folder);
    struct Case {
      std::uint32_t record;  // shown as Find shows it
      const char* offered;
    };
    // Meyer comes last to show that a letter is offered again after two groups that have no tab.
    // The entry with the empty name has no initial to quote, hence "in the list".
    const Case cases[] = {
        {1, "Entries under '2' (2)"},
        {3, "Entries in the list (1)"},
        {0, "Entries under 'M' (1)"},
    };
    for (const Case& c : cases) {
      W().ShowRecord(c.record);
      QString offered;
      WhenModal<ExportDialog>([&](ExportDialog* dialog) {
        // The text is copied out while the dialog exists and compared after trigger(), where a
        // failed QCOMPARE ends the test and not just this lambda.
        offered = dialog->LetterEntries->text();
        dialog->reject();
      });
      W().Export1->trigger();
      QCOMPARE(offered, QString::fromLatin1(c.offered));
    }
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_.front()));
  }

  // Each format the export dialog offers writes its own file; the dialog keeps the last one.
  void EachFormatOfTheExportDialog() {
    const std::string folder = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder, Entries());
    Start(folder);
    // `button` is a pointer to member because every export opens a new dialog object;
    // dialog->*form.button finds the same choice in each.
    struct Form {
      QRadioButton* ExportDialog::*button;
      const char* file;
      QByteArray start;
    };
    // The spreadsheet form starts with the UTF-8 byte order mark EF BB BF and readable headings,
    // the plain CSV with the field names and no mark.
    const Form forms[] = {
        {&ExportDialog::VCardFormat, "a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\n"},
        {&ExportDialog::VCard4Format, "b.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\n"},
        {&ExportDialog::SpreadsheetFormat, "c.csv",
         "\xEF\xBB\xBFSurname / Company,Christian Names,"},
        {&ExportDialog::CsvFormat, "d.csv", "NAME1,NAME2,STREET,"},
    };
    QVERIFY2(ExportDialog(QStringLiteral("Q"), 0, 3, nullptr).EveryEntry->isChecked(),
             "all entries when the letter has none");
    // vCard 3.0 the first time, then the format chosen last, also in a later run.
    QRadioButton* ExportDialog::*last = &ExportDialog::VCardFormat;
    for (const Form& form : forms) {
      // Before the third form the window is rebuilt, so the vCard 4.0 choice expected next can
      // only come from the stored settings. Comparing addresses works because `form` is a
      // reference into the array.
      if (&form == &forms[2]) Start(folder);
      WhenModal<ExportDialog>([&](ExportDialog* dialog) {
        QVERIFY((dialog->*last)->isChecked());
        // Four of the six choose the format and the others the entries. A format added to the
        // dialog fails here until the table above covers it.
        QCOMPARE(dialog->findChildren<QRadioButton*>().size(), 6);
        (dialog->*form.button)->setChecked(true);
        ChooseFile(Path(form.file));
        dialog->accept();
      });
      W().Export1->trigger();
      last = form.button;
      QFile written(Path(form.file));
      QVERIFY2(written.open(QIODevice::ReadOnly), form.file);
      QVERIFY2(written.readAll().startsWith(form.start), form.file);
    }
    QVERIFY(messages_.empty());
  }

  // Settings that cannot be written do not stop an export or make a written one look failed.
  void ExportWithSettingsThatCannotBeWritten() {
    const std::string folder = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder, Entries());
    Start(folder);
    // A plain file stands where the settings path needs a folder, so the hive can be neither
    // opened nor created there. This follows Start, whose stored folder setting still had to be
    // readable.
    WriteFile(Path("not-a-folder"), "x");
    qputenv("QUILLORY_REGISTRY", Path("not-a-folder/hive.reg").toLocal8Bit());
    WhenModal<ExportDialog>([&](ExportDialog* dialog) {
      dialog->CsvFormat->setChecked(true);
      dialog->EveryEntry->setChecked(true);
      ChooseFile(Path("e.csv"));
      dialog->accept();
    });
    W().Export1->trigger();
    QFile written(Path("e.csv"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY(text.startsWith("NAME1,NAME2,"));
    QVERIFY(text.contains("Acme Ltd"));
    // Reading such settings warns once that the defaults are used; nothing else is said.
    for (const QString& message : messages_) {
      QVERIFY2(message.startsWith(QStringLiteral("The settings file")), qPrintable(message));
    }
    window_.reset();  // closing may report the settings; the export is what this test is about
  }

  void FaultsAreListedAndNothingIsAppended() {
    const std::string folder = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder, {{"Abel"}});
    Start(folder);
    const QString file = Path("bad.vcf");
    WriteFile(
        file,
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Good\r\nN:Good;One\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Petr\r\nN:Dvo\xC5\x99\xC3\xA1k;Petr\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nN:Lee;Ann\r\nADR:;;" +
            QByteArray(101, 's') + ";;;;\r\nEND:VCARD\r\n");
    Import(file, [](ImportReportDialog* report) {
      QCOMPARE(report->Summary->text(),
               QStringLiteral("2 faults in bad.vcf; nothing was imported"));
      QCOMPARE(report->Details->toPlainText(),
               QStringLiteral("bad.vcf: line 9: 'ř' (U+0159) in NAME1 (from N) of card 2, "
                              "Petr: not in the table's code page (windows-1252)\n"
                              "bad.vcf: line 15: STREET (from ADR) of card 3, Ann: 101 "
                              "characters, longer than its 100"));
      QVERIFY(report->OkButton == nullptr);
      QVERIFY(report->ShortenButton == nullptr);  // shortening cannot mend the first fault
      report->CopyButton->click();
      QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("card 3, Ann")));
      report->reject();
    });
    // Card 1 had no fault, yet it was not appended either: an import with faults adds nothing
    // unless the user picks a way through.
    QCOMPARE(quillory::testing::ReadTestTable(folder).size(), 1u);
    QCOMPARE(Counts(), QStringLiteral("1 : 1 Entries"));

    // Only a text too long: Shorten Texts checks again, lists what it cut, and OK appends.
    const QString long_file = Path("long.vcf");
    WriteFile(long_file, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nN:Lee;Ann\r\nADR:;;" +
                             QByteArray(101, 's') + ";;;;\r\nEND:VCARD\r\n");
    ChooseFile(long_file);
    WhenModal<ImportReportDialog>([](ImportReportDialog* report) {
      QVERIFY(report->ShortenButton != nullptr);
      // The click on ShortenButton below opens the second report, so the handler for it has to be
      // in place first.
      WhenModal<ImportReportDialog>([](ImportReportDialog* again) {
        QCOMPARE(again->Summary->text(),
                 QStringLiteral("1 entry from long.vcf\n1 text shortened to fit"));
        QCOMPARE(again->Details->toPlainText(),
                 QStringLiteral("long.vcf: line 5: STREET (from ADR) of card 1, Ann: shortened "
                                "from 101 to 100 characters"));
        again->OkButton->click();
      });
      report->ShortenButton->click();
    });
    W().Import1->trigger();
    const std::vector<TestEntry> entries = quillory::testing::ReadTestTable(folder);
    QCOMPARE(entries.size(), 2u);
    QCOMPARE(entries[1].street, std::string(100, 's'));
    // The view stays on A with Abel, so the new entry Lee raises only the total.
    QCOMPARE(Counts(), QStringLiteral("1 : 2 Entries"));
  }

  // A mail program's CSV export: the columns step shows the guess and takes a change, the check
  // boxes check again, a second import of the same file adds nothing.
  void OtherProgramsCsvThroughTheColumnsStep() {
    const std::string folder = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder, {{"Abel"}});
    Start(folder);
    // The fixture is read from the source tree, so QUILLORY_SOURCE_DIR has to be set when this
    // test runs.
    const QString file = qEnvironmentVariable("QUILLORY_SOURCE_DIR") +
                         QStringLiteral("/tests/exchange/fixtures/thunderbird-en.csv");
    // Registers a handler for the columns dialog that checks the guess, changes one target and
    // queues `report` for the dialog after it. `report` is copied into the lambda because it runs
    // later than this call.
    auto columns = [](std::function<void(ImportReportDialog*)> report) {
      WhenModal<ImportColumnsDialog>([report](ImportColumnsDialog* dialog) {
        QCOMPARE(dialog->Columns->item(1, 0)->text(), QStringLiteral("Last Name"));
        QCOMPARE(dialog->Columns->item(1, 1)->text(), QStringLiteral("Lee"));
        QCOMPARE(dialog->Targets[8]->currentText(), QStringLiteral("PHONE (home number)"));
        QCOMPARE(dialog->Targets[2]->currentText(),
                 QStringLiteral("NAME1 when no surname or firm (name shown)"));
        // By the guess, the shown name fills NAME1 only when surname and firm are missing.
        // Assigned outright it wins over the surname, which is why the entry is later found as
        // "Ann Lee" and not "Lee".
        dialog->Targets[2]->setCurrentIndex(dialog->Targets[2]->findText(QStringLiteral("NAME1")));
        WhenModal<ImportReportDialog>(report);
        dialog->OkButton->click();
      });
    };
    ChooseFile(file);
    columns([](ImportReportDialog* report) {
      // section() with 0 and 1 keeps the first two lines of the summary; further lines are not
      // compared.
      QCOMPARE(report->Summary->text().section(QLatin1Char('\n'), 0, 1),
               QStringLiteral("3 entries from thunderbird-en.csv\n"
                              "without a field in the table: 2 e-mail addresses, 2 further "
                              "numbers, 2 countries, 2 firms beside a person's name, 1 region "
                              "beside a second street line (none imported)"));
      QVERIFY(report->SkipExistingBox->isChecked());
      QVERIFY(!report->KeepExtrasBox->isChecked());
      QVERIFY(report->ColumnsButton != nullptr);
      WhenModal<ImportReportDialog>([](ImportReportDialog* again) {
        QVERIFY(again->KeepExtrasBox->isChecked());
        again->OkButton->click();
      });
      // The click runs the check again and opens a new report, in which the box must still be
      // ticked.
      report->KeepExtrasBox->click();
    });
    W().Import1->trigger();
    std::vector<TestEntry> entries = quillory::testing::ReadTestTable(folder);
    QCOMPARE(entries.size(), 4u);
    QCOMPARE(entries[1].name1, std::string("Ann Lee"));
    // With the extras kept, a value that has no field of its own goes into the notes with a label
    // in front.
    QCOMPARE(entries[1].notes2, std::string("E-mail: ann@example.org"));

    ChooseFile(file);
    // The handler expects the original guess in Targets[2] again, so the change made in the first
    // import must not carry over. With the same change applied, all three entries match those in
    // the table.
    columns([](ImportReportDialog* report) {
      QCOMPARE(report->Summary->text().section(QLatin1Char('\n'), 0, 1),
               QStringLiteral("0 entries from thunderbird-en.csv\n"
                              "3 entries left out: the table has them already"));
      QVERIFY(report->OkButton == nullptr);
      report->reject();
    });
    W().Import1->trigger();
    QCOMPARE(quillory::testing::ReadTestTable(folder).size(), 4u);
  }

  // Names the table's code page lacks: the fault list offers both ways through.
  void ForeignCharactersLeftOutOrSubstituted() {
    const std::string folder = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder, {{"Abel"}});
    Start(folder);
    const QString file = Path("greek.vcf");
    // The surname is Παπά in UTF-8. None of its letters are in windows-1252, but the report counts
    // one fault for the value and names the first character, Π.
    WriteFile(file,
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nikos\r\nN:\xCE\xA0\xCE\xB1\xCF\x80\xCE\xAC;"
              "Nikos;;;\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\n"
              "FN:Ann Lee\r\nEND:VCARD\r\n");
    Import(file, [](ImportReportDialog* report) {
      QCOMPARE(report->Summary->text(),
               QStringLiteral("1 fault in greek.vcf; nothing was imported"));
      QVERIFY(report->SubstituteButton != nullptr);
      QVERIFY(report->ShortenButton == nullptr);
      WhenModal<ImportReportDialog>([](ImportReportDialog* again) {
        QCOMPARE(again->Summary->text(),
                 QStringLiteral("1 entry from greek.vcf\n1 entry left out for the faults listed"));
        QVERIFY(again->Details->toPlainText().startsWith(QStringLiteral(
            "greek.vcf: line 4: '\u03A0' (U+03A0) in NAME1 (from N) of card 1, Nikos")));
        // The faulty card has already been left out, so there is nothing more to skip.
        QVERIFY(again->SkipFaultyButton == nullptr);
        again->OkButton->click();
      });
      report->SkipFaultyButton->click();
    });
    QCOMPARE(quillory::testing::ReadTestTable(folder).size(), 2u);

    // The same file again: Lee was appended by the first import and is now left out as present, so
    // only the Greek entry is added, spelled "Papa".
    Import(file, [](ImportReportDialog* report) {
      WhenModal<ImportReportDialog>([](ImportReportDialog* again) {
        QCOMPARE(again->Summary->text(),
                 QStringLiteral("1 entry from greek.vcf\n1 entry left out: the table has them "
                                "already\n1 value with characters the table cannot hold "
                                "replaced by the nearest it can"));
        again->OkButton->click();
      });
      report->SubstituteButton->click();
    });
    const std::vector<TestEntry> entries = quillory::testing::ReadTestTable(folder);
    QCOMPARE(entries.size(), 3u);
    QCOMPARE(entries[2].name1, std::string("Papa"));
  }

  void CancelledDialogsChangeNothing() {
    const std::string folder = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder, {{"Abel"}});
    Start(folder);
    const QString file = Path("one.csv");
    // The entry is valid, so it is only the rejected report that keeps it out of the table.
    WriteFile(file, "NAME1\nAmes\n");
    Import(file, [](ImportReportDialog* report) {
      QCOMPARE(report->Summary->text(), QStringLiteral("1 entry from one.csv"));
      report->reject();
    });
    QCOMPARE(quillory::testing::ReadTestTable(folder).size(), 1u);
    // A cancelled file dialog, then a cancelled export dialog.
    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // No report handler is registered here, because cancelling the file dialog ends the import
    // before a report.
    W().Import1->trigger();
    WhenModal<ExportDialog>([](ExportDialog* dialog) { dialog->reject(); });
    W().Export1->trigger();
    QVERIFY(messages_.empty());
    QCOMPARE(quillory::testing::ReadTestTable(folder).size(), 1u);
  }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc file has to be included at the end, after
// the class.
QTEST_MAIN(TransferCommandsTest)
#include "tst_transfer_commands.moc"
