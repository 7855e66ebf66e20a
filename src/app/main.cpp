#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "app/MainWindow.h"
#include "toolkit/Application.h"
#include "toolkit/Guarded.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  quillory::InitToolkit();
  quillory::Application::Instance().SetTitle(QStringLiteral("Quillory"));
  QApplication::setApplicationName(QStringLiteral("Quillory"));
  QApplication::setApplicationVersion(QStringLiteral("1.0"));
  // The desktop entry's name: a Wayland compositor finds the program's icon and name by it.
  QGuiApplication::setDesktopFileName(QStringLiteral("quillory"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Quillory, an address book."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("paths"),
      QStringLiteral("A folder holding an address book opens that book; a vCard (.vcf) or CSV "
                     "(.csv) file opens its import into the book opened."),
      QStringLiteral("[FOLDER | FILE ...]"));
  parser.process(app);
  const QStringList paths = parser.positionalArguments();

  quillory::MainWindow main_window;
  main_window.show();
  // Without a window manager nothing gives a new window the keyboard; ask for it.
  main_window.activateWindow();
  if (!paths.isEmpty()) {
    // Once the window is on the screen, as if the user had chosen them there.
    QTimer::singleShot(0, &main_window, [&main_window, paths] {
      main_window.OpenGivenPaths(paths, quillory::MainWindow::GivenBy::kCommandLine);
    });
  }
  return app.exec();
}
