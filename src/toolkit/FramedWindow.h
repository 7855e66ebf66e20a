#pragma once

#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <cstdint>

namespace quillory {

// A window message as the frame hands it to its window procedure: number, both parameters and
// the result, 32 bits each.
struct WindowMessage {
  std::uint32_t msg = 0;
  std::uint32_t wparam = 0;
  std::uint32_t lparam = 0;
  std::uint32_t result = 0;
};

inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;       // wparam low word: 0 off, 1 on, 2 click
inline constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;  // asks for the minimum tracking size
inline constexpr std::uint32_t WM_NCPAINT = 0x0085;        // the frame was painted
inline constexpr std::uint32_t WM_NCACTIVATE = 0x0086;     // the frame's active look changed

// A top-level window that draws its own sizing frame and title bar (client-side decoration), so
// that it looks and behaves the same on every window manager and a painter can draw over its
// title bar. Implemented in FramedWindow.cpp; see there for the details of moving and resizing.
class FramedWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit FramedWindow(QWidget* parent = nullptr);
  ~FramedWindow() override;

  // A drawing surface over the whole window, frame and title bar included, origin at the outer
  // top-left corner. The frame clears it before each repaint of the frame, then sends
  // WM_NCPAINT; what a hook draws there is shown over the default painting.
  QImage& WindowCanvas();
  // Shows what was drawn on WindowCanvas outside a WM_NCPAINT (schedules a repaint).
  void CanvasChanged();

  // The minimum tracking size that the last WM_GETMINMAXINFO answered.
  QSize MinTrackSize() const;
  void SetMinTrackSize(QSize size);  // used by the default handling of WM_GETMINMAXINFO

  // The title bar, in window coordinates (below the top frame, between the side frames).
  QRect TitleBarRect() const;
  // The title that task bars and window switchers show. The window's own caption (windowTitle)
  // is painted in the title bar, which the platform never sees; empty: the caption.
  void SetPlatformTitle(const QString& title);
  // Holds a maximised window at a size other than the work area's. A window manager keeps the
  // window maximised at that size (a size limit, not a resize, which would end its maximised
  // state), so its own restore still brings back the place and size from before.
  void HoldMaximizedSize(QSize size);
  // Maximises or restores the window, as a double-click on the title bar does. Where no window
  // manager maximises windows, the frame gives the window the screen's work area itself.
  void ToggleMaximized();
  // True while the window is maximised, by the window system or by the frame itself.
  bool WindowMaximized() const;
  // The system menu (Restore, Move, Size, Minimize, Maximize, Close), as the icon opens it.
  QMenu* SystemMenu() const;

 protected:
  // Every message to the window passes here; the default calls DefaultHandler.
  virtual void WndProc(WindowMessage& message);
  void DefaultHandler(WindowMessage& message);

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void setVisible(bool visible) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace quillory
