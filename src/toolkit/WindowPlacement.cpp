#include "toolkit/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace quillory {

namespace {

QRect CentredFrame(QWidget* window, QScreen* screen) {
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  return frame;
}

// Waits for the window's first exposure (the window manager has framed it by then) and centres
// it again by that frame, if it still stands where it was put.
class FramePlacer : public QObject {
 public:
  FramePlacer(QWidget* window, QScreen* screen)
      : QObject(window->windowHandle()),
        window_(window),
        screen_(screen),
        placed_(window->geometry().topLeft()) {
    window->windowHandle()->installEventFilter(this);
    // A platform that never frames the window (or never shows it) ends the wait.
    QTimer::singleShot(2000, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && window_ && screen_ && window_->isVisible()) {
      if (window_->geometry().topLeft() == placed_ &&
          window_->frameGeometry() != window_->geometry())
        window_->move(CentredFrame(window_, screen_).topLeft());
      deleteLater();
      watched->removeEventFilter(this);
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QScreen> screen_;
  QPoint placed_;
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

void CentreOnScreen(QWidget* window, QScreen* screen) {
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  window->move(CentredFrame(window, screen).topLeft());
  if (window->windowHandle() != nullptr && window->frameGeometry() == window->geometry())
    new FramePlacer(window, screen);
}

void ReturnFocusAfterDialogs() {
  static QPointer<FocusReturner> returner;
  if (returner != nullptr || qApp == nullptr) return;
  returner = new FocusReturner;
  returner->setParent(qApp);
  qApp->installEventFilter(returner);
}

}  // namespace quillory
