#pragma once

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <string>

#include "data/Dataset.h"
#include "toolkit/FramedWindow.h"
#include "toolkit/MenuCommands.h"

namespace quillory {

class BrowsingContext;
class Registry;
class DataSource;
class DBGrid;
class FindDialog;
class TabSet;
class TGradientCaption;

// The program's one main window: the banner, the letter tab strip, the grid of the current letter,
// the status bar with the counts, the menu, and the data objects every other window works through.
// It owns Query1, Table1 and DataSource2 for its whole life. Handlers keep the names the rest of
// the program knows them by; each is connected through guarded() so an error shows in a message
// box and the window goes on.
//
// Two names are older than the program's own: "Mervane", the window's designed caption and the
// settings key (\Software\Mervane\) that earlier installations keep their settings under, and
// "Pellanor.hlp", the help file's name. They are the names the program was designed and shipped
// with, and stay so that stored settings and installed help files are found.
//
// The menu items are rows of the feature folders' command tables (toolkit/MenuCommands.h): the
// window makes their actions and hands each command its BrowsingContext (Browsing.h). A new
// command is a row and a handler in its folder, and no member here; the members below are the
// components and handlers the rest of the program and its tests know by name.
//
// Defined in src/app: creation and layout (MainWindow.cpp), the window's own commands and the
// named handlers (Commands.cpp), start-up, close and Open (StartUp.cpp), the tab strip (Tabs.cpp),
// the browsing context and ShowRecord (Browsing.cpp).
class MainWindow : public FramedWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Data objects.
  Query Query1{"Query1"};
  Table Table1{"Table1"};
  std::unique_ptr<DataSource> DataSource2;

  // Components.
  QLabel* Panel1 = nullptr;
  TabSet* TabSet1 = nullptr;
  DBGrid* DBGrid1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QMenu* Edit1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Import1 = nullptr;  // entries in from a CSV or vCard file
  QAction* Export1 = nullptr;  // entries out to one
  QAction* PrintSetup1 = nullptr;
  QAction* Print1 = nullptr;
  QAction* PrintLabels1 = nullptr;  // "Print Labels for All Entries ...": labels of many entries
  QAction* Exit1 = nullptr;
  QAction* AddEntry1 = nullptr;
  QAction* AmendEntry1 = nullptr;
  QAction* DeleteEntry1 = nullptr;
  QAction* ViewEntry1 = nullptr;
  QAction* HelpContents1 = nullptr;
  QAction* About1 = nullptr;
  QAction* AboutQt1 = nullptr;
  QAction* RecentBookItems[4] = {nullptr, nullptr, nullptr, nullptr};
  QFileDialog* OpenDialog1 = nullptr;
  TGradientCaption* GradientCaption1 = nullptr;

  // Start-up and close.
  void FormCreate();
  void FormClose();
  void FormResize();

  // The letter query and the counts.
  void SelectInitial(const std::string& pattern);
  void ShowEntryCounts();
  // The counts panel's tip: the book's folder and alphabet (code page).
  void ShowBookInfo();
  QString StatusPanelText(int index) const;

  // Tab strip.
  void TabSet1Click();
  void TabSet1DrawTab(TabSet* Sender, QPainter& TabCanvas, const QRect& R, int Index,
                      bool Selected);

  // File and Help menus.
  void Open1Click();
  // Opens the book in `folder` (ending in a separator) as File, Open does once a file is chosen,
  // and records it as Open does. Raises the engine's error when the folder holds no usable table.
  void OpenBook(const QString& folder);
  // Paths named on the command line or dropped on the window (Books.cpp): a folder, or a .dbf file
  // in one, opens that book; a .vcf, .vcard or .csv file opens its import. A dropped book is
  // opened only after the user says yes.
  enum class GivenBy { kCommandLine, kDrop };
  void OpenGivenPaths(const QStringList& paths, GivenBy given_by);
  // Whether the dropped URLs name something OpenGivenPaths takes.
  static bool TakesDroppedUrls(const QList<QUrl>& urls);
  // The recent books (Books.cpp): the last four folders opened, latest first, as the File menu
  // lists them between Print Labels for All Entries and Exit. OpenRecentBook opens one as Open
  // does, or offers a folder that no longer holds a table for removal from the list.
  QStringList RecentBooks() const;
  void OpenRecentBook(int index);
  void UpdateRecentBookItems();
  void PrintSetup1Click();
  void Print1Click();
  void Exit1Click();
  void HelpContents1Click();
  void About1Click();

  // Entry commands.
  void DBGrid1DblClick();
  void ViewEntry1Click();
  void AddEntry1Click();
  void AmendEntry1Click();
  void DeleteEntry1Click();

  // Find and Undo Delete, at the end of the Edit menu.
  QAction* Find1 = nullptr;
  QAction* UndoDelete1 = nullptr;
  // The one Find window, made on first use and kept (hidden when closed) with its last search;
  // nullptr before the first Find.
  FindDialog* FindDialog1() const;
  void UndoDelete1Click();
  // Shows record n of the table file in the grid as a tab click shows a letter: the tab of its
  // letter, or for a name that begins with no letter the entries that begin alike (no tab
  // selected), with banner and counts; then makes it the current row.
  void ShowRecord(std::uint32_t n);

 protected:
  void WndProc(WindowMessage& message) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The steps of creation, in order.
  void SetUpWindow();
  void CreateDataObjects();
  void CreateMenu();
  void CreateClientArea();
  void CreateStatusBar();
  void CreateOpenDialog();
  void SetHelpContexts();
  void ConnectHandlers();
  void CreateCaption();

  void SelectTabForLetter(char letter);
  // Open's steps once a folder is known: both datasets closed, moved and opened again.
  void MoveDatasetsTo(const std::string& folder);
  // Writes Database from Query1's folder and notes it for close.
  void StoreDatabase(Registry& settings);
  // The folder of the book open now; empty while none is.
  QString OpenedFolder() const;
  // Puts `folder` first in the recent books, with the book open before it (`before`) next, so
  // that going back is one choice too.
  void RememberRecentBook(Registry& settings, const QString& folder, const QString& before);
  // The command tables of every folder, and running the row of that name on the context.
  static std::vector<MenuCommandTable> CommandTables();
  void RunCommand(const char* object_name);
  std::unique_ptr<BrowsingContext> browsing_;
  bool centred_ = false;
  // The settings start-up read (or Open stored); close writes back only these, so a setting
  // start-up never reached keeps its stored value.
  QStringList settings_known_;
};

}  // namespace quillory
