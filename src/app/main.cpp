#include <QApplication>

#include "app/MainWindow.h"
#include "toolkit/Application.h"
#include "toolkit/Guarded.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  quillory::InitToolkit();
  quillory::Application::Instance().SetTitle(QStringLiteral("Quillory"));
  QApplication::setApplicationName(QStringLiteral("Quillory"));
  quillory::MainWindow main_window;
  main_window.show();
  // Without a window manager nothing gives a new window the keyboard; ask for it.
  main_window.activateWindow();
  return app.exec();
}
