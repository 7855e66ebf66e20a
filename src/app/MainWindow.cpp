// The main window's creation, layout, menu, keys and size rules. The menu commands are in
// Commands.cpp; start-up, close and Open (the settings) in StartUp.cpp; the tab strip's handlers
// in Tabs.cpp.
#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/Browsing.h"
#include "caption/GradientCaption.h"
#include "data/LetterQuery.h"
#include "toolkit/Application.h"
#include "toolkit/ComponentNames.h"
#include "toolkit/DBGrid.h"
#include "toolkit/DataSource.h"
#include "toolkit/Guarded.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/TabSet.h"

// Resources compiled into a static library are registered by hand.
static void InitAppResources() { Q_INIT_RESOURCE(quillory); }

namespace quillory {

namespace {

// A panel of the status bar, width pixels wide; one that grows widens to show its whole text.
QLabel* MakeStatusPanel(int width, Qt::Alignment alignment, bool grows = false) {
  auto* panel = new QLabel;
  if (grows) {
    panel->setMinimumWidth(width);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  } else {
    panel->setFixedWidth(width);
  }
  panel->setAlignment(alignment | Qt::AlignVCenter);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  panel->setContentsMargins(2, 0, 2, 0);
  return panel;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : FramedWindow(parent) {
  InitAppResources();
  SetUpWindow();
  CreateDataObjects();
  CreateMenu();
  CreateClientArea();
  CreateStatusBar();
  CreateOpenDialog();
  SetHelpContexts();
  ConnectHandlers();
  CreateCaption();
  TabSet1->setFocus();
  RunGuarded([this] { FormCreate(); });
}

void MainWindow::SetUpWindow() {
  // The program's icon: the title bar's small icon and the task bar's.
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/quillory-16.png"), QSize(16, 16));
  icon.addFile(QStringLiteral(":/icons/quillory-32.png"), QSize(32, 32));
  QApplication::setWindowIcon(icon);
  setWindowIcon(icon);
  // The caption the window was designed with (MainWindow.h says where the name comes from).
  setWindowTitle(QStringLiteral("Mervane"));
  // The caption is painted in the title bar; task bars and window switchers show the program.
  SetPlatformTitle(Application::Instance().Title());
  // A vCard or CSV file dropped on the window opens its import, a book's folder that book.
  setAcceptDrops(true);
  QPalette window_palette = palette();
  window_palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(window_palette);
}

void MainWindow::CreateDataObjects() {
  // The query holds its start text (every entry) until start-up selects the letter A.
  Query1.ClearSql();
  Query1.AddSql(std::string(kStartSql));
  DataSource2 = std::make_unique<DataSource>(Query1);
  browsing_ = std::make_unique<BrowsingContext>(*this);
}

// The menus, with the rows of every folder's command table; the members the program knows the
// items by are looked up by their names.
void MainWindow::CreateMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  setMenuBar(MainMenu1);
  File1 = MainMenu1->addMenu(QStringLiteral("&File"));
  Edit1 = MainMenu1->addMenu(QStringLiteral("&Edit"));
  Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
  NameComponents({{File1, "File1"}, {Edit1, "Edit1"}, {Help1, "Help1"}});
  const std::vector<MenuCommandTable> tables = CommandTables();
  for (const auto& [menu, name] :
       {std::pair{File1, MenuName::kFile}, std::pair{Edit1, MenuName::kEdit},
        std::pair{Help1, MenuName::kHelp}}) {
    AddMenuCommands(*menu, name, tables, *browsing_);
  }
  const std::pair<QAction**, const char*> named[] = {{&Open1, "Open1"},
                                                     {&Import1, "Import1"},
                                                     {&Export1, "Export1"},
                                                     {&PrintSetup1, "PrintSetup1"},
                                                     {&Print1, "Print1"},
                                                     {&PrintLabels1, "PrintLabels1"},
                                                     {&Exit1, "Exit1"},
                                                     {&AddEntry1, "AddEntry1"},
                                                     {&AmendEntry1, "AmendEntry1"},
                                                     {&DeleteEntry1, "DeleteEntry1"},
                                                     {&ViewEntry1, "ViewEntry1"},
                                                     {&Find1, "Find1"},
                                                     {&UndoDelete1, "UndoDelete1"},
                                                     {&HelpContents1, "HelpContents1"},
                                                     {&About1, "About1"},
                                                     {&AboutQt1, "AboutQt1"},
                                                     {&RecentBookItems[0], "RecentBook1"},
                                                     {&RecentBookItems[1], "RecentBook2"},
                                                     {&RecentBookItems[2], "RecentBook3"},
                                                     {&RecentBookItems[3], "RecentBook4"}};
  for (const auto& [member, name] : named) {
    *member = MainMenu1->findChild<QAction*>(QLatin1String(name));
  }
  // The recent books as they are stored now, also those another copy of the program opened.
  connect(File1, &QMenu::aboutToShow, this, guarded([this] { UpdateRecentBookItems(); }));
  RunGuarded([this] { UpdateRecentBookItems(); });
}

// The banner, the tab strip and the grid, one above the other.
void MainWindow::CreateClientArea() {
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel1 = new QLabel(QStringLiteral("Browse Entries under 'A'"), client);
  Panel1->setFixedHeight(25);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);  // lowered outside, raised inside
  Panel1->setLineWidth(1);
  QPalette banner_palette = Panel1->palette();
  banner_palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Panel1->setPalette(banner_palette);
  column->addWidget(Panel1);

