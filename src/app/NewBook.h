#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillory {

class MainWindow;

// File, New Book ...: asks for a folder and the book's alphabet, "Western (Windows-1252)" (the
// table as every copy of the program has made it) or "Every alphabet (UTF-8)", makes the empty
// book there (the folder too when it does not exist) and opens it as File, Open does. A folder
// that holds a book already is refused, and nothing in it changes.
class NewBookDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NewBookDialog(QWidget* parent = nullptr);

  // The folder of the book made (ending in '/'), once OK succeeded.
  const QString& MadeFolder() const { return made_; }

  QLineEdit* Folder = nullptr;
  QPushButton* Browse = nullptr;
  QRadioButton* Western = nullptr;
  QRadioButton* EveryAlphabet = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 private:
  std::string CodePage() const;
  void BrowseClick();
  void OkClick();  // raises AppError, shown by guarded(); the dialog then stays open

  QString made_;
};

// Runs the dialog over the main window and opens the book it made.
void RunNewBookDialog(MainWindow& window);

}  // namespace quillory
