#include "toolkit/WindowPlacement.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>

namespace quillory {

namespace {

// QT_LOGGING_RULES="quillory.placement.debug=true" shows every placement and what it was based on.
Q_LOGGING_CATEGORY(lcPlacement, "quillory.placement", QtWarningMsg)

QString Text(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Set on a window that places itself, so that the dialogs' centring leaves it alone.
constexpr char kPlacesItself[] = "quillory_places_itself";

// The frame's extents that an X11 window manager has set on the window (_NET_FRAME_EXTENTS),
// read from the X server: Qt's own idea of the frame may stay at what it saw while the window
// manager was still reparenting the window (1 x 1 pixels). Nothing while there are none.
std::optional<QMargins> X11FrameExtents(QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || window->windowHandle() == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (atom == XCB_ATOM_NONE) {
    static const char kName[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
    if (reply == nullptr) return std::nullopt;
    atom = reply->atom;
    free(reply);
    if (atom == XCB_ATOM_NONE) return std::nullopt;
  }
  const auto id = static_cast<xcb_window_t>(window->windowHandle()->winId());
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  if (reply == nullptr) return std::nullopt;
  std::optional<QMargins> extents;
  if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));  // left, right, top, bottom
  }
  free(reply);
  return extents;
}

// Whether the window manager's frame around the window is known yet.
bool Framed(QWidget* window) {
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    return X11FrameExtents(window).has_value();
  const QRect frame = window->frameGeometry();
  return frame != window->geometry() && frame.contains(window->geometry());
}

// The window's outer frame on the screen, as far as it is known.
QRect FrameOf(QWidget* window) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (std::optional<QMargins> extents = X11FrameExtents(window))
      return window->geometry().marginsAdded(*extents);
  }
  return window->frameGeometry();
}

QRect AreaOf(QScreen* screen) { return screen->availableGeometry(); }

QRect CentredFrame(QWidget* window, QScreen* screen) {
  QRect frame = FrameOf(window);
  frame.moveCenter(AreaOf(screen).center());
  return KeptInside(frame, AreaOf(screen));
}

QScreen* ScreenOf(QWidget* window) {
  QScreen* screen = window->screen();
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// Beside the owner where the work area has room (below, right, left, above, in that order);
// else, of those places and the area's corners, the one that covers the least of the owner.
QRect FrameBeside(QWidget* window, QWidget* owner) {
  const QRect area = AreaOf(ScreenOf(owner));
  const QRect o = FrameOf(owner);
  const QSize size = FrameOf(window).size();
  constexpr int kGap = 8;
  const QPoint candidates[] = {
      {o.left(), o.bottom() + 1 + kGap},
      {o.right() + 1 + kGap, o.top()},
      {o.left() - kGap - size.width(), o.top()},
      {o.left(), o.top() - kGap - size.height()},
      area.topLeft(),
      {area.right() + 1 - size.width(), area.top()},
      {area.left(), area.bottom() + 1 - size.height()},
      {area.right() + 1 - size.width(), area.bottom() + 1 - size.height()},
  };
  QRect best;
  long long best_cover = -1;
  for (const QPoint& at : candidates) {
    const QRect frame = KeptInside(QRect(at, size), area);
    const QRect covered = frame & o;
    const long long cover = covered.isEmpty() ? 0 : 1LL * covered.width() * covered.height();
    if (best_cover < 0 || cover < best_cover) {
      best = frame;
      best_cover = cover;
    }
  }
  return best;
}

// Moves the window so that its frame's top-left corner comes to the frame's: the client area goes
// where the frame's extents put it (Qt's own move would go by its own idea of the frame).
void MoveFrameTo(QWidget* window, const QRect& frame) {
  const QRect now = FrameOf(window);
  const QPoint client = frame.topLeft() + (window->geometry().topLeft() - now.topLeft());
  window->setGeometry(QRect(client, window->size()));
}

// Waits until the window manager has framed the window (seen on an event of the window, or by
// follows) and places it again by that frame, if it still stands where it was put. Depending on
// the window's gravity the window manager keeps either the client area or the frame at the place
// asked for; either counts as not moved. A dialog whose size settles a moment after it is shown
// is placed again for its new size, as long as it stands where it was placed.
class FramePlacer : public QObject {
 public:
  FramePlacer(QWidget* window, std::function<QRect()> place)
      : QObject(window->windowHandle()), window_(window), place_(std::move(place)) {
    window->windowHandle()->installEventFilter(this);
    // The frame may become known without an event of the window's own (the window manager
    // only sets its extents): look again now and then.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] { Check(QStringLiteral("poll")); });
    poll->start(40);
    // A platform that never frames the window (or never shows it) ends the wait.
    QTimer::singleShot(2000, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)
      Check(QString::number(int(type)));
    return false;
  }

 private:
  void Check(const QString& why) {
    if (!window_ || !window_->isVisible() || !Framed(window_)) return;
    const QRect frame = FrameOf(window_);
    if (!framed_) {
      framed_ = true;
      qCDebug(lcPlacement) << window_->windowTitle() << "framed (" << why << ")" << Text(frame);
      Place();
    } else if (frame.topLeft() == placed_frame_.topLeft() && frame.size() != placed_frame_.size()) {
      qCDebug(lcPlacement) << window_->windowTitle() << "resized (" << why << ")" << Text(frame);
      Place();
    }
  }

  void Place() {
    placed_frame_ = place_();
    qCDebug(lcPlacement) << window_->windowTitle() << "placed again at" << Text(placed_frame_);
    if (FrameOf(window_).topLeft() != placed_frame_.topLeft()) MoveFrameTo(window_, placed_frame_);
  }

  QPointer<QWidget> window_;
  std::function<QRect()> place_;
  bool framed_ = false;
  QRect placed_frame_;
};

void PlaceByFrame(QWidget* window, const std::function<QRect()>& place);

// Shows a window as one of its own to the platform, not as belonging to its parent window.
class TransientDropper : public QObject {
 public:
  explicit TransientDropper(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
    Drop(window);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) Drop(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  static void Drop(QWidget* window) {
    if (QWindow* handle = window->windowHandle()) handle->setTransientParent(nullptr);
  }
};

// Waits for a window's first showing, then places it.
class ShowWaiter : public QObject {
 public:
  ShowWaiter(QWidget* window, std::function<QRect()> place)
      : QObject(window), place_(std::move(place)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      PlaceByFrame(static_cast<QWidget*>(watched), place_);
      deleteLater();
    }
    return false;
  }

 private:
  std::function<QRect()> place_;
};

// Moves the window's frame to place(), now and once more when it has been framed.
void PlaceByFrame(QWidget* window, const std::function<QRect()>& place) {
  if (!PlatformPlacesWindows()) return;
  const QRect frame = place();
  qCDebug(lcPlacement) << window->windowTitle() << "placed at" << Text(frame) << "framed"
                       << Framed(window);
  MoveFrameTo(window, frame);
  if (window->windowHandle() == nullptr) {
    // Placed before it was first shown: placed again once it is, and watched from there.
    new ShowWaiter(window, place);
  } else if (!Framed(window)) {
    new FramePlacer(window, place);
  }
}

// Centres each dialog the first time it is shown.
class DialogCentrer : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isWindow() || dialog->property(kPlacesItself).toBool() ||
        centred_.contains(dialog))
      return false;
    centred_.insert(dialog);
    connect(dialog, &QObject::destroyed, this, [this, dialog] { centred_.remove(dialog); });
    CentreOnScreen(dialog);
    return false;
  }

 private:
  QSet<QObject*> centred_;
};

