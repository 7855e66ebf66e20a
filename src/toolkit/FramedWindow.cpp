// The client-side window frame in one file: painting, hit-testing, moving, resizing, maximising
// and the keyboard's Move and Size all read and change the one Impl state of a frame (what is
// being tracked, where the pointer went down, the geometry to restore), so splitting them would
// spread that state over several files.
#include "toolkit/FramedWindow.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <exception>

#include "toolkit/Guarded.h"
#include "toolkit/SystemColors.h"
#include "toolkit/SystemMetrics.h"
#include "toolkit/WindowPlacement.h"

namespace quillory {

namespace {

// How far into the frame a corner reaches along each edge, so that the diagonal sizing handles
// are big enough to hit.
constexpr int kCornerReach = 16;
// The step of the keyboard's Move and Size commands.
constexpr int kKeyStep = 8;

enum class Track { kNone, kPressTitle, kMove, kResize, kKeyMove, kKeySize };

}  // namespace

struct FramedWindow::Impl {
  FramedWindow* self;
  int frame_x = GetSystemMetrics(SM_CXFRAME);
  int frame_y = GetSystemMetrics(SM_CYFRAME);
  int button_w = GetSystemMetrics(SM_CXSIZE);
  int button_h = GetSystemMetrics(SM_CYSIZE);
  int icon_w = GetSystemMetrics(SM_CXSMICON);
  int icon_h = GetSystemMetrics(SM_CYSMICON);

  QToolButton* min_button = nullptr;
  QToolButton* max_button = nullptr;
  QToolButton* close_button = nullptr;
  QMenu* system_menu = nullptr;
  QAction* restore_action = nullptr;
  QAction* move_action = nullptr;
  QAction* size_action = nullptr;
  QAction* minimize_action = nullptr;
  QAction* maximize_action = nullptr;

  QImage canvas;
  QSize min_track{120, 60};

  // Title colours, read once from the system colours (as the title-bar painter reads them).
  bool colours_read = false;
  QColor active_title, inactive_title, title_text, inactive_title_text;

  bool active = false;
  bool shown_once = false;

  // Mouse tracking of a move or resize that the frame does itself.
  Track track = Track::kNone;
  Qt::Edges edges;
  QPoint press_global;
  QRect press_geometry;

  // Maximising done by the frame where no window manager does it.
  bool self_maximized = false;
  QRect normal_geometry;
  int maximize_requests = 0;  // a maximise still pending when the window is restored is dropped
  // The place and size while neither maximised nor minimised, last seen; the one seen before it
  // and when the last one was seen.
  QRect last_normal;
  QRect earlier_normal;
  QElapsedTimer last_normal_seen;
  // Where a restore is bringing the window back to: until it stands there (or a moment has
  // passed), what the window system reports on the way is not the user's normal geometry.
  QRect restoring_to;
  QElapsedTimer restoring_since;
  // The size limit that holds a maximised window at another size than the work area's.
  QSize held_maximized;
  // Where maximised windows take no other size: the size to give the window once it is normal.
  QSize held_normal_size;
  bool watching_platform_window = false;

  QString platform_title;

  bool painting_error_pending = false;

  explicit Impl(FramedWindow* w) : self(w) {}

  int TitleBottom() const { return frame_y + button_h; }
  QRect TitleRect() const { return QRect(frame_x, frame_y, self->width() - 2 * frame_x, button_h); }
  QRect IconRect() const { return QRect(frame_x + 1, frame_y + 1, icon_w, icon_h); }
  QRegion FrameRegion() const { return QRegion(self->rect()) - QRegion(self->contentsRect()); }
  bool Maximized() const { return self->isMaximized() || self_maximized; }