  TabSet1 = new TabSet(client);
  TabSet1->setFixedHeight(24);
  QStringList captions;
  for (char letter = 'A'; letter <= 'Z'; ++letter) captions << QStringLiteral("&") + QChar(letter);
  TabSet1->setFont(DesignFont());
  TabSet1->SetTabs(captions);
  TabSet1->SetTabIndex(0);
  TabSet1->SetBackgroundColor(QColor(0, 255, 255));
  TabSet1->SetSelectedColor(palette().color(QPalette::Button));
  TabSet1->SetUnselectedColor(QColor(128, 128, 128));
  TabSet1->SetTabHeight(20);
  TabSet1->SetStartMargin(5);
  TabSet1->SetEndMargin(5);
  TabSet1->SetDrawTabHandler(
      [this](TabSet* sender, QPainter& canvas, const QRect& rect, int index, bool selected) {
        TabSet1DrawTab(sender, canvas, rect, index, selected);
      });
  column->addWidget(TabSet1);

  DBGrid1 = new DBGrid(client);
  DBGrid1->SetDataSource(DataSource2.get());
  DBGrid1->SetColumns({"NAME1", "NAME2", "TOWN", "PHONE"});
  QPalette grid_palette = DBGrid1->palette();
  grid_palette.setColor(QPalette::WindowText, Qt::black);
  grid_palette.setColor(QPalette::ButtonText, Qt::black);
  DBGrid1->horizontalHeader()->setPalette(grid_palette);
  column->addWidget(DBGrid1, 1);
  setCentralWidget(client);
  NameComponents({{Panel1, "Panel1"}, {TabSet1, "TabSet1"}, {DBGrid1, "DBGrid1"}});
}

// The status bar with its three panels: the program's line, the letter's count, the total.
void MainWindow::CreateStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(19);
  StatusBar1->setContentsMargins(0, 0, 0, 0);
  StatusPanels[0] = MakeStatusPanel(210, Qt::AlignHCenter);
  StatusPanels[0]->setText(QStringLiteral("Quillory - your addresses, A to Z"));
  StatusPanels[1] = MakeStatusPanel(100, Qt::AlignLeft, true);  // the counts, never cut
  StatusPanels[2] = MakeStatusPanel(50, Qt::AlignLeft);
  for (QLabel* panel : StatusPanels) StatusBar1->addWidget(panel);
  setStatusBar(StatusBar1);
  NameComponents({{StatusBar1, "StatusBar1"}});
}

