// File, New Book ...: before Open in the File menu; the book it makes in either alphabet, opened
// at once and remembered; a folder that holds a book already is refused and left alone.
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/NewBook.h"
#include "app/StoredSettings.h"
#include "support/RecordMessages.h"
#include "support/TestTable.h"
#include "support/WhenModal.h"
#include "toolkit/Application.h"
#include "toolkit/MessageBoxes.h"

using namespace quillory;

class NewBookCommandTest : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;
  std::unique_ptr<QTemporaryDir> settings_;
  std::string old_;
  std::unique_ptr<MainWindow> window_;

  MainWindow& W() { return *window_; }
  QAction* NewBook() { return W().File1->findChild<QAction*>(QStringLiteral("NewBook1")); }

  // Runs File, New Book with `fill` acting on the dialog; OK is pressed unless fill closed it.
  void RunNewBook(std::function<void(NewBookDialog*)> fill) {
    quillory::testing::WhenModal<NewBookDialog>([fill](NewBookDialog* dialog) {
      fill(dialog);
      if (dialog->isVisible()) dialog->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(NewBook() != nullptr);
    NewBook()->trigger();
  }

 private slots:
  void initTestCase() {
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
  }

  void init() {
    messages_.clear();
    settings_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORY_REGISTRY", settings_->filePath(QStringLiteral("hive.reg")).toLocal8Bit());
    old_ = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(old_, {{.name1 = "Keeper"}});
    quillory::testing::Store("Database", QString::fromStdString(old_));
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() { window_.reset(); }

  void comesBeforeOpenAndExitStaysLast() {
    const QList<QAction*> file = W().File1->actions();
    QCOMPARE(file.first(), NewBook());
    QCOMPARE(NewBook()->text(), QStringLiteral("New Book ..."));
    QCOMPARE(file.indexOf(W().Open1), 1);
    QCOMPARE(file.last(), W().Exit1);
  }

  // The choice of alphabet decides the code page; either book opens at once, empty, and is
  // the stored folder from then on. A folder that does not exist yet is made.
  void makesAndOpensABookInEitherAlphabet_data() {
    QTest::addColumn<bool>("every_alphabet");
    QTest::addColumn<QString>("code_page");
    QTest::newRow("Western") << false << QStringLiteral("windows-1252");
    QTest::newRow("Every alphabet") << true << QStringLiteral("UTF-8");
  }
  void makesAndOpensABookInEitherAlphabet() {
    QFETCH(bool, every_alphabet);
    QFETCH(QString, code_page);
    const QString folder =
        QString::fromStdString(quillory::testing::MakeTempFolder()) + QStringLiteral("new/book");
    RunNewBook([&](NewBookDialog* dialog) {
      QVERIFY(dialog->Western->isChecked());  // the default, as every book was before
      dialog->Folder->setText(folder);
      if (every_alphabet) dialog->EveryAlphabet->setChecked(true);
    });
    QVERIFY(messages_.empty());
    QCOMPARE(QString::fromStdString(W().Query1.DatabaseName()), folder + QLatin1Char('/'));
    QCOMPARE(QString::fromStdString(W().Query1.CodePage()), code_page);
    QCOMPARE(W().Table1.RecordCount(), 0);
    QCOMPARE(QFile::exists(folder + QStringLiteral("/VESK.CPG")), every_alphabet);
    QCOMPARE(quillory::testing::Stored(QStringLiteral("Database")), folder + QLatin1Char('/'));
    // The window tells which book it shows, and in what alphabet.
    QVERIFY(W().StatusPanels[1]->toolTip().contains(folder));
    QVERIFY(W().StatusPanels[1]->toolTip().contains(
        every_alphabet ? QStringLiteral("every alphabet (UTF-8)") : QStringLiteral("Western")));
  }

  void aFolderWithABookIsRefusedAndLeftAlone() {
    const std::string before = quillory::testing::FileBytes(old_ + "VESK.DBF");
    RunNewBook([&](NewBookDialog* dialog) {
      dialog->Folder->setText(QString::fromStdString(old_));
      dialog->EveryAlphabet->setChecked(true);
      dialog->Buttons->button(QDialogButtonBox::Ok)->click();
      QVERIFY(dialog->isVisible());  // stays open for another folder
      QCOMPARE(messages_.size(), size_t(1));
      QVERIFY(messages_[0].text.contains(QStringLiteral("already exists")));
      dialog->Folder->clear();
      dialog->Buttons->button(QDialogButtonBox::Ok)->click();
      QCOMPARE(messages_.back().text, QStringLiteral("Choose the folder for the new book."));
      dialog->reject();
    });
    QCOMPARE(quillory::testing::FileBytes(old_ + "VESK.DBF"), before);
    QVERIFY(!QFile::exists(QString::fromStdString(old_) + QStringLiteral("VESK.CPG")));
    QCOMPARE(W().Query1.DatabaseName(), old_);
    QCOMPARE(W().Table1.RecordCount(), 1);
  }
};

QTEST_MAIN(NewBookCommandTest)
#include "tst_new_book_command.moc"