  void ReadColours() {
    if (colours_read) return;
    colours_read = true;
    const QPalette& pal = self->palette();
    auto read = [](TColor c, QColor fallback) {
      try {
        QColor colour = ResolveColor(c);
        return colour.isValid() ? colour : fallback;
      } catch (const std::exception&) {
        // A broken colour value is reported by the title-bar painter, which reads the same
        // store; the frame itself just keeps a legible default.
        return fallback;
      }
    };
    active_title = read(clActiveCaption, pal.color(QPalette::Active, QPalette::Highlight));
    inactive_title = read(clInactiveCaption, pal.color(QPalette::Inactive, QPalette::Mid));
    title_text = read(clCaptionText, pal.color(QPalette::Active, QPalette::HighlightedText));
    inactive_title_text =
        read(clInactiveCaptionText, pal.color(QPalette::Inactive, QPalette::Light));
  }

  void MakeCanvas() {
    qreal dpr = self->devicePixelRatioF();
    QSize pixels = self->size() * dpr;
    if (canvas.size() == pixels && canvas.devicePixelRatio() == dpr) return;
    canvas = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
  }

  void LayoutButtons() {
    int x = self->width() - frame_x - button_w;
    close_button->setGeometry(x, frame_y, button_w, button_h);
    max_button->setGeometry(x - button_w, frame_y, button_w, button_h);
    min_button->setGeometry(x - 2 * button_w, frame_y, button_w, button_h);
  }

  void UpdateMaxButton() {
    bool maximized = Maximized();
    max_button->setIcon(self->style()->standardIcon(maximized ? QStyle::SP_TitleBarNormalButton
                                                              : QStyle::SP_TitleBarMaxButton));
    max_button->setToolTip(maximized ? QObject::tr("Restore") : QObject::tr("Maximize"));
    max_button->setAccessibleName(max_button->toolTip());
  }

  Qt::Edges EdgesAt(QPoint p) const {
    Qt::Edges e;
    if (Maximized()) return e;
    int w = self->width(), h = self->height();
    bool in_frame =
        p.x() < frame_x || p.y() < frame_y || p.x() >= w - frame_x || p.y() >= h - frame_y;
    if (!in_frame) return e;
    if (p.x() < kCornerReach) e |= Qt::LeftEdge;
    if (p.x() >= w - kCornerReach) e |= Qt::RightEdge;
    if (p.y() < kCornerReach) e |= Qt::TopEdge;
    if (p.y() >= h - kCornerReach) e |= Qt::BottomEdge;
    // Away from the corners only the edge under the pointer counts.
    if (p.x() >= frame_x && p.x() < w - frame_x) e &= ~(Qt::LeftEdge | Qt::RightEdge);
    if (p.y() >= frame_y && p.y() < h - frame_y) e &= ~(Qt::TopEdge | Qt::BottomEdge);
    return e;
  }

  static Qt::CursorShape CursorFor(Qt::Edges e) {
    bool l = e & Qt::LeftEdge, r = e & Qt::RightEdge, t = e & Qt::TopEdge, b = e & Qt::BottomEdge;
    if ((l && t) || (r && b)) return Qt::SizeFDiagCursor;
    if ((r && t) || (l && b)) return Qt::SizeBDiagCursor;
    if (l || r) return Qt::SizeHorCursor;
    if (t || b) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
  }

  // The new geometry of a resize from press_geometry by delta, the opposite edges kept fixed and
  // the size held at the minimum tracking size.
  QRect ResizedGeometry(QPoint delta) const {
    QRect g = press_geometry;
    int min_w = min_track.width(), min_h = min_track.height();
    if (edges & Qt::LeftEdge) g.setLeft(std::min(g.left() + delta.x(), g.right() + 1 - min_w));
    if (edges & Qt::RightEdge) g.setRight(std::max(g.right() + delta.x(), g.left() + min_w - 1));
    if (edges & Qt::TopEdge) g.setTop(std::min(g.top() + delta.y(), g.bottom() + 1 - min_h));
    if (edges & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + delta.y(), g.top() + min_h - 1));
    return g;
  }

