#include "toolkit/HelpViewer.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QtEndian>
#include <algorithm>
#include <vector>

#include "toolkit/Application.h"
#include "toolkit/Guarded.h"
#include "toolkit/MessageBoxes.h"

namespace quillory {

namespace {

constexpr char kTopicProperty[] = "quilloryHelpTopic";
constexpr char kHelpKeyProperty[] = "quilloryHelpKey";

QString TopicPage(int topic) { return QStringLiteral("topic%1.html").arg(topic); }

// A help file once registered, by its path: the resource root its pages live under, and the
// file's bytes, which the resource system reads in place for as long as they are registered. A
// file changed on disk since (a rebuilt help file) is registered again under a new root.
struct Registered {
  QString root;
  QDateTime modified;
  QByteArray bytes;
};

// Qt's resource reader follows the offsets inside a resource file without checking them, and it
// walks every registered file on each resource lookup of the program: a damaged help file would
// bring the whole program down at some later lookup. So every offset is checked against the
// file's size first.
//
// Layout (big-endian): "qres", version (1..3), tree, data and names offsets, [version 3: flags].
// The tree is an array of nodes (14 bytes, 22 from version 2): name offset (4), flags (2), then
// for a folder its child count (4) and first child's node index (4), for a file its territory
// and language (2 + 2) and data offset (4). A name is its length in UTF-16 units (2), a hash (4)
// and the units; a file's data is its size (4) and the bytes.
bool IsWellFormedResourceFile(const QByteArray& bytes) {
  const auto size = static_cast<quint64>(bytes.size());
  const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
  auto fits = [size](quint64 offset, quint64 length) {
    return offset <= size && length <= size - offset;
  };
  auto u16 = [base](quint64 at) { return qFromBigEndian<quint16>(base + at); };
  auto u32 = [base](quint64 at) { return qFromBigEndian<quint32>(base + at); };
  if (!fits(0, 20) || !bytes.startsWith("qres")) return false;
  const quint32 version = u32(4);
  if (version < 1 || version > 3 || (version >= 3 && !fits(0, 24))) return false;
  const quint64 tree = u32(8), data = u32(12), names = u32(16);
  const quint64 node_size = version >= 2 ? 22 : 14;
  if (!fits(tree, node_size)) return false;
  const quint64 node_count = (size - tree) / node_size;
  constexpr quint16 kCompressed = 0x01, kDirectory = 0x02, kCompressedZstd = 0x04;
  std::vector<bool> seen(node_count, false);
  std::vector<quint64> pending = {0};
  while (!pending.empty()) {
    const quint64 node = pending.back();
    pending.pop_back();
    if (node >= node_count || seen[node]) return false;  // outside the tree, or a cycle
    seen[node] = true;
    const quint64 at = tree + node * node_size;
    const quint64 name = names + u32(at);
    if (node != 0) {  // the root's name is never read
      if (!fits(name, 6) || !fits(name + 6, 2ull * u16(name))) return false;
    }
    const quint16 flags = u16(at + 4);
    if ((flags & ~(kCompressed | kDirectory | kCompressedZstd)) != 0) return false;
    if (flags & kDirectory) {
      const quint64 count = u32(at + 6), first = u32(at + 10);
      if (first > node_count || count > node_count - first) return false;
      for (quint64 child = first; child < first + count; ++child) pending.push_back(child);
    } else {
      const quint64 content = data + u32(at + 10);
      if (!fits(content, 4) || !fits(content + 4, u32(content))) return false;
      if ((flags & kCompressed) && !(flags & kCompressedZstd) && u32(content) < 4) return false;
    }
  }
  return true;
}

QHash<QString, Registered>& RegisteredFiles() {
  static QHash<QString, Registered> files;
  return files;
}

// Registers the help file's pages; returns their root ("/quillory-help-1"), or empty when the
// file is no help file.
QString RegisterHelpFile(const QString& path) {
  static int next_root = 0;
  const QFileInfo info(path);
  auto found = RegisteredFiles().find(path);
  if (found != RegisteredFiles().end()) {
    if (found->modified == info.lastModified()) return found->root;
    QResource::unregisterResource(reinterpret_cast<const uchar*>(found->bytes.constData()),
                                  found->root);
    RegisteredFiles().erase(found);
  }
  // The bytes checked are the bytes registered: the file may change on disk meanwhile.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  Registered entry{QString(), info.lastModified(), file.readAll()};
  if (file.error() != QFileDevice::NoError || !IsWellFormedResourceFile(entry.bytes)) return QString();
  entry.root = QStringLiteral("/quillory-help-%1").arg(++next_root);
  if (!QResource::registerResource(reinterpret_cast<const uchar*>(entry.bytes.constData()),
                                   entry.root)) {
    return QString();
  }
  // QByteArray shares its buffer on copy, so the registered bytes stay where they are.
  RegisteredFiles().insert(path, entry);
  return entry.root;
}

bool HasPage(const QString& root, int topic) {
  return QFile::exists(QLatin1Char(':') + root + QLatin1Char('/') + TopicPage(topic));
}

QPointer<HelpViewer>& Viewer() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

int TopicOfAction(const QAction* action) {
  if (action == nullptr) return 0;
  int topic = HelpContext(action);
  if (topic == 0 && action->menu() != nullptr) topic = HelpContext(action->menu());
  return topic;
}

int TopicOfMenu(const QMenu* menu) {
  int topic = TopicOfAction(menu->activeAction());
  if (topic == 0) topic = HelpContext(menu);
  if (topic == 0) topic = HelpContext(menu->menuAction());
  return topic;
}

bool HasHelpKey(const QWidget* window) {
  return window != nullptr && window->property(kHelpKeyProperty).toBool();
}

// The window a popup menu belongs to: the window of the menu bar or control that opened it.
QWidget* OwnerWindow(QWidget* popup) {
  for (QWidget* w = popup->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<QMenu*>(w) == nullptr) return w->window();
  }
  return nullptr;
}

// One filter on the application serves every window given InstallHelpKey: F1 goes to the
// focused control or to an open menu, neither of which knows about help.
class HelpKeyFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      return false;
    }
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (receiver == nullptr) return false;

    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      if (!HasHelpKey(OwnerWindow(menu))) return false;
      const int topic = TopicOfMenu(menu);
      // The menu closes, as choosing an item would, before the help window comes up.
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (topic > 0) RunGuarded([topic] { ShowHelpTopic(topic); });
      return true;
    }

    QWidget* window = receiver->window();
    if (!HasHelpKey(window)) return false;
    int topic = 0;
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != window) focus = receiver;
    if (auto* bar = qobject_cast<QMenuBar*>(focus); bar != nullptr && bar->activeAction()) {
      topic = TopicOfAction(bar->activeAction());  // a highlighted menu title
    }
    for (QWidget* w = focus; topic == 0 && w != nullptr; w = w->parentWidget()) {
      topic = HelpContext(w);
      if (w == window) break;
    }
    if (topic > 0) RunGuarded([topic] { ShowHelpTopic(topic); });
    return true;
  }
};

