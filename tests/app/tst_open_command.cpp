// File, Open: the dialog as set up, only the chosen file's folder counts, the stored folder, and
// the failure path that a second Open repairs.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "data/LetterQuery.h"
#include "support/RecordMessages.h"
#include "support/TestTable.h"
#include "support/WhenModal.h"
#include "toolkit/Application.h"
#include "toolkit/DBGrid.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Registry.h"
#include "toolkit/TabSet.h"

using namespace quillory;
using quillory::testing::TestEntry;

namespace {

using quillory::testing::Store;
using quillory::testing::Stored;

// Runs `act` on the open dialog once it is the active modal window; closes it afterwards in any
// case, so that a failed check cannot leave exec() waiting.
void WhenDialogOpens(std::function<void(QFileDialog*)> act) {
  quillory::testing::WhenModal<QFileDialog>(std::move(act));
}

// Types a name into the dialog's file name box and presses Open.
void Choose(const QString& path) {
  WhenDialogOpens([path](QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(path);
    static_cast<QDialog*>(dialog)->accept();
  });
}

}  // namespace

class OpenCommandTest : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;
  std::unique_ptr<QTemporaryDir> settings_;
  std::string first_, second_, empty_;
  std::unique_ptr<MainWindow> window_;

  MainWindow& W() { return *window_; }
  QString Counts() { return W().StatusPanelText(1); }
  int GridRows() { return W().DBGrid1->model()->rowCount(); }
  QString Cell(int row) { return W().DBGrid1->model()->index(row, 0).data().toString(); }

  void Start(const std::string& folder) {
    Store("Database", QString::fromStdString(folder));
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

 private slots:
  void initTestCase() {
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
  }

  // Two tables (3 entries under K in the second) and a folder without one.
  void init() {
    messages_.clear();
    settings_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORY_REGISTRY", settings_->filePath(QStringLiteral("hive.reg")).toLocal8Bit());
    first_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(first_,
                                      {{.name1 = "Kemp"}, {.name1 = "Abel"}, {.name1 = "Brook"}});
    second_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(second_, {{.name1 = "Kite"},
                                                {.name1 = "Knox"},
                                                {.name1 = "Kerr"},
                                                {.name1 = "Lamb"},
                                                {.name1 = "Ames"}});
    empty_ = quillory::testing::MakeTempFolder();
  }

  void cleanup() { window_.reset(); }

  void DialogIsSetUpAsDesigned() {
    Start(first_);
    QString initial_dir;
    WhenDialogOpens([&](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Database"));
      QCOMPARE(dialog->nameFilters(), QStringList({"DataBase Files (*.dbf)"}));
      QCOMPARE(dialog->defaultSuffix(), QStringLiteral("dbf"));
      QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
      QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
      initial_dir = dialog->directory().absolutePath();
      dialog->reject();
    });
    W().Open1->trigger();
    // The stored folder is where the dialog starts.
    QCOMPARE(QDir(initial_dir), QDir(QString::fromStdString(first_)));
  }

  void OpensTheFolderOfTheChosenFileWithTheSameLetter() {
    Start(first_);
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(10).center());
    QCOMPARE(Counts(), QStringLiteral("1 : 3 Entries"));
    // A file that is not the table, in a folder that has the table: only the folder counts.
    QFile names(QString::fromStdString(second_) + "NAMES.DBF");
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write("not a table");
    names.close();
    Choose(names.fileName());
    W().Open1->trigger();
    QVERIFY(messages_.empty());
    QCOMPARE(W().Query1.DatabaseName(), second_);
    QCOMPARE(W().Table1.DatabaseName(), second_);
    QCOMPARE(W().Table1.TableName(), std::string("VESK.DBF"));
    // The K entries of the new table under the unchanged banner, with the old counts.
    QCOMPARE(GridRows(), 3);
    QCOMPARE(W().Panel1->text(), QStringLiteral(" Browse Entries under 'K'"));
    QCOMPARE(W().TabSet1->TabIndex(), 10);
    QCOMPARE(Counts(), QStringLiteral("1 : 3 Entries"));
    QCOMPARE(Stored("Database"), QString::fromStdString(second_));
  }

  void NameOfAFileThatDoesNotExistWorksLikeAnyOther() {
    Start(first_);
    Choose(QString::fromStdString(second_) + "nothing-here");
    W().Open1->trigger();
    QVERIFY(messages_.empty());
    QCOMPARE(W().Query1.DatabaseName(), second_);
    QCOMPARE(GridRows(), 1);  // Ames
  }

  void FolderWithoutTableFailsAndASecondOpenRepairs() {
    Start(first_);
    Choose(QString::fromStdString(empty_) + "VESK.DBF");
    W().Open1->trigger();
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].title, QStringLiteral("Quillory"));
    QVERIFY(!W().Query1.Active());
    QVERIFY(!W().Table1.Active());
    QCOMPARE(W().Query1.DatabaseName(), empty_);
    QCOMPARE(W().Table1.DatabaseName(), empty_);
    QCOMPARE(GridRows(), 0);
    // The failed folder is not stored by the command ...
    QCOMPARE(Stored("Database"), QString::fromStdString(first_));
    // ... and a second Open to a good folder brings the grid back.
    Choose(QString::fromStdString(second_) + "VESK.DBF");
    W().Open1->trigger();
    QCOMPARE(int(messages_.size()), 1);
    QVERIFY(W().Query1.Active());
    QCOMPARE(GridRows(), 1);
    QCOMPARE(Cell(0), QStringLiteral("Ames"));
    QCOMPARE(Stored("Database"), QString::fromStdString(second_));
  }

  void CancelWritesTheUnchangedFolder() {
    Start(first_);
    Store("Database", QStringLiteral("/somewhere/else/"));
    WhenDialogOpens([](QFileDialog* dialog) { dialog->reject(); });
    W().Open1->trigger();
    QCOMPARE(W().Query1.DatabaseName(), first_);
    QCOMPARE(Stored("Database"), QString::fromStdString(first_));
    QCOMPARE(GridRows(), 1);
  }

  void OpenAfterAFailedStartUpShowsEveryEntry() {
    Start(empty_);
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(W().Query1.SqlText(), std::string(kStartSql));
    Choose(QString::fromStdString(second_) + "VESK.DBF");
    W().Open1->trigger();
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(GridRows(), 5);  // the start text: every entry
    QCOMPARE(W().Panel1->text(), QStringLiteral("Browse Entries under 'A'"));
    QCOMPARE(Counts(), QString());
    // A is already selected: choosing it changes nothing.
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(0).center());
    QCOMPARE(GridRows(), 5);
    QCOMPARE(Counts(), QString());
    QTest::mouseClick(W().TabSet1, Qt::LeftButton, {}, W().TabSet1->TabRect(10).center());
    QCOMPARE(GridRows(), 3);
    QCOMPARE(Counts(), QStringLiteral("3 : 5 Entries"));
  }
};

QTEST_MAIN(OpenCommandTest)
#include "tst_open_command.moc"
