// The main window's menu commands. Each feature folder hands its commands as rows of a table
// (EntryMenuCommands, LabelMenuCommands, TransferMenuCommands, FindMenuCommands); the window's
// own (New Book, Open, Exit, Help Contents, About) are the rows here. The handlers the rest of the
// program knows by name run their row.
#include <QMessageBox>

#include "app/Browsing.h"
#include "app/MainWindow.h"
#include "app/NewBook.h"
#include "entry/EntryCommands.h"
#include "find/FindCommands.h"
#include "labels/PrintCommand.h"
#include "toolkit/Application.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/MessageBoxes.h"
#include "transfer/TransferCommands.h"

namespace quillory {

namespace {

constexpr const char* kVersion = "1.0";

MainWindow& Main(CommandContext& context) { return static_cast<BrowsingContext&>(context).Main(); }

void NewBook(CommandContext& context) { RunNewBookDialog(Main(context)); }
void Open(CommandContext& context) { Main(context).Open1Click(); }
void Exit(CommandContext& context) { Main(context).Exit1Click(); }
void HelpContents(CommandContext& context) { Main(context).HelpContents1Click(); }
void About(CommandContext& context) { Main(context).About1Click(); }
void AboutQt(CommandContext& context) { QMessageBox::aboutQt(&context.Window()); }
template <int kIndex>
void RecentBook(CommandContext& context) {
  Main(context).OpenRecentBook(kIndex);
}

constexpr MenuCommand kAppCommands[] = {
    {"NewBook1", "New Book ...", "", HelpTopic::kFileAndHelpMenus, NewBook, MenuName::kFile, 100},
    {"Open1", "Open ...", "", HelpTopic::kNone, Open, MenuName::kFile, 105},
    // The recent books: their captions ("&1 /home/ann/addresses/") are set as the File menu
    // opens; a number without a book is hidden.
    {"RecentBook1", "&1", "", HelpTopic::kFileAndHelpMenus, RecentBook<0>, MenuName::kFile, 800},
    {"RecentBook2", "&2", "", HelpTopic::kFileAndHelpMenus, RecentBook<1>, MenuName::kFile, 810},
    {"RecentBook3", "&3", "", HelpTopic::kFileAndHelpMenus, RecentBook<2>, MenuName::kFile, 820},
    {"RecentBook4", "&4", "", HelpTopic::kFileAndHelpMenus, RecentBook<3>, MenuName::kFile, 830},
    {"Exit1", "E&xit", "", HelpTopic::kFileAndHelpMenus, Exit, MenuName::kFile, 900},
    {"HelpContents1", "Help &Contents", "", HelpTopic::kFileAndHelpMenus, HelpContents,
     MenuName::kHelp, 100},
    {"About1", "&About", "", HelpTopic::kFileAndHelpMenus, About, MenuName::kHelp, 200},
    {"AboutQt1", "About &Qt", "", HelpTopic::kFileAndHelpMenus, AboutQt, MenuName::kHelp, 210},
};

}  // namespace

MenuCommandTable AppMenuCommands() { return kAppCommands; }

// Every table of menu commands; a feature folder with commands of its own adds its table here.
std::vector<MenuCommandTable> MainWindow::CommandTables() {
  return {AppMenuCommands(), TransferMenuCommands(), LabelMenuCommands(), EntryMenuCommands(),
          FindMenuCommands()};
}

void MainWindow::RunCommand(const char* object_name) {
  const std::vector<MenuCommandTable> tables = CommandTables();
  if (const MenuCommand* row = FindMenuCommand(tables, object_name)) row->handler(*browsing_);
}

void MainWindow::PrintSetup1Click() { RunCommand("PrintSetup1"); }
void MainWindow::Print1Click() { RunCommand("Print1"); }
void MainWindow::DBGrid1DblClick() { RunCommand("ViewEntry1"); }
void MainWindow::ViewEntry1Click() { DBGrid1DblClick(); }
void MainWindow::AddEntry1Click() { RunCommand("AddEntry1"); }
void MainWindow::AmendEntry1Click() { RunCommand("AmendEntry1"); }
void MainWindow::DeleteEntry1Click() { RunCommand("DeleteEntry1"); }
void MainWindow::UndoDelete1Click() { RunCommand("UndoDelete1"); }

void MainWindow::Exit1Click() { close(); }

void MainWindow::HelpContents1Click() {
  Application::Instance().SetHelpFile(QStringLiteral("Pellanor.hlp"));
  ShowHelpTopic(TopicNumber(HelpTopic::kContents));
}

void MainWindow::About1Click() {
  ShowAppMessage(QStringLiteral("Quillory %1\n\n"
                                "Your address book, one initial letter at a time: browse, add, "
                                "amend and delete entries, and print address labels for any "
                                "label sheet.")
                     .arg(QLatin1String(kVersion)),
                 MsgIcon::kInformation);
}

}  // namespace quillory
