#include <QApplication>

#include "app/MainWindow.h"
#include "toolkit/Application.h"
#include "toolkit/Guarded.h"
#include "toolkit/Registry.h"
#include "toolkit/SystemColors.h"

namespace {

// A user profile on the original platform always holds its colour scheme; a fresh one here has
// none. Store the title colours of the desktop palette once, so that the title-bar painter (which
// reads the store alone) and the window frame agree on where the gradient has to end.
void StoreTitleColours() {
  quillory::Registry registry;
  if (!registry.OpenKey(QStringLiteral("Control Panel\\Colors"), true)) return;
  for (const char* name : {"ActiveTitle", "InactiveTitle", "TitleText", "InactiveTitleText"}) {
    QString value_name = QLatin1String(name);
    if (!registry.ValueExists(value_name)) {
      registry.WriteString(value_name, quillory::SystemColorText(value_name));
    }
  }
  registry.CloseKey();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  quillory::InitToolkit();
  quillory::Application::Instance().SetTitle(QStringLiteral("Quillory"));
  QApplication::setApplicationName(QStringLiteral("Quillory"));
  quillory::RunGuarded(StoreTitleColours);
  quillory::MainWindow main_window;
  main_window.show();
  // Without a window manager nothing gives a new window the keyboard; ask for it.
  main_window.activateWindow();
  return app.exec();
}