  void SendMessage(std::uint32_t msg, std::uint32_t wparam) {
    WindowMessage m;
    m.msg = msg;
    m.wparam = wparam;
    RunGuarded([&] { self->WndProc(m); });
  }

  // Asks the window procedure for the minimum tracking size and hands it to the window system,
  // so that a resize by the window manager keeps to it as well.
  void QueryMinMax(bool for_resize) {
    SendMessage(WM_GETMINMAXINFO, 0);
    HandMinimumToWindowSystem(for_resize);
  }

  // The minimum is for the user's resizing: a window manager enlarges a window to its minimum at
  // once, so outside a resize by the user it never gets more than the window's normal size (a
  // stored size below the minimum is applied as stored). While maximised that is the size from
  // before, which the window manager's restore must bring back unchanged.
  void HandMinimumToWindowSystem(bool for_resize) {
    QWindow* w = self->windowHandle();
    if (w == nullptr) return;
    QSize normal = self->size();
    if (Restoring()) {
      normal = restoring_to.size();
    } else if ((Maximized() || self->isMinimized()) && last_normal.isValid()) {
      normal = last_normal.size();
    }
    w->setMinimumSize(for_resize ? min_track : min_track.boundedTo(normal));
  }

  // Brings the window onto the work area of the screen it opens on, first its size, then its
  // place: a size or place stored on another screen or at another scale would leave parts of the
  // window out of reach (and a size beyond any screen an enormous canvas).
  void FitOntoScreen() {
    QRect g = self->geometry();
    QScreen* s = QGuiApplication::screenAt(g.center());
    if (s == nullptr) s = QGuiApplication::screenAt(g.topLeft());
    if (s == nullptr) s = self->screen();
    if (s == nullptr) return;
    if (self->screen() != s) self->setScreen(s);
    QRect area = s->availableGeometry();
    QSize size = g.size().boundedTo(area.size());
    QPoint pos(std::clamp(g.x(), area.left(), area.left() + area.width() - size.width()),
               std::clamp(g.y(), area.top(), area.top() + area.height() - size.height()));
    if (size != g.size()) self->resize(size);
    if (pos != g.topLeft()) self->move(pos);
  }

  bool Restoring() const { return restoring_to.isValid() && restoring_since.elapsed() < 2000; }

  void BeginRestore() {
    if (!last_normal.isValid()) return;
    restoring_to = last_normal;
    restoring_since.start();
  }

  void NoteGeometry() {
    if (Restoring()) {
      if (self->geometry() != restoring_to) return;
      restoring_to = QRect();
    }
    if (Maximized() || self->isMinimized() || self->geometry() == last_normal) return;
    earlier_normal = last_normal;
    last_normal = self->geometry();
    last_normal_seen.start();
  }

  // A window manager maximising on its own (its key, a task bar) may first move the window to
  // where the maximised window will stand and only then say that it is maximised; that move is
  // not the user's, and restoring must bring back the place from before it.
  void ForgetMoveBeforeMaximize() {
    if (self_maximized || !earlier_normal.isValid() || !last_normal_seen.isValid() ||
        last_normal_seen.elapsed() > 500)
      return;
    QScreen* s = self->screen();
    if (s == nullptr || last_normal.topLeft() != s->availableGeometry().topLeft()) return;
    if (last_normal.size() == earlier_normal.size() && last_normal != earlier_normal)
      last_normal = earlier_normal;
  }

  void ApplyPlatformTitle() {
    QWindow* w = self->windowHandle();
    if (w != nullptr && !platform_title.isEmpty() && w->title() != platform_title)
      w->setTitle(platform_title);
  }