void MainWindow::CreateOpenDialog() {
  OpenDialog1 = new QFileDialog(this, QStringLiteral("Open Database"), QString(),
                                QStringLiteral("DataBase Files (*.dbf)"));
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setDefaultSuffix(QStringLiteral("dbf"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  // Any name is accepted, also of a file that does not exist: only its folder counts.
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->resize(640, 400);
  // Size, type and date in full, the name taking the rest.
  if (auto* details = OpenDialog1->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    for (int column = 1; column < 4; ++column)
      details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    details->header()->setStretchLastSection(false);
  }
  if (auto* splitter = OpenDialog1->findChild<QSplitter*>(QStringLiteral("splitter")))
    splitter->setSizes({130, 510});
}

// The help topic that F1 shows on each part of the window and each menu item.
// (The menu items' topics are in their rows.)
void MainWindow::SetHelpContexts() {
  SetHelpContext(File1->menuAction(), TopicNumber(HelpTopic::kFileAndHelpMenus));
  SetHelpContext(Edit1->menuAction(), TopicNumber(HelpTopic::kEditMenu));
  SetHelpContext(Help1->menuAction(), TopicNumber(HelpTopic::kFileAndHelpMenus));
  SetHelpContext(TabSet1, TopicNumber(HelpTopic::kLetterTabs));
  SetHelpContext(DBGrid1, TopicNumber(HelpTopic::kEntryList));
}

// Every connection from a signal to a handler, all through guarded() (the menu items' are made
// with them).
void MainWindow::ConnectHandlers() {
  // The list of deletes belongs to one folder: whenever Query1 opens or closes (Open of another
  // folder does both), the deletes of any other folder are forgotten.
  connect(DataSource2.get(), &DataSource::dataSetChanged, this,
          [this] { browsing_->DeletesChanged(); });
  connect(TabSet1, &TabSet::tabChanged, this, guarded([this] { TabSet1Click(); }));
  connect(DBGrid1, &DBGrid::dblClick, this, guarded([this] { DBGrid1DblClick(); }));
  // F10 opens the File menu (the Alt key alone, handled by the menu bar, highlights it).
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this,
          guarded([this] { MainMenu1->setActiveAction(File1->menuAction()); }));
  // Alt with a letter chooses a tab anywhere in the window, before the menu bar sees it.
  qApp->installEventFilter(this);
  InstallHelpKey(this);
}

// The painter reads the title colours from the per-user colour store, which may hold anything:
// an unreadable colour is shown like any error, and the window goes on with the frame's own
// title bar rather than the program ending before it starts.
void MainWindow::CreateCaption() {
  RunGuarded([this] {
    auto caption = std::make_unique<TGradientCaption>(this);
    caption->setObjectName(QStringLiteral("GradientCaption1"));
    caption->SetGradientColor(clBlue);
    caption->SetProductCaption(QStringLiteral("Quillory"));
    caption->SetProductCaptionColor(clYellow);
    caption->SetCaptionColor(clYellow);
    caption->SetProductCaptionFontStyle(fsBold | fsItalic);
    caption->SetCaptionFontStyle(fsBold | fsItalic);
    GradientCaption1 = caption.release();
  });
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  // The widgets are bound to DataSource2 and the datasets, members that die before QWidget
  // deletes its children; take the widgets (and the windows opened over this one) down first.
  DBGrid1 = nullptr;  // no size rule runs on a grid being deleted
  std::vector<QPointer<QWidget>> widgets;
  for (QObject* child : children()) {
    if (child->isWidgetType()) widgets.emplace_back(static_cast<QWidget*>(child));
  }
  for (const QPointer<QWidget>& widget : widgets) delete widget.data();
  DataSource2.reset();
}

void MainWindow::FormResize() {
  if (WindowMaximized() && screen() != nullptr) {
    // Both limits in one request: a window system may apply a resize only later, so a second
    // request built from width() would undo the first.
    QSize screen_size = screen()->size();
    QSize held = size();
    if (screen_size.width() > 640) held.setWidth(640);
    if (screen_size.height() > 480) held.setHeight(480);
    if (held != size()) HoldMaximizedSize(held);
  }
  // The outer width (frame included) sets the columns, whatever the user dragged them to.
  int w = width();
  DBGrid1->SetColumnWidth(0, w / 4);
  DBGrid1->SetColumnWidth(1, w / 4);
  DBGrid1->SetColumnWidth(2, w / 5 + 5);
  DBGrid1->SetColumnWidth(3, w / 5);
}

void MainWindow::WndProc(WindowMessage& message) {
  if (message.msg == WM_GETMINMAXINFO) {
    SetMinTrackSize(QSize(440, 296));
    DefaultHandler(message);
    return;
  }
  WindowMessage copy = message;
  DefaultHandler(message);
  if (GradientCaption1 != nullptr &&
      (copy.msg == WM_ACTIVATE || copy.msg == WM_NCPAINT || copy.msg == WM_NCACTIVATE)) {
    GradientCaption1->FrameMessage(copy);
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  FramedWindow::resizeEvent(event);
  if (DBGrid1 != nullptr) RunGuarded([this] { FormResize(); });
}

void MainWindow::showEvent(QShowEvent* event) {
  if (!centred_) {
    // The window opens centred on the screen's work area with its stored size (already brought
    // onto that area by the frame); the stored position is written back at close all the same.
    centred_ = true;
    if (QScreen* s = screen()) {
      QRect area = s->availableGeometry();
      move(area.left() + std::max(0, (area.width() - width()) / 2),
           area.top() + std::max(0, (area.height() - height()) / 2));
    }
  }
  FramedWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Settings that cannot be written are reported, and the window closes all the same: the
  // entries are already safe in the table file, and a window that cannot be closed helps no one.
  RunGuarded([this] { FormClose(); });
  event->accept();
  // Closing the main window ends the program: the label windows open beside it go too.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible()) window->close();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
    return FramedWindow::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() < Qt::Key_A || key->key() > Qt::Key_Z) return false;
  Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  char letter = char('A' + (key->key() - Qt::Key_A));
  if (mods == Qt::AltModifier || mods == (Qt::AltModifier | Qt::ShiftModifier)) {
    // The tabs' access keys come before the menu bar's: accepting the override keeps the
    // shortcut map (and so the menu bar) from seeing the key, which then arrives as a press.
    if (type == QEvent::ShortcutOverride) {
      event->accept();
    } else {
      SelectTabForLetter(letter);
    }
    return true;
  }
  // Plain letters typed on the grid choose a tab too (the strip handles its own); this also
  // keeps the grid's keyboard search from moving the current row.
  if (type == QEvent::KeyPress && widget == DBGrid1 &&
      (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    SelectTabForLetter(letter);
    return true;
  }
  return false;
}

void MainWindow::SelectTabForLetter(char letter) {
  int tab = TabSet1->TabForAccessKey(QLatin1Char(letter));
  if (tab >= 0) TabSet1->SetTabIndex(tab);
}

}  // namespace quillory