// Remembers which window was active when a dialog appeared, and activates it again when the
// dialog goes, unless another window of the program has taken the keyboard meanwhile.
class FocusReturner : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isWindow()) return false;
    if (event->type() == QEvent::Show) {
      QWidget* opener = QApplication::activeWindow();
      if (opener == nullptr || opener == dialog) {
        opener = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
      }
      if (opener != nullptr && opener != dialog) openers_.insert(dialog, opener);
      return false;
    }
    QPointer<QWidget> opener = openers_.take(dialog);
    QPointer<QDialog> gone = dialog;
    // After the dialog's own hiding has run, when the platform has said where the focus went.
    QTimer::singleShot(0, this, [opener, gone] {
      if (!opener || !opener->isVisible() || opener->isMinimized()) return;
      QWidget* active = QApplication::activeWindow();
      if (active == nullptr || active == gone || !active->isVisible()) opener->activateWindow();
    });
    return false;
  }

 private:
  QHash<QObject*, QPointer<QWidget>> openers_;
};

}  // namespace

QRect KeptInside(QRect frame, const QRect& area) {
  if (frame.right() > area.right()) frame.moveRight(area.right());
  if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
  if (frame.left() < area.left()) frame.moveLeft(area.left());
  if (frame.top() < area.top()) frame.moveTop(area.top());
  return frame;
}

void CentreOnScreen(QWidget* window, QScreen* screen) {
  if (screen == nullptr) screen = ScreenOf(window);
  if (screen == nullptr) return;
  QPointer<QScreen> on(screen);
  PlaceByFrame(window, [window, on] { return on ? CentredFrame(window, on) : FrameOf(window); });
}

void PlaceBeside(QWidget* window, QWidget* owner) {
  window->setProperty(kPlacesItself, true);
  if (!PlatformPlacesWindows()) {
    // A compositor places a window that belongs to another over it, where this one would hide
    // what it works on; a window of its own it places where it covers the least.
    new TransientDropper(window);
    return;
  }
  if (ScreenOf(owner) == nullptr) return;
  QPointer<QWidget> by(owner);
  PlaceByFrame(window, [window, by] { return by ? FrameBeside(window, by) : FrameOf(window); });
}

void CentreDialogsWhenShown() {
  static QPointer<DialogCentrer> centrer;
  if (centrer != nullptr || qApp == nullptr) return;
  centrer = new DialogCentrer;
  centrer->setParent(qApp);
  qApp->installEventFilter(centrer);
}

bool PlatformPlacesWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void ReturnFocusAfterDialogs() {
  static QPointer<FocusReturner> returner;
  if (returner != nullptr || qApp == nullptr) return;
  returner = new FocusReturner;
  returner->setParent(qApp);
  qApp->installEventFilter(returner);
}

}  // namespace quillory