  void HoldMaximized(QSize size) {
    if (!Maximized() || size == self->size()) return;
    if (!self_maximized && !PlatformPlacesWindows()) {
      // A Wayland compositor allows a maximised window no size but its own and drops the
      // connection of a program that commits another. The window leaves the maximised state and
      // takes the size as a normal window, which the frame shows as maximised; the size follows
      // once the compositor has applied the normal state.
      self_maximized = true;
      normal_geometry = last_normal;
      held_normal_size = size;
      // Asked for after the compositor's configure of the maximised state has been applied:
      // the platform asks only for a state that differs from the one applied.
      QTimer::singleShot(0, self, [this] {
        if (self_maximized && self->isMaximized()) self->showNormal();
      });
      UpdateMaxButton();
      return;
    }
    // An X11 window manager ends its maximised state on a resize request but keeps the window
    // maximised under a size limit; other platforms take the resize as it is.
    if (self_maximized || QGuiApplication::platformName() != QLatin1String("xcb")) {
      self->resize(size);
      return;
    }
    held_maximized = size;
    if (QWindow* w = self->windowHandle()) w->setMaximumSize(size);
    // A platform that applies no size limit to a maximised window (offscreen, some window
    // managers) gets a resize instead; the frame then restores the window itself.
    QTimer::singleShot(200, self, [this, size] {
      if (!self->isMaximized() || self_maximized || self->size() == size) return;
      self_maximized = true;
      normal_geometry = last_normal;
      self->resize(size);
      UpdateMaxButton();
    });
  }

  // The size HoldMaximized keeps as a normal one, once the window system reports the window out
  // of the maximised state (a state it applied, not the one asked for).
  void ApplyHeldNormalSize(Qt::WindowStates applied) {
    if (!held_normal_size.isValid() || !self_maximized) return;
    if ((applied & Qt::WindowMaximized) || self->isMaximized()) return;
    const QSize size = held_normal_size;
    held_normal_size = QSize();
    self->resize(size);
  }

  // Ends the size limit of a maximised window; the window system restores the window, and where
  // the limit cut its restored size, the size from before maximising comes back. The place is the
  // window manager's to restore: it saved it itself, while the place the platform last reported
  // may be stale (after the window was framed, Qt can be told the frame's inner origin, 0,0).
  void ReleaseMaximizedHold() {
    if (!held_maximized.isValid()) return;
    held_maximized = QSize();
    if (QWindow* w = self->windowHandle()) w->setMaximumSize(self->maximumSize());
    QRect target = last_normal;
    QTimer::singleShot(200, self, [this, target] {
      if (!Maximized() && !self->isMinimized() && target.isValid() && self->size() != target.size())
        self->resize(target.size());
    });
  }

  void ToggleMaximized() {
    if (Maximized()) {
      Restore();
    } else {
      Maximize();
    }
  }

  void Maximize() {
    if (Maximized()) return;
    QueryMinMax(false);
    normal_geometry = self->geometry();
    int request = ++maximize_requests;
    self->showMaximized();
    // Without a window manager the window system only records the state (and may even drop it
    // again); when nothing has resized the window by then, give it the screen's work area
    // ourselves and remember that it is maximised.
    QPointer<FramedWindow> guard(self);
    QRect before = normal_geometry;
    // A compositor that places windows maximises them itself and takes no size of ours.
    if (!PlatformPlacesWindows()) {
      UpdateMaxButton();
      return;
    }
    QTimer::singleShot(150, self, [this, guard, before, request] {
      if (!guard || request != maximize_requests || self->geometry() != before) return;
      self_maximized = true;
      if (QScreen* s = self->screen()) self->setGeometry(s->availableGeometry());
      UpdateMaxButton();
    });
    UpdateMaxButton();
  }

  void Restore() {
    ++maximize_requests;
    if (self_maximized) {
      self_maximized = false;
      self->setWindowState(self->windowState() & ~Qt::WindowMaximized);
      self->setGeometry(normal_geometry);
    } else if (self->isMaximized() || self->isMinimized()) {
      ReleaseMaximizedHold();
      self->showNormal();
    }
    UpdateMaxButton();
  }

