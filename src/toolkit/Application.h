#pragma once

#include <QFont>
#include <QString>
#include <exception>

namespace quillory {

// The application object: the title of the program (task bar, plain message boxes), the help
// file name, and the default error handler that shows an error a handler let through.
class Application {
 public:
  static Application& Instance();

  const QString& Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  // The help file the next help request uses; a relative name is looked up in FilesFolder(),
  // letter case ignored.
  const QString& HelpFile() const { return help_file_; }
  void SetHelpFile(const QString& file) { help_file_ = file; }

  // The folder of the program file, with a trailing separator ("/opt/quillory/").
  static QString ProgramFolder();

  // Whether the program runs installed: its data folder ("../share/quillory/" from its bin
  // folder, as the build's install rules place it) exists. A program run from its build folder
  // has none.
  static bool IsInstalled();
  // The folder of the program's read-only files (the help file), with a trailing separator: the
  // data folder of an installed program, else the program's folder.
  static QString FilesFolder();

  // Shows the error's message in a message box titled with Title(), then returns.
  void HandleException(std::exception_ptr error);

 private:
  QString title_ = QStringLiteral("Quillory");
  QString help_file_;
};

// The font the windows were laid out for, in pixels. Debian has no such font; InitToolkit maps the
// name to an installed one with nearly its metrics.
inline constexpr char kDesignFontFamily[] = "MS Sans Serif";
QFont DesignFont(int points = 8);

// Sets up what every window of the program relies on: the font substitution that maps the design
// font to an installed metric-close font, the application font, the style. Called by main() once
// the QApplication exists, and by every Qt test before it creates widgets.
void InitToolkit();

}  // namespace quillory
