// Books and files given to the program other than through its dialogs: the folders and files
// named on its command line (the desktop's "open with" passes them so) and those dropped on the
// main window. A folder opens its book as File, Open does; a vCard or CSV file opens its import.
// And the recent books of the File menu.
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

#include "app/Browsing.h"
#include "app/MainWindow.h"
#include "data/AppError.h"
#include "data/EntryRecord.h"
#include "data/TableFile.h"
#include "toolkit/Application.h"
#include "toolkit/Guarded.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/Registry.h"
#include "transfer/TransferCommands.h"

namespace quillory {

namespace {

enum class PathKind { kBook, kImport, kOther };

bool IsImportFile(const QFileInfo& info) {
  const QString suffix = info.suffix().toLower();
  return info.isFile() && (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard") ||
                           suffix == QLatin1String("csv"));
}

// The book's folder, ending in a separator: the folder itself, or the folder of a .dbf file in
// it (only the folder counts, as in File, Open). Empty for anything else.
QString BookFolderOf(const QFileInfo& info) {
  QString folder;
  if (info.isDir()) {
    folder = info.absoluteFilePath();
  } else if (info.isFile() &&
             info.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0) {
    folder = info.absolutePath();
  } else {
    return QString();
  }
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool HoldsTable(const QString& folder) {
  return !FindTableFile(QFile::encodeName(folder).toStdString(), std::string(kTableFileName))
              .empty();
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

void OpenGivenPath(MainWindow& window, BrowsingContext& browsing, const QString& path,
                   MainWindow::GivenBy given_by) {
  const QFileInfo info(path);
  if (!info.exists()) {
    throw AppError(QStringLiteral("Cannot open \"%1\": there is no such file or folder.")
                       .arg(Shown(path))
                       .toStdString());
  }
  if (IsImportFile(info)) {
    ImportEntries(browsing, info.absoluteFilePath());
    return;
  }
  const QString folder = BookFolderOf(info);
  if (folder.isEmpty()) {
    throw AppError(QStringLiteral("Cannot open \"%1\": Quillory opens a folder that holds an "
                                  "address book, a vCard file (.vcf) or a CSV file (.csv).")
                       .arg(Shown(path))
                       .toStdString());
  }
  if (given_by == MainWindow::GivenBy::kDrop) {
    const MsgButton answer =
        ShowMessage({Application::Instance().Title(),
                     QStringLiteral("Open the address book in \"%1\"?").arg(Shown(folder)),
                     MsgIcon::kQuestion,
                     {MsgButton::kYes, MsgButton::kNo},
                     MsgButton::kYes,
                     MsgButton::kNo});
    if (answer != MsgButton::kYes) return;
  }
  window.OpenBook(folder);
}

// The recent books are values of the program's own beside the settings start-up reads:
// RecentBook1 (the latest) to RecentBook4 in the same section, each a folder ending in a
// separator.
constexpr int kRecentBooks = 4;
QString RecentBookValue(int index) { return QStringLiteral("RecentBook%1").arg(index + 1); }

QStringList ReadRecentBooks(Registry& settings) {
  QStringList books;
  const QString section = SettingsName(kSettingsSection);
  for (int i = 0; i < kRecentBooks; ++i) {
    const QString folder = settings.ReadString(section, RecentBookValue(i), QString());
    if (!folder.isEmpty() && !books.contains(folder)) books << folder;
  }
  return books;
}

void WriteRecentBooks(Registry& settings, const QStringList& books) {
  const QString section = SettingsName(kSettingsSection);
  for (int i = 0; i < kRecentBooks; ++i) {
    settings.WriteString(section, RecentBookValue(i), i < books.size() ? books[i] : QString());
  }
}

// A menu item's text for a folder: its access number, and the folder with any '&' kept as text,
// shortened in the middle when very long.
QString RecentBookCaption(int index, const QString& folder) {
  QString shown = Shown(folder);
  constexpr int kLongest = 70;
  if (shown.size() > kLongest) {
    shown = shown.left(kLongest / 2 - 2) + QStringLiteral("...") + shown.right(kLongest / 2 - 1);
  }
  return QStringLiteral("&%1 %2").arg(index + 1).arg(
      shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

QStringList LocalPaths(const QList<QUrl>& urls) {
  QStringList paths;
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

void MainWindow::OpenGivenPaths(const QStringList& paths, GivenBy given_by) {
  // One path's failure is shown and the next is opened all the same.
  for (const QString& path : paths) {
    RunGuarded([&] { OpenGivenPath(*this, *browsing_, path, given_by); });
  }
}

bool MainWindow::TakesDroppedUrls(const QList<QUrl>& urls) {
  const QStringList paths = LocalPaths(urls);
  if (paths.isEmpty() || paths.size() != urls.size()) return false;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (IsImportFile(info)) continue;
    const QString folder = BookFolderOf(info);
    if (folder.isEmpty() || !HoldsTable(folder)) return false;
  }
  return true;
}

QStringList MainWindow::RecentBooks() const {
  Registry settings;
  if (!settings.OpenKeyReadOnly(SettingsName(kSettingsKey))) return {};
  return ReadRecentBooks(settings);
}

void MainWindow::RememberRecentBook(Registry& settings, const QString& folder,
                                    const QString& before) {
  QStringList books = ReadRecentBooks(settings);
  for (const QString& name : {before, folder}) {
    if (name.isEmpty()) continue;
    books.removeAll(name);
    books.prepend(name);
  }
  WriteRecentBooks(settings, books.mid(0, kRecentBooks));
  UpdateRecentBookItems();
}

void MainWindow::UpdateRecentBookItems() {
  const QStringList books = RecentBooks();
  for (int i = 0; i < kRecentBooks; ++i) {
    QAction* item = RecentBookItems[i];
    if (item == nullptr) continue;
    item->setVisible(i < books.size());
    if (i < books.size()) {
      item->setText(RecentBookCaption(i, books[i]));
      item->setData(books[i]);
    }
  }
}

void MainWindow::OpenRecentBook(int index) {
  if (index < 0 || index >= kRecentBooks || RecentBookItems[index] == nullptr) return;
  const QString folder = RecentBookItems[index]->data().toString();
  if (folder.isEmpty()) return;
  if (!HoldsTable(folder)) {
    const MsgButton answer = ShowMessage(
        {Application::Instance().Title(),
         QStringLiteral("\"%1\" no longer holds an address book.\n\nRemove it from the list of "
                        "recent books?")
             .arg(Shown(folder)),
         MsgIcon::kQuestion,
         {MsgButton::kYes, MsgButton::kNo},
         MsgButton::kYes,
         MsgButton::kNo});
    if (answer != MsgButton::kYes) return;
    Registry settings;
    settings.OpenKey(SettingsName(kSettingsKey), true);
    QStringList books = ReadRecentBooks(settings);
    books.removeAll(folder);
    WriteRecentBooks(settings, books);
    settings.CloseKey();
    UpdateRecentBookItems();
    return;
  }
  OpenBook(folder);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && TakesDroppedUrls(event->mimeData()->urls())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls() && TakesDroppedUrls(event->mimeData()->urls())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls() || !TakesDroppedUrls(event->mimeData()->urls())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // After the drop has ended: the program that dragged waits for its end, and the import or the
  // question are dialogs of their own.
  const QStringList paths = LocalPaths(event->mimeData()->urls());
  QTimer::singleShot(0, this, [this, paths] { OpenGivenPaths(paths, GivenBy::kDrop); });
}

}  // namespace quillory