  void ShowSystemMenu(QPoint global) {
    bool maximized = Maximized();
    restore_action->setEnabled(maximized || self->isMinimized());
    move_action->setEnabled(!maximized);
    size_action->setEnabled(!maximized);
    maximize_action->setEnabled(!maximized);
    minimize_action->setEnabled(!self->isMinimized());
    system_menu->popup(global);
  }

  // Move and Size from the system menu: the window follows the mouse (or the arrow keys) until a
  // click or Enter; Esc puts it back.
  void BeginKeyboardTrack(Track kind) {
    if (kind == Track::kKeyMove && self->windowHandle() && self->windowHandle()->startSystemMove())
      return;
    if (kind == Track::kKeySize) QueryMinMax(true);
    track = kind;
    press_geometry = self->geometry();
    edges = Qt::RightEdge | Qt::BottomEdge;
    QPoint anchor = kind == Track::kKeyMove
                        ? self->mapToGlobal(TitleRect().center())
                        : self->mapToGlobal(QPoint(self->width() - 1, self->height() - 1));
    QCursor::setPos(anchor);
    press_global = anchor;
    self->grabMouse(kind == Track::kKeyMove ? Qt::SizeAllCursor : Qt::SizeFDiagCursor);
    self->grabKeyboard();
  }

  void TrackTo(QPoint global) {
    QPoint delta = global - press_global;
    if (track == Track::kMove || track == Track::kKeyMove) {
      self->move(press_geometry.topLeft() + delta);
    } else {
      self->setGeometry(ResizedGeometry(delta));
    }
  }

  void EndKeyboardTrack(bool keep) {
    if (!keep) self->setGeometry(press_geometry);
    track = Track::kNone;
    self->releaseMouse();
    self->releaseKeyboard();
  }
};

FramedWindow::FramedWindow(QWidget* parent) : QMainWindow(parent), impl_(new Impl(this)) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setMouseTracking(true);
  // The frame and the title bar lie in the contents margins; the menu bar, the central widget
  // and the status bar are laid out inside them.
  setContentsMargins(impl_->frame_x, impl_->TitleBottom(), impl_->frame_x, impl_->frame_y);

  auto make_button = [this](QStyle::StandardPixmap icon, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(style()->standardIcon(icon));
    b->setIconSize(QSize(impl_->button_w - 6, impl_->button_h - 6));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(false);
    return b;
  };
  impl_->min_button = make_button(QStyle::SP_TitleBarMinButton, tr("Minimize"));
  impl_->max_button = make_button(QStyle::SP_TitleBarMaxButton, tr("Maximize"));
  impl_->close_button = make_button(QStyle::SP_TitleBarCloseButton, tr("Close"));
  connect(impl_->min_button, &QToolButton::clicked, this, guarded([this] { showMinimized(); }));
  connect(impl_->max_button, &QToolButton::clicked, this,
          guarded([this] { impl_->ToggleMaximized(); }));
  connect(impl_->close_button, &QToolButton::clicked, this, guarded([this] { close(); }));

  auto* menu = impl_->system_menu = new QMenu(this);
  impl_->restore_action =
      menu->addAction(tr("&Restore"), this, guarded([this] { impl_->Restore(); }));
  impl_->move_action = menu->addAction(
      tr("&Move"), this, guarded([this] { impl_->BeginKeyboardTrack(Track::kKeyMove); }));
  impl_->size_action = menu->addAction(
      tr("&Size"), this, guarded([this] { impl_->BeginKeyboardTrack(Track::kKeySize); }));
  impl_->minimize_action =
      menu->addAction(tr("Mi&nimize"), this, guarded([this] { showMinimized(); }));
  impl_->maximize_action =
      menu->addAction(tr("Ma&ximize"), this, guarded([this] { impl_->Maximize(); }));
  // A platform that neither places windows nor moves the pointer cannot follow the keyboard.
  impl_->move_action->setVisible(PlatformPlacesWindows());
  impl_->size_action->setVisible(PlatformPlacesWindows());
  menu->addSeparator();
  QAction* close_action = menu->addAction(tr("&Close"), this, guarded([this] { close(); }));
  // Shown in the menu; the window's own shortcut below does the work.
  close_action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  close_action->setShortcutContext(Qt::WidgetShortcut);
  close_action->setShortcutVisibleInContextMenu(true);
  // The system menu's keys work without a window manager too.
  auto* alt_space = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(alt_space, &QShortcut::activated, this, guarded([this] {
            impl_->ShowSystemMenu(mapToGlobal(QPoint(impl_->frame_x, impl_->TitleBottom())));
          }));
  auto* alt_f4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  connect(alt_f4, &QShortcut::activated, this, guarded([this] { close(); }));

  impl_->MakeCanvas();
  impl_->LayoutButtons();
}