void Tell(const QString& text) { ShowAppMessage(text, MsgIcon::kWarning); }

}  // namespace

QString FindHelpFile(const QString& name) {
  if (name.isEmpty()) return QString();
  QString path = QDir::fromNativeSeparators(name);
  if (QDir::isRelativePath(path)) path = Application::FilesFolder() + path;
  path = QDir::cleanPath(path);
  if (QFileInfo(path).isFile()) return path;

  // Walk the path, taking at each step the entry whose name matches ignoring letter case.
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString found = QStringLiteral("/");
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString exact = QDir(found).filePath(parts[i]);
    if (QFileInfo::exists(exact)) {
      found = exact;
      continue;
    }
    const QStringList entries = QDir(found).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
    auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& entry) {
      return entry.compare(parts[i], Qt::CaseInsensitive) == 0;
    });
    if (match == entries.end()) return QString();
    found = QDir(found).filePath(*match);
  }
  return QFileInfo(found).isFile() ? found : QString();
}

void ShowHelpTopic(int topic) {
  const QString name = Application::Instance().HelpFile();
  if (name.isEmpty()) {
    Tell(QStringLiteral("No help file is available. Choose Help, Help Contents to open the help."));
    return;
  }
  const QString path = FindHelpFile(name);
  if (path.isEmpty()) {
    QString text =
        QStringLiteral("Cannot find the help file \"%1\"").arg(QDir::toNativeSeparators(name));
    if (QDir::isRelativePath(QDir::fromNativeSeparators(name))) {
      text += (Application::IsInstalled() ? QStringLiteral(" in the program's data folder %1")
                                          : QStringLiteral(" in the program's folder %1"))
                  .arg(QDir::toNativeSeparators(Application::FilesFolder()));
    }
    Tell(text + QStringLiteral(".\n\nHelp cannot be shown."));
    return;
  }
  const QString root = RegisterHelpFile(path);
  if (root.isEmpty()) {
    Tell(QStringLiteral("The help file \"%1\" cannot be read: it is damaged or is no help file.")
             .arg(QDir::toNativeSeparators(path)));
    return;
  }
  if (!HasPage(root, topic)) {
    Tell(QStringLiteral("The help file \"%1\" has no topic %2.")
             .arg(QDir::toNativeSeparators(path))
             .arg(topic));
    return;
  }
  if (Viewer().isNull()) Viewer() = new HelpViewer;
  HelpViewer* viewer = Viewer();
  viewer->Show(root, topic);
  if (!viewer->isVisible()) {
    // First shown beside the screen's centre, where it covers the least of a centred window.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      viewer->move(area.left() + qMax(0, area.width() - viewer->width()) * 3 / 4,
                   area.top() + qMax(0, area.height() - viewer->height()) / 2);
    }
    viewer->show();
  } else if (viewer->isMinimized()) {
    viewer->showNormal();
  }
  viewer->raise();
  viewer->activateWindow();
}

