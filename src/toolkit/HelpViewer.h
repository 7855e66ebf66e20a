#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QTextBrowser;

namespace quillory {

// The program's help: topic pages packed into the help file the Application holds (a Qt binary
// resource), shown in the program's own viewer window. Topics are known by number: 1 contents,
// 3 View Entry, 4 the File and Help menus, 5 the tab strip, 6 the grid, 7 the Edit menu, 8 Print,
// 9 Find and Undo Delete, 14 Print Labels for All Entries.

// Opens the help file at that topic in the viewer (one viewer window for the program). A help
// file that cannot be found or read, or has no such topic, is reported in a message box.
void ShowHelpTopic(int topic);

// The help topic of a control or of a menu item (0: none). F1 uses them.
void SetHelpContext(QWidget* widget, int topic);
int HelpContext(const QWidget* widget);
void SetHelpContext(QAction* action, int topic);
int HelpContext(const QAction* action);

// Makes F1 in window show help: the topic of the highlighted menu item (or of its menu) while a
// menu of the window is open or its menu bar is highlighted, else the topic of the focused
// control or of the nearest enclosing control that has one. Nothing happens when none has one.
void InstallHelpKey(QWidget* window);

// The file a help request opens for the name the Application holds: a relative name is taken
// against the program's folder, and every part of the path is matched without regard to letter
// case. Empty when no such file exists.
QString FindHelpFile(const QString& name);

// The viewer window.
class HelpViewer : public QWidget {
  Q_OBJECT
 public:
  // The open viewer, or nullptr.
  static HelpViewer* Current();

  int Topic() const { return topic_; }  // the topic last asked for
  QString DocumentTitle() const;        // the title of the page shown

 private:
  friend void ShowHelpTopic(int topic);
  explicit HelpViewer(QWidget* parent = nullptr);
  void Show(const QString& root, int topic);

  QTextBrowser* browser_ = nullptr;
  QString root_;
  int topic_ = 0;
};

}  // namespace quillory