FramedWindow::~FramedWindow() { delete impl_; }

QImage& FramedWindow::WindowCanvas() { return impl_->canvas; }

void FramedWindow::CanvasChanged() { update(impl_->FrameRegion()); }

QSize FramedWindow::MinTrackSize() const { return impl_->min_track; }

void FramedWindow::SetMinTrackSize(QSize size) { impl_->min_track = size; }

QRect FramedWindow::TitleBarRect() const { return impl_->TitleRect(); }

void FramedWindow::SetPlatformTitle(const QString& title) {
  impl_->platform_title = title;
  impl_->ApplyPlatformTitle();
}

void FramedWindow::HoldMaximizedSize(QSize size) { impl_->HoldMaximized(size); }

void FramedWindow::ToggleMaximized() { impl_->ToggleMaximized(); }

bool FramedWindow::WindowMaximized() const { return impl_->Maximized(); }

QMenu* FramedWindow::SystemMenu() const { return impl_->system_menu; }

void FramedWindow::WndProc(WindowMessage& message) { DefaultHandler(message); }

void FramedWindow::DefaultHandler(WindowMessage& message) {
  // The frame has already done the work of each message before it sends it (the frame is
  // painted, the active look set); the default only answers as the platform would.
  switch (message.msg) {
    case WM_NCACTIVATE:
      message.result = 1;
      break;
    default:
      message.result = 0;
      break;
  }
}

bool FramedWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowStateChange:
      // Restored by the window manager's own command, or by the frame.
      if (isMaximized()) {
        impl_->ForgetMoveBeforeMaximize();
      } else {
        if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized)
          impl_->BeginRestore();
        impl_->ReleaseMaximizedHold();
      }
      impl_->UpdateMaxButton();
      break;
    case QEvent::ActivationChange: {
      bool active = isActiveWindow();
      if (active != impl_->active) {
        impl_->active = active;
        bool by_click = QGuiApplication::mouseButtons() != Qt::NoButton;
        impl_->SendMessage(WM_NCACTIVATE, active ? 1 : 0);
        impl_->SendMessage(WM_ACTIVATE, active ? (by_click ? 2 : 1) : 0);
        update(impl_->FrameRegion());
      }
      break;
    }
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      impl_->colours_read = false;
      if (impl_->min_button) {
        impl_->min_button->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
        impl_->close_button->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        impl_->UpdateMaxButton();
      }
      break;
    case QEvent::WindowTitleChange:
      // The caption went to the platform window too; the task bar keeps its own title.
      impl_->ApplyPlatformTitle();
      update(impl_->FrameRegion());
      break;
    case QEvent::WindowIconChange:
      update(impl_->FrameRegion());
      break;
    case QEvent::ChildPolished:
      // Children inherit the window's cursor; the sizing cursor of the frame must not follow
      // the pointer into them.
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
        child->installEventFilter(this);
      }
      break;
    case QEvent::Leave:
      if (impl_->track == Track::kNone) unsetCursor();
      break;
    default:
      break;
  }
  return QMainWindow::event(event);
}

