#include "toolkit/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QStringDecoder>
#include <QStyleFactory>
#include <exception>
#include <string>

#include "data/DbfTable.h"
#include "toolkit/Accessibility.h"
#include "toolkit/Guarded.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowPlacement.h"

namespace quillory {

namespace {

// Error texts normally are UTF-8, but a message may carry bytes of a table in its code page
// (a field's text); those are shown as the code page has them rather than as replacement marks.
QString MessageText(const char* what) {
  const QByteArray bytes(what);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  QStringDecoder cp1252("windows-1252");
  if (cp1252.isValid()) return cp1252.decode(bytes);
  return QString::fromLatin1(bytes);
}

}  // namespace

Application& Application::Instance() {
  static Application application;
  return application;
}

QString Application::ProgramFolder() {
  QString folder;
  if (QCoreApplication::instance() != nullptr) {
    folder = QCoreApplication::applicationDirPath();
  } else {
    folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
  }
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// The data folder relative to the program's folder; the build sets it from its install folders.
#ifndef QUILLORY_DATA_FROM_BIN
#define QUILLORY_DATA_FROM_BIN "../share/quillory"
#endif

namespace {
QString InstalledDataFolder() {
  return QDir::cleanPath(Application::ProgramFolder() + QStringLiteral(QUILLORY_DATA_FROM_BIN)) +
         u'/';
}
}  // namespace

bool Application::IsInstalled() { return QFileInfo(InstalledDataFolder()).isDir(); }

QString Application::FilesFolder() {
  return IsInstalled() ? InstalledDataFolder() : ProgramFolder();
}

void Application::HandleException(std::exception_ptr error) {
  if (!error) return;
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = MessageText(e.what());
  } catch (...) {
    text = QStringLiteral("An unexpected error occurred. The last command did not complete.");
  }
  // The default handler must never raise itself: it runs in place of a handler that already
  // failed, on a Qt frame that cannot unwind.
  try {
    ShowAppMessage(text, MsgIcon::kError);
  } catch (...) {
  }
}

void ReportHandlerException(std::exception_ptr error) {
  Application::Instance().HandleException(std::move(error));
}

QFont DesignFont(int points) { return QFont(QLatin1String(kDesignFontFamily), points); }

void InitToolkit() {
  // Liberation Sans has nearly the design font's metrics.
  QFont::insertSubstitution(QLatin1String(kDesignFontFamily), QStringLiteral("Liberation Sans"));
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  // An append waits up to seconds for another copy's append lock, on the thread that paints:
  // the busy cursor says the program waits rather than hangs. sync() puts the cursor on the
  // screen at once, as no event is handled during the wait.
  SetLockWaitHook([](bool waiting) {
    if (waiting) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      QGuiApplication::sync();
    } else {
      QGuiApplication::restoreOverrideCursor();
    }
  });
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(style);
  QApplication::setFont(DesignFont());
  ReturnFocusAfterDialogs();
  CentreDialogsWhenShown();
  InstallAccessibility();
}

}  // namespace quillory
