#include "toolkit/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace quillory {

namespace {

// Set on a window that places itself, so that the dialogs' centring leaves it alone.
constexpr char kPlacesItself[] = "quillory_places_itself";

QRect AreaOf(QScreen* screen) { return screen->availableGeometry(); }

QRect CentredFrame(QWidget* window, QScreen* screen) {
  QRect frame = window->frameGeometry();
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
  const QRect o = owner->frameGeometry();
  const QSize size = window->frameGeometry().size();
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

// Waits until the window manager has framed the window (its first exposure, or a move that
// follows) and places it again by that frame, if it still stands where it was put. Depending on
// the window's gravity the window manager keeps either the client area or the frame at the place
// asked for; either counts as not moved.
class FramePlacer : public QObject {
 public:
  FramePlacer(QWidget* window, std::function<QRect()> place)
      : QObject(window->windowHandle()),
        window_(window),
        place_(std::move(place)),
        placed_(window->geometry().topLeft()) {
    window->windowHandle()->installEventFilter(this);
    // A platform that never frames the window (or never shows it) ends the wait.
    QTimer::singleShot(2000, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose && event->type() != QEvent::Move) return false;
    if (!window_ || !window_->isVisible() || window_->frameGeometry() == window_->geometry())
      return false;
    if (window_->geometry().topLeft() == placed_ || window_->pos() == placed_)
      window_->move(place_().topLeft());
    watched->removeEventFilter(this);
    deleteLater();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  std::function<QRect()> place_;
  QPoint placed_;
};

// Moves the window's frame to place(), now and once more when it has been framed.
void PlaceByFrame(QWidget* window, const std::function<QRect()>& place) {
  if (!PlatformPlacesWindows()) return;
  window->move(place().topLeft());
  if (window->windowHandle() != nullptr && window->frameGeometry() == window->geometry())
    new FramePlacer(window, place);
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
  PlaceByFrame(window,
               [window, on] { return on ? CentredFrame(window, on) : window->frameGeometry(); });
}

void PlaceBeside(QWidget* window, QWidget* owner) {
  window->setProperty(kPlacesItself, true);
  if (ScreenOf(owner) == nullptr) return;
  QPointer<QWidget> by(owner);
  PlaceByFrame(window,
               [window, by] { return by ? FrameBeside(window, by) : window->frameGeometry(); });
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