bool FramedWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::WindowStateChange &&
      event->spontaneous()) {
    // The window system applied a state (on Wayland once the compositor configured it).
    const Qt::WindowStates applied = windowHandle()->windowStates();
    QTimer::singleShot(0, this, [this, applied] { impl_->ApplyHeldNormalSize(applied); });
    return QMainWindow::eventFilter(watched, event);
  }
  if (event->type() == QEvent::Enter && watched->parent() == this && impl_->track == Track::kNone &&
      testAttribute(Qt::WA_SetCursor)) {
    unsetCursor();
  }
  return QMainWindow::eventFilter(watched, event);
}

void FramedWindow::setVisible(bool visible) {
  if (visible && !isVisible() &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
    impl_->FitOntoScreen();
  }
  QMainWindow::setVisible(visible);
}

void FramedWindow::showEvent(QShowEvent* event) {
  // The window exists now, not yet on the screen: its title and minimum go with it.
  impl_->ApplyPlatformTitle();
  if (!impl_->watching_platform_window && windowHandle() != nullptr) {
    impl_->watching_platform_window = true;
    windowHandle()->installEventFilter(this);
  }
  if (!impl_->shown_once) {
    impl_->shown_once = true;
    impl_->QueryMinMax(false);
  }
  impl_->active = isActiveWindow();
  QMainWindow::showEvent(event);
}

void FramedWindow::moveEvent(QMoveEvent* event) {
  impl_->NoteGeometry();
  QMainWindow::moveEvent(event);
}

void FramedWindow::resizeEvent(QResizeEvent* event) {
  impl_->NoteGeometry();
  impl_->MakeCanvas();
  impl_->LayoutButtons();
  impl_->HandMinimumToWindowSystem(impl_->track == Track::kResize);
  QMainWindow::resizeEvent(event);
}

void FramedWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // Only the frame and the title bar are ours; a repaint inside the client area leaves them be.
  if (!event->region().intersects(impl_->FrameRegion())) return;
  impl_->ReadColours();
  QPainter p(this);
  const QPalette& pal = palette();
  QRect r = rect();
  QRegion frame = impl_->FrameRegion();
  p.setClipRegion(event->region() & frame);

  // The sizing frame: a raised two-line edge, filled with the button face.
  p.fillRect(r, pal.button());
  qDrawWinPanel(&p, r, pal, false);

  // The title bar.
  bool active = isActiveWindow();
  QRect title = impl_->TitleRect();
  p.fillRect(title, active ? impl_->active_title : impl_->inactive_title);
  QIcon icon = windowIcon();
  if (!icon.isNull()) icon.paint(&p, impl_->IconRect());
  QFont font = this->font();
  font.setBold(true);
  p.setFont(font);
  p.setPen(active ? impl_->title_text : impl_->inactive_title_text);
  int text_left = impl_->IconRect().right() + 5;
  int text_right = impl_->min_button->x() - 4;
  QRect text_rect(text_left, title.top(), std::max(0, text_right - text_left), title.height());
  QString caption = p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text_rect.width());
  p.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);

  // A hook paints over the default painting on the canvas.
  impl_->MakeCanvas();
  impl_->canvas.fill(Qt::transparent);
  WindowMessage m;
  m.msg = WM_NCPAINT;
  m.wparam = 1;
  try {
    WndProc(m);
  } catch (...) {
    // No message box from inside a paint: report once the paint is over.
    if (!impl_->painting_error_pending) {
      impl_->painting_error_pending = true;
      std::exception_ptr error = std::current_exception();
      QTimer::singleShot(0, this, [this, error] {
        ReportHandlerException(error);
        impl_->painting_error_pending = false;
      });
    }
  }
  p.drawImage(QPoint(0, 0), impl_->canvas);
}

