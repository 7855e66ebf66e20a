// File, New Book ...: a new, empty address book in a folder the user picks, in one of the two
// code pages a book can have, opened at once as File, Open opens a book. The Windows-1252 book
// is the table every copy of the program has always made; the UTF-8 one holds every script
// (VESK.CPG beside it tells other dBase readers so).
#include "app/NewBook.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/TableFile.h"
#include "toolkit/ComponentNames.h"
#include "toolkit/Guarded.h"

namespace quillory {

NewBookDialog::NewBookDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("New Book"));
  auto* column = new QVBoxLayout(this);
  auto* where = new QGridLayout();
  auto* folder_label = new QLabel(QStringLiteral("&Folder:"), this);
  Folder = new QLineEdit(this);
  Folder->setMinimumWidth(280);
  folder_label->setBuddy(Folder);
  Browse = new QPushButton(QStringLiteral("&Browse ..."), this);
  where->addWidget(folder_label, 0, 0);
  where->addWidget(Folder, 0, 1);
  where->addWidget(Browse, 0, 2);
  column->addLayout(where);

  auto* alphabet = new QGroupBox(QStringLiteral("Alphabet"), this);
  auto* choices = new QVBoxLayout(alphabet);
  Western = new QRadioButton(QStringLiteral("&Western (Windows-1252)"), alphabet);
  EveryAlphabet = new QRadioButton(QStringLiteral("&Every alphabet (UTF-8)"), alphabet);
  Western->setChecked(true);
  auto* note = new QLabel(QStringLiteral("A book in every alphabet keeps names in Greek, "
                                         "Cyrillic, Chinese and any other script; each field "
                                         "then holds fewer letters of those scripts."),
                          alphabet);
  note->setWordWrap(true);
  choices->addWidget(Western);
  choices->addWidget(EveryAlphabet);
  choices->addWidget(note);
  column->addWidget(alphabet);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  column->addWidget(Buttons);
  NameComponents({{this, "NewBookDialog1"},
                  {Folder, "Folder"},
                  {Browse, "Browse"},
                  {Western, "Western"},
                  {EveryAlphabet, "EveryAlphabet"},
                  {Buttons, "Buttons"}});
  connect(Browse, &QPushButton::clicked, this, guarded([this] { BrowseClick(); }));
  connect(Buttons, &QDialogButtonBox::accepted, this, guarded([this] { OkClick(); }));
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::string NewBookDialog::CodePage() const {
  return std::string(EveryAlphabet->isChecked() ? kUtf8 : kWindows1252);
}

void NewBookDialog::BrowseClick() {
  const QString chosen =
      QFileDialog::getExistingDirectory(this, QStringLiteral("New Book"), Folder->text());
  if (!chosen.isEmpty()) Folder->setText(QDir::toNativeSeparators(chosen));
}

void NewBookDialog::OkClick() {
  const QString folder = QDir::fromNativeSeparators(Folder->text().trimmed());
  if (folder.isEmpty()) throw AppError("Choose the folder for the new book.");
  const QString absolute = QDir(folder).absolutePath();
  if (!QDir().mkpath(absolute)) {
    throw AppError(QStringLiteral("Cannot make the folder \"%1\".")
                       .arg(QDir::toNativeSeparators(absolute))
                       .toStdString());
  }
  // The engine refuses a folder that holds a table already, in any letter case, and never
  // replaces one; the dialog then stays open for another folder.
  CreateEntryTable(QFile::encodeName(absolute + QLatin1Char('/')).toStdString(), CodePage());
  made_ = absolute + QLatin1Char('/');
  accept();
}

void RunNewBookDialog(MainWindow& window) {
  NewBookDialog dialog(&window);
  if (dialog.exec() != QDialog::Accepted) return;
  window.OpenBook(dialog.MadeFolder());
}

}  // namespace quillory
