// Folders and files named on the command line or dropped on the main window: a folder opens its
// book as File, Open does and is stored; a vCard or CSV file opens its import, whose report names
// it; a dropped book is opened only after a yes; what the program cannot take is refused. And the
// recent books of the File menu: the last four opened, latest first, numbered, reopened by a
// choice; a folder without a table is offered for removal.
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "support/TestTable.h"
#include "support/WhenModal.h"
#include "toolkit/Application.h"
#include "toolkit/DBGrid.h"
#include "toolkit/MessageBoxes.h"
#include "transfer/ImportDialogs.h"

using namespace quillory;
using quillory::testing::Store;
using quillory::testing::Stored;
using quillory::testing::WhenModal;

class BooksTest : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;
  MsgButton answer_ = MsgButton::kOk;
  std::unique_ptr<QTemporaryDir> scratch_;
  std::unique_ptr<MainWindow> window_;
  std::string home_, other_;

  MainWindow& W() { return *window_; }
  QString Path(const char* name) { return scratch_->filePath(QString::fromLatin1(name)); }
  QString Folder(const std::string& folder) { return QString::fromStdString(folder); }
  int GridRows() { return W().DBGrid1->model()->rowCount(); }

  void Start() {
    window_.reset();
    Store("Database", Folder(home_));
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  QString WriteFile(const char* name, const QByteArray& text) {
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(text);
    return file.fileName();
  }

  // Drops the paths on the window as a file manager does, and lets the deferred work run.
  bool Drop(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = W().DBGrid1->mapTo(&W(), W().DBGrid1->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W(), &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
  }

 private slots:
  void initTestCase() {
    InitToolkit();
    SetMessageSeam([this](const MessageRequest& r) {
      messages_.push_back(r);
      return answer_;
    });
  }

  void init() {
    messages_.clear();
    answer_ = MsgButton::kOk;
    scratch_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORY_REGISTRY", scratch_->filePath(QStringLiteral("hive.reg")).toLocal8Bit());
    home_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(home_, {{"Abel"}, {"Adams"}});
    other_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(other_, {{"Avon"}, {"Baker"}, {"Arne"}});
    Start();
  }

  void cleanup() { window_.reset(); }

  // A folder opens its book as Open does (and is stored); so does a .dbf file in it, whatever
  // its name: only the folder counts. The path may lack the final separator.
  void AFolderOnTheCommandLineOpensItsBook_data() {
    QTest::addColumn<QString>("after_folder");  // what follows the folder's name
    QTest::newRow("folder") << QStringLiteral("/");
    QTest::newRow("folder without the separator") << QString();
    QTest::newRow("a .dbf file in it") << QStringLiteral("/NAMES.DBF");
  }
  void AFolderOnTheCommandLineOpensItsBook() {
    QFETCH(QString, after_folder);
    const QString given = Folder(other_).chopped(1) + after_folder;
    if (given.endsWith(QLatin1String(".DBF"))) QFile(given).open(QIODevice::WriteOnly);
    QCOMPARE(GridRows(), 2);
    W().OpenGivenPaths({given}, MainWindow::GivenBy::kCommandLine);
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    QCOMPARE(QString::fromStdString(W().Query1.DatabaseName()), Folder(other_));
    QCOMPARE(GridRows(), 2);  // Avon and Arne, under the letter A still selected
    QCOMPARE(Stored(QStringLiteral("Database")), Folder(other_));
  }

  // A vCard or CSV file opens the import of that file into the book opened: its report names
  // the file, and OK appends.
  void AFileOnTheCommandLineOpensItsImport_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("vCard") << QStringLiteral("cards.VCF")
                           << QByteArray(
                                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Archer;Ann;;;\r\n"
                                  "FN:Ann Archer\r\nEND:VCARD\r\n");
    QTest::newRow("CSV") << QStringLiteral("list.csv")
                         << QByteArray("NAME1,NAME2,TOWN\r\nArcher,Ann,Leeds\r\n");
  }
  void AFileOnTheCommandLineOpensItsImport() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    const QString file = WriteFile(name.toLatin1().constData(), text);
    bool reported = false;
    WhenModal<ImportReportDialog>([&](ImportReportDialog* report) {
      reported = true;
      QCOMPARE(report->Summary->text(), QStringLiteral("1 entry from ") + name);
      QVERIFY(report->OkButton != nullptr);
      report->OkButton->click();
    });
    W().OpenGivenPaths({file}, MainWindow::GivenBy::kCommandLine);
    QVERIFY(reported);
    QVERIFY(messages_.empty());
    QCOMPARE(quillory::testing::ReadTestTable(home_).size(), 3u);
    QCOMPARE(GridRows(), 3);
    QCOMPARE(W().StatusPanelText(1), QStringLiteral("3 : 3 Entries"));
  }

  // A path that does not exist or that is neither a book nor a file to import is reported with
  // its name; the next path is opened all the same, and the book open stays open.
  void WhatCannotBeOpenedIsReportedAndTheRestOpens() {
    const QString text_file = WriteFile("notes.txt", "hello");
    W().OpenGivenPaths({Path("gone.vcf"), text_file, Folder(other_)},
                       MainWindow::GivenBy::kCommandLine);
    QCOMPARE(int(messages_.size()), 2);
    QVERIFY2(messages_[0].text.contains(Path("gone.vcf")) &&
                 messages_[0].text.contains(QStringLiteral("no such file or folder")),
             qPrintable(messages_[0].text));
    QVERIFY2(messages_[1].text.startsWith(QStringLiteral("Cannot open \"") + text_file),
             qPrintable(messages_[1].text));
    QCOMPARE(QString::fromStdString(W().Query1.DatabaseName()), Folder(other_));
  }

  // A folder without a table gives the engine's error as Open does and is not stored.
  void AFolderWithoutATableIsNotStored() {
    const QString empty = scratch_->filePath(QStringLiteral("empty/"));
    QDir().mkpath(empty);
    W().OpenGivenPaths({empty}, MainWindow::GivenBy::kCommandLine);
    QCOMPARE(int(messages_.size()), 1);
    QCOMPARE(Stored(QStringLiteral("Database")), Folder(home_));
  }

  // A dropped vCard opens its import; a dropped book is opened after a yes and left alone after
  // a no; a folder without a table and a file of another kind are refused at the drag already.
  void DropsOpenImportsAndBooks() {
    const QString file =
        WriteFile("dropped.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ash;Al;;;\r\nEND:VCARD\r\n");
    bool reported = false;
    WhenModal<ImportReportDialog>([&](ImportReportDialog* report) {
      reported = true;
      QCOMPARE(report->Summary->text(), QStringLiteral("1 entry from dropped.vcf"));
      report->reject();
    });
    QVERIFY(Drop({file}));
    QTRY_VERIFY(reported);
    QCOMPARE(quillory::testing::ReadTestTable(home_).size(), 2u);  // cancelled: nothing added

    answer_ = MsgButton::kNo;
    QVERIFY(Drop({Folder(other_)}));
    QTRY_COMPARE(int(messages_.size()), 1);
    QCOMPARE(messages_[0].text,
             QStringLiteral("Open the address book in \"%1\"?").arg(Folder(other_)));
    QCOMPARE(messages_[0].icon, MsgIcon::kQuestion);
    QCOMPARE(QString::fromStdString(W().Query1.DatabaseName()), Folder(home_));

    answer_ = MsgButton::kYes;
    QVERIFY(Drop({Folder(other_)}));
    QTRY_COMPARE(QString::fromStdString(W().Query1.DatabaseName()), Folder(other_));
    QCOMPARE(Stored(QStringLiteral("Database")), Folder(other_));

    QDir().mkpath(Path("no-table"));
    QVERIFY(!Drop({Path("no-table")}));
    QVERIFY(!Drop({WriteFile("notes.txt", "hello")}));
    QVERIFY(!Drop({file, WriteFile("more.txt", "x")}));  // all or nothing
    QCOMPARE(int(messages_.size()), 2);
  }

  // The visible recent-book items' texts, in menu order.
  QStringList RecentItems() {
    W().UpdateRecentBookItems();
    QStringList texts;
    for (QAction* item : W().RecentBookItems) {
      if (item->isVisible()) texts << item->text();
    }
    return texts;
  }
  std::string Book(const char* first_name) {
    const std::string folder = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(folder, {{first_name}});
    return folder;
  }

  // Every way of opening a book puts it first, with the book open before it next; the list keeps
  // four, drops repeats, and survives a restart.
  void RecentBooksAreTheLastFourOpened() {
    QVERIFY(RecentItems().isEmpty());
    const std::string b = Book("Bell"), c = Book("Cole"), d = Book("Dunn");
    W().OpenGivenPaths({Folder(other_)}, MainWindow::GivenBy::kCommandLine);
    QCOMPARE(RecentItems(), QStringList({QStringLiteral("&1 ") + Folder(other_),
                                         QStringLiteral("&2 ") + Folder(home_)}));
    W().OpenBook(Folder(b));
    W().OpenBook(Folder(c));
    W().OpenBook(Folder(d));
    W().OpenBook(Folder(b));  // again: moves to the top, not listed twice
    QCOMPARE(
        RecentItems(),
        QStringList({QStringLiteral("&1 ") + Folder(b), QStringLiteral("&2 ") + Folder(d),
                     QStringLiteral("&3 ") + Folder(c), QStringLiteral("&4 ") + Folder(other_)}));
    Start();  // a new start reads them back
    QCOMPARE(RecentItems().size(), 4);
    QCOMPARE(RecentItems().first(), QStringLiteral("&1 ") + Folder(b));
    // A failed open adds nothing.
    const QString empty = scratch_->filePath(QStringLiteral("empty/"));
    QDir().mkpath(empty);
    W().OpenGivenPaths({empty}, MainWindow::GivenBy::kCommandLine);
    QCOMPARE(RecentItems().first(), QStringLiteral("&1 ") + Folder(b));
  }

  // Choosing a recent book opens it as Open does; a folder that no longer holds a table is
  // offered for removal, and removed only after a yes.
  void ARecentBookReopensOrIsOfferedForRemoval() {
    W().OpenBook(Folder(other_));
    QCOMPARE(RecentItems().size(), 2);
    W().RecentBookItems[1]->trigger();  // back to the first book
    QCOMPARE(QString::fromStdString(W().Query1.DatabaseName()), Folder(home_));
    QCOMPARE(Stored(QStringLiteral("Database")), Folder(home_));
    QCOMPARE(RecentItems().first(), QStringLiteral("&1 ") + Folder(home_));

    QVERIFY(QFile::remove(Folder(other_) + QStringLiteral("VESK.DBF")));
    answer_ = MsgButton::kNo;
    W().RecentBookItems[1]->trigger();
    QCOMPARE(int(messages_.size()), 1);
    QVERIFY2(messages_[0].text.contains(QStringLiteral("Remove it from the list of recent books?")),
             qPrintable(messages_[0].text));
    QCOMPARE(RecentItems().size(), 2);
    QCOMPARE(QString::fromStdString(W().Query1.DatabaseName()), Folder(home_));
    answer_ = MsgButton::kYes;
    W().RecentBookItems[1]->trigger();
    QCOMPARE(RecentItems(), QStringList({QStringLiteral("&1 ") + Folder(home_)}));
    QCOMPARE(QString::fromStdString(W().Query1.DatabaseName()), Folder(home_));
  }

  // A folder's '&' is shown, not taken for an access key.
  void ARecentBookShowsItsFolderAsItIs() {
    const QString folder = scratch_->filePath(QStringLiteral("Smith & Co/"));
    QDir().mkpath(folder);
    quillory::testing::WriteTestTable(QFile::encodeName(folder).toStdString(), {{"Ames"}});
    W().OpenBook(folder);
    QCOMPARE(
        RecentItems().first(),
        QStringLiteral("&1 ") + QString(folder).replace(QStringLiteral("&"), QStringLiteral("&&")));
  }
};

QTEST_MAIN(BooksTest)
#include "tst_books.moc"