void FramedWindow::mousePressEvent(QMouseEvent* event) {
  Impl& d = *impl_;
  QPoint pos = event->position().toPoint();
  if (d.track == Track::kKeyMove || d.track == Track::kKeySize) {
    d.EndKeyboardTrack(true);
    return;
  }
  if (event->button() == Qt::RightButton && d.TitleRect().contains(pos)) {
    d.ShowSystemMenu(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) {
    QMainWindow::mousePressEvent(event);
    return;
  }
  if (d.IconRect().contains(pos)) {
    d.ShowSystemMenu(mapToGlobal(QPoint(d.frame_x, d.TitleBottom())));
    return;
  }
  d.press_global = event->globalPosition().toPoint();
  d.press_geometry = geometry();
  if (Qt::Edges e = d.EdgesAt(pos)) {
    d.QueryMinMax(true);
    d.edges = e;
    if (windowHandle() && windowHandle()->startSystemResize(e)) return;
    d.track = Track::kResize;
    return;
  }
  if (d.TitleRect().contains(pos)) {
    d.track = Track::kPressTitle;
    return;
  }
  QMainWindow::mousePressEvent(event);
}

void FramedWindow::mouseMoveEvent(QMouseEvent* event) {
  Impl& d = *impl_;
  QPoint global = event->globalPosition().toPoint();
  switch (d.track) {
    case Track::kNone:
      if (event->buttons() == Qt::NoButton) {
        Qt::CursorShape shape = Impl::CursorFor(d.EdgesAt(event->position().toPoint()));
        if (shape == Qt::ArrowCursor) {
          unsetCursor();
        } else if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != shape) {
          setCursor(shape);
        }
      }
      break;
    case Track::kPressTitle:
      // A move starts only after the drag distance, so that the second click of a double-click
      // still reaches the title bar.
      if ((global - d.press_global).manhattanLength() < QApplication::startDragDistance()) break;
      if (d.Maximized()) break;
      if (windowHandle() && windowHandle()->startSystemMove()) {
        d.track = Track::kNone;
        break;
      }
      d.track = Track::kMove;
      d.TrackTo(global);
      break;
    case Track::kMove:
    case Track::kResize:
    case Track::kKeyMove:
    case Track::kKeySize:
      d.TrackTo(global);
      break;
  }
  QMainWindow::mouseMoveEvent(event);
}

void FramedWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (impl_->track == Track::kPressTitle || impl_->track == Track::kMove ||
      impl_->track == Track::kResize) {
    impl_->track = Track::kNone;
  }
  QMainWindow::mouseReleaseEvent(event);
}

void FramedWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  Impl& d = *impl_;
  QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton && d.IconRect().contains(pos)) {
    d.system_menu->hide();
    close();
    return;
  }
  if (event->button() == Qt::LeftButton && d.TitleRect().contains(pos)) {
    d.track = Track::kNone;
    d.ToggleMaximized();
    return;
  }
  QMainWindow::mouseDoubleClickEvent(event);
}

void FramedWindow::keyPressEvent(QKeyEvent* event) {
  Impl& d = *impl_;
  if (d.track != Track::kKeyMove && d.track != Track::kKeySize) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  QPoint step;
  switch (event->key()) {
    case Qt::Key_Left:
      step = QPoint(-kKeyStep, 0);
      break;
    case Qt::Key_Right:
      step = QPoint(kKeyStep, 0);
      break;
    case Qt::Key_Up:
      step = QPoint(0, -kKeyStep);
      break;
    case Qt::Key_Down:
      step = QPoint(0, kKeyStep);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      d.EndKeyboardTrack(true);
      return;
    case Qt::Key_Escape:
      d.EndKeyboardTrack(false);
      return;
    default:
      return;
  }
  QPoint pos = QCursor::pos() + step;
  QCursor::setPos(pos);
  d.TrackTo(pos);
}

}  // namespace quillory
