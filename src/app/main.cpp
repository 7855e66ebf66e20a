#include <QApplication>

#include "app/MainWindow.h"
#include "toolkit/Application.h"
#include "toolkit/Guarded.h"
#include "toolkit/Registry.h"
#include "toolkit/SystemColors.h"

namespace {

// The title-bar painter reads the title colours from the per-user colour store alone, and a fresh
// store holds none, so its gradient would end in black beside the frame's own title colour. Store
// the desktop palette's title colours once, where they are missing; colours a user put there stay.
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
