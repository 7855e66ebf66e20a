// The main window's start-up and close, with the settings that bring the window and its folder
// back on the next run, and the Open command that moves both datasets to another folder.
#include <QFile>
#include <QFileInfo>

#include "app/MainWindow.h"
#include "data/EntryDatasets.h"
#include "data/LetterQuery.h"
#include "data/UserFolders.h"
#include "toolkit/Application.h"
#include "toolkit/Registry.h"
#include "toolkit/WindowPlacement.h"

namespace quillory {

namespace {

const QString kSettingsKeyName = SettingsName(kSettingsKey);
const QString kSection = SettingsName(kSettingsSection);
const QString kLeftPos = SettingsName(kLeftPosValue);
const QString kTopPos = SettingsName(kTopPosValue);
const QString kWndWidth = SettingsName(kWndWidthValue);
const QString kWndHeight = SettingsName(kWndHeightValue);
const QString kDatabase = SettingsName(kDatabaseValue);

// Folder names travel between the settings (text) and the datasets (file-system bytes).
std::string ToFolder(const QString& folder) { return QFile::encodeName(folder).toStdString(); }
QString FromFolder(const std::string& folder) {
  return QFile::decodeName(QByteArray::fromStdString(folder));
}

// The folder part of a path, up to and including its last separator.
QString FolderOf(const QString& path) {
  int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash + 1);
}

// The Database setting's default. A program run from its build folder finds the table beside
// itself; an installed one cannot keep it in its read-only folder, so it looks in the user's data
// folder, where quillory-table first-run (run by the desktop entry) makes it.
QString DefaultDatabaseFolder() {
  return Application::IsInstalled() ? FromFolder(UserDataFolder()) : Application::ProgramFolder();
}

}  // namespace

void MainWindow::FormCreate() {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  // A value of the wrong type raises and ends start-up here; what was read so far is noted.
  settings_known_.clear();
  auto read_integer = [&](const QString& name, int fallback) {
    const int value = settings.ReadInteger(kSection, name, fallback);
    settings_known_ << name;
    return value;
  };
  move(read_integer(kLeftPos, 100), y());
  move(x(), read_integer(kTopPos, 100));
  resize(read_integer(kWndWidth, 600), height());
  resize(width(), read_integer(kWndHeight, 258));
  // Both are closed still; a folder can be given only to a closed dataset.
  Table1.Close();
  Query1.Close();
  QString folder = settings.ReadString(kSection, kDatabase, DefaultDatabaseFolder());
  settings_known_ << kDatabase;
  Query1.SetDatabaseName(ToFolder(folder));
  SetUpTable1(Table1, Query1.DatabaseName());
  // Query1 still holds its start text: every entry.
  Query1.Open();
  Table1.Open();
  settings.CloseKey();
  // Both numbers are the number of all entries at this moment.
  ShowEntryCounts();
  Application::Instance().SetHelpFile(Application::FilesFolder() + QStringLiteral("pellanor.hlp"));
  // The grid shows the entries under A; the counts and the banner's design text stay.
  SelectInitial(LetterPattern('A'));
}

void MainWindow::FormClose() {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  auto write = [&](const QString& name, const QString& value) {
    if (settings_known_.contains(name)) settings.WriteString(kSection, name, value);
  };
  // Where the platform gives windows no position of their own (Wayland), the stored one stays.
  if (PlatformPlacesWindows()) {
    write(kLeftPos, QString::number(x()));
    write(kTopPos, QString::number(y()));
  }
  write(kWndWidth, QString::number(width()));
  write(kWndHeight, QString::number(height()));
  write(kDatabase, FromFolder(Query1.DatabaseName()));
  settings.CloseKey();
}

void MainWindow::Open1Click() {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  OpenDialog1->setDirectory(settings.ReadString(kSection, kDatabase, DefaultDatabaseFolder()));
  OpenDialog1->selectFile(QString());
  const QString before = OpenedFolder();
  bool opened = false;
  if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
    // Only the folder of the chosen file counts; the table there is always VESK.DBF.
    MoveDatasetsTo(ToFolder(FolderOf(OpenDialog1->selectedFiles().first())));
    opened = true;
  }
  // Written after a cancel too; a failed open above leaves the stored folder alone.
  StoreDatabase(settings);
  if (opened) RememberRecentBook(settings, FromFolder(Query1.DatabaseName()), before);
  settings.CloseKey();
}

void MainWindow::OpenBook(const QString& folder) {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  const QString before = OpenedFolder();
  MoveDatasetsTo(ToFolder(folder));
  StoreDatabase(settings);
  RememberRecentBook(settings, FromFolder(Query1.DatabaseName()), before);
  settings.CloseKey();
}

QString MainWindow::OpenedFolder() const {
  return Query1.Active() ? FromFolder(Query1.DatabaseName()) : QString();
}

void MainWindow::MoveDatasetsTo(const std::string& folder) {
  Query1.Close();
  Table1.Close();
  Query1.SetDatabaseName(folder);
  SetUpTable1(Table1, folder);
  // Query1 keeps its text, normally the selected letter's query.
  Query1.Open();
  Table1.Open();
  ShowBookInfo();  // the counts stay the old book's until the next refresh; the tip tells
}

void MainWindow::StoreDatabase(Registry& settings) {
  settings.WriteString(kSection, kDatabase, FromFolder(Query1.DatabaseName()));
  if (!settings_known_.contains(kDatabase)) {
    settings_known_ << kDatabase;
  }
}

}  // namespace quillory