void SetHelpContext(QWidget* widget, int topic) {
  if (widget != nullptr) widget->setProperty(kTopicProperty, topic);
}

int HelpContext(const QWidget* widget) {
  return widget != nullptr ? widget->property(kTopicProperty).toInt() : 0;
}

void SetHelpContext(QAction* action, int topic) {
  if (action != nullptr) action->setProperty(kTopicProperty, topic);
}

int HelpContext(const QAction* action) {
  return action != nullptr ? action->property(kTopicProperty).toInt() : 0;
}

void InstallHelpKey(QWidget* window) {
  if (window == nullptr) return;
  static HelpKeyFilter* filter = nullptr;
  if (filter == nullptr) {
    filter = new HelpKeyFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
  }
  window->window()->setProperty(kHelpKeyProperty, true);
}

HelpViewer* HelpViewer::Current() { return Viewer().data(); }

QString HelpViewer::DocumentTitle() const { return browser_->documentTitle(); }

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Help is no reason to keep the program running once its main window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(Application::Instance().Title() + QStringLiteral(" Help"));
  resize(560, 460);

  auto* contents = new QPushButton(QStringLiteral("&Contents"));
  auto* back = new QPushButton(QStringLiteral("&Back"));
  auto* forward = new QPushButton(QStringLiteral("&Forward"));
  auto* close = new QPushButton(QStringLiteral("Close"));
  back->setEnabled(false);
  forward->setEnabled(false);
  browser_ = new QTextBrowser;
  browser_->setOpenExternalLinks(true);
  QFont reading = font();
  reading.setPointSize(10);  // pages are read, not scanned: a size larger than the controls'
  browser_->setFont(reading);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(buttons);
  layout->addWidget(browser_);

  connect(contents, &QPushButton::clicked, this, guarded([this] { Show(root_, 1); }));
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(Application::Instance().Title() + QStringLiteral(" Help") +
                   (title.isEmpty() ? QString() : QStringLiteral(" - ") + title));
  });
}

void HelpViewer::Show(const QString& root, int topic) {
  if (root.isEmpty()) return;
  if (root != root_) browser_->clearHistory();
  root_ = root;
  topic_ = topic;
  browser_->setSource(QUrl(QStringLiteral("qrc:") + root + QLatin1Char('/') + TopicPage(topic)));
}

}  // namespace quillory
