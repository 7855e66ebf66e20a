/*
 * Lays out, paints and operates a strip of tabs from its captions' widths, the margins and the
 * index of the first tab shown. No positions are stored: painting, hit testing and scrolling each
 * measure the captions again, so they agree as long as these inputs agree. Whatever changes a
 * width, a margin or the scroll position must then run UpdateScroller, which settles the first tab
 * shown and places the arrows. Mouse presses and access keys both select through SetTabIndex,
 * which scrolls, repaints, tells accessibility clients and emits the signal last.
 */
#include "toolkit/TabSet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>
#include <algorithm>

#include "toolkit/Guarded.h"

namespace quillory {

namespace {

// Each tab's slanted side reaches this far beyond its face; neighbouring tabs keep one pixel of
// background between their sides.
constexpr int kSlant = 3;
// Room for two slants and the free pixel. A 40-pixel face at x 8 ends at 47 and its slant at 50;
// the next face starts at 55 and its slant at 52, leaving 51 free.
constexpr int kGap = 2 * kSlant + 1;
constexpr int kScrollButtonWidth = 16;
constexpr int kScrollerSpacing = 4;

// The two-by-two tile of the dithered background: white where column and row are both even or
// both odd.
QBrush DitherBrush(const QColor& colour) {
  // A new QImage has uninitialised pixels, so all four must be set.
  QImage tile(2, 2, QImage::Format_RGB32);
  tile.setPixelColor(0, 0, Qt::white);
  tile.setPixelColor(1, 1, Qt::white);
  tile.setPixelColor(1, 0, colour);
  tile.setPixelColor(0, 1, colour);
  return QBrush(tile);
}

}  // namespace

TabSet::TabSet(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the widget before painting, so paintEvent has to cover every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  selected_color_ = palette().color(QPalette::Button);
  auto make_arrow = [this](Qt::ArrowType arrow, int delta) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    // Clicking an arrow leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->hide();
    connect(b, &QToolButton::clicked, this, guarded([this, delta] { Scroll(delta); }));
    return b;
  };
  scroll_left_ = make_arrow(Qt::LeftArrow, -1);
  scroll_right_ = make_arrow(Qt::RightArrow, 1);
  // The names Qt's own tab bar gives its scroller.
  scroll_left_->setAccessibleName(tr("Scroll Left"));
  scroll_right_->setAccessibleName(tr("Scroll Right"));
}

void TabSet::NotifySelectedTab(QAccessible::Event kind) {
  if (!QAccessible::isActive() || tab_index_ < 0) return;
  QAccessibleEvent event(this, kind);
  event.setChild(tab_index_);
  QAccessible::updateAccessibility(&event);
}

void TabSet::SetTabs(const QStringList& captions) {
  tabs_ = captions;
  // The selection is kept by position, not by caption: with tab 4 selected, two new captions
  // select tab 1. A cleared selection (-1) becomes tab 0. No tabChanged is emitted for either.
  tab_index_ = tabs_.isEmpty() ? -1 : std::clamp(tab_index_, 0, int(tabs_.size()) - 1);
  first_visible_ = 0;
  UpdateScroller();
  updateGeometry();
  update();
}

void TabSet::SetTabIndex(int index) {
  if (index < 0 || index >= tabs_.size() || index == tab_index_) return;
  tab_index_ = index;
  ScrollIntoView(index);
  update();
  // A screen reader follows the selected tab (the tabs are children of the strip's interface).
  NotifySelectedTab(QAccessible::Selection);
  if (hasFocus()) NotifySelectedTab(QAccessible::Focus);
  // Emitted last, so that a slot already finds the new index and scroll position.
  emit tabChanged(index);
}

void TabSet::ClearSelection() {
  tab_index_ = -1;
  update();
}

void TabSet::SetDrawTabHandler(DrawTabHandler handler) {
  draw_tab_ = std::move(handler);
  update();
}

void TabSet::SetSelectedColor(const QColor& c) {
  selected_color_ = c;
  update();
}

void TabSet::SetUnselectedColor(const QColor& c) {
  unselected_color_ = c;
  update();
}

void TabSet::SetBackgroundColor(const QColor& c) {
  background_color_ = c;
  update();
}

void TabSet::SetTabHeight(int pixels) {
  tab_height_ = pixels;
  UpdateScroller();
  update();
}

void TabSet::SetStartMargin(int pixels) {
  start_margin_ = pixels;
  UpdateScroller();
  update();
}

void TabSet::SetEndMargin(int pixels) {
  end_margin_ = pixels;
  UpdateScroller();
  update();
}

int TabSet::TabForAccessKey(QChar key) const {
  QChar wanted = key.toUpper();
  for (int i = 0; i < tabs_.size(); ++i) {
    const QString& caption = tabs_[i];
    int amp = caption.indexOf(QLatin1Char('&'));
    // "&&" is a literal ampersand, not an access key.
    while (amp >= 0 && amp + 1 < caption.size() && caption[amp + 1] == QLatin1Char('&')) {
      // Resuming after the pair finds a later key: in "R&&D &Move" the search goes from 1 to 5 and
      // yields M. The first matching tab wins.
      amp = caption.indexOf(QLatin1Char('&'), amp + 2);
    }
    if (amp >= 0 && amp + 1 < caption.size() && caption[amp + 1].toUpper() == wanted) return i;
  }
  return -1;
}

int TabSet::CaptionWidth(int index) const { return fontMetrics().horizontalAdvance(tabs_[index]); }

int TabSet::AvailableRight() const {
  int right = width() - end_margin_;
  // The arrows and the space before them take 36 pixels: a strip 200 wide with an end margin of 5
  // has its limit at 159 instead of 195.
  if (!AllFit()) right -= 2 * kScrollButtonWidth + kScrollerSpacing;
  return right;
}

// Measures from tab 0 whatever the scroll position, so scrolling cannot change the answer.
// Captions of 40 and 60 with a start margin of 5 bring x to 122, and the tabs need 122 - 7 + 3 =
// 118 pixels before the end margin.
bool TabSet::AllFit() const {
  int x = start_margin_ + kSlant;
  for (int i = 0; i < tabs_.size(); ++i) x += CaptionWidth(i) + kGap;
  // x now lies one gap past the last face; the last tab needs only its slant beyond its face.
  return x - kGap + kSlant <= width() - end_margin_;
}

int TabSet::LastVisibleTab() const {
  int right = AvailableRight();
  int x = start_margin_ + kSlant;
  // When not even the first tab fits, or there are no tabs, the result is one less than
  // first_visible_, and loops up to it run zero times.
  int last = first_visible_ - 1;
  for (int i = first_visible_; i < tabs_.size(); ++i) {
    int w = CaptionWidth(i);
    if (x + w + kSlant > right) break;
    last = i;
    x += w + kGap;
  }
  return last;
}

QRect TabSet::TabRect(int index) const {
  // Index -1 also ends here, since first_visible_ is never negative; paintEvent relies on this
  // when nothing is selected.
  if (index < first_visible_ || index > LastVisibleTab()) return QRect();
  int x = start_margin_ + kSlant;
  for (int i = first_visible_; i < index; ++i) x += CaptionWidth(i) + kGap;
  return QRect(x, 0, CaptionWidth(index), tab_height_);
}

bool TabSet::ScrollerVisible() const { return !AllFit(); }

// Moves the run no further than needed. The loop stops at index itself, so a tab too wide for the
// strip cannot push the run past it.
void TabSet::ScrollIntoView(int index) {
  if (index < first_visible_) {
    first_visible_ = index;
  } else {
    while (index > LastVisibleTab() && first_visible_ < index) ++first_visible_;
  }
  UpdateScroller();
}

void TabSet::Scroll(int delta) {
  int last_start = int(tabs_.size()) - 1;
  int next = std::clamp(first_visible_ + delta, 0, std::max(0, last_start));
  // Once the last tab shows, scrolling right would only leave empty space.
  if (delta > 0 && LastVisibleTab() >= tabs_.size() - 1) return;
  first_visible_ = next;
  UpdateScroller();
  update();
}

void TabSet::UpdateScroller() {
  bool fit = AllFit();
  if (fit) {
    first_visible_ = 0;
  } else {
    // Keep the run filled up to the scroller when the strip grows.
    while (first_visible_ > 0) {
      --first_visible_;
      if (LastVisibleTab() < tabs_.size() - 1) {
        ++first_visible_;
        break;
      }
    }
  }
  scroll_left_->setVisible(!fit);
  scroll_right_->setVisible(!fit);
  if (!fit) {
    // Both the tab height and the strip's own height limit the arrows; a tab height of 20 gives at
    // most 16.
    int h = std::min(tab_height_ - 4, height() - 2);
    int x = width() - end_margin_ - 2 * kScrollButtonWidth;
    scroll_left_->setGeometry(x, 2, kScrollButtonWidth, h);
    scroll_right_->setGeometry(x + kScrollButtonWidth, 2, kScrollButtonWidth, h);
    scroll_left_->setEnabled(first_visible_ > 0);
    scroll_right_->setEnabled(LastVisibleTab() < tabs_.size() - 1);
  }
}

void TabSet::DrawTabShape(QPainter& p, const QRect& r, bool selected) const {
  // A tab hangs from the strip's top line, wider at the top than at the bottom.
  QPolygon shape;
  shape << QPoint(r.left() - kSlant, 0) << QPoint(r.left(), r.bottom())
        << QPoint(r.right(), r.bottom()) << QPoint(r.right() + kSlant, 0);
  QColor fill = selected ? selected_color_ : unselected_color_;
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPolygon(shape);
  p.fillRect(r, fill);
  p.setBrush(Qt::NoBrush);
  p.setPen(palette().color(QPalette::Shadow));
  p.drawLine(QPoint(r.left() - kSlant, 0), QPoint(r.left(), r.bottom()));
  p.drawLine(QPoint(r.left(), r.bottom()), QPoint(r.right(), r.bottom()));
  p.drawLine(QPoint(r.right(), r.bottom()), QPoint(r.right() + kSlant, 0));
  if (selected) {
    // The selected tab gets a light inner edge on its left side, so it stands out.
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(QPoint(r.left() - kSlant + 1, 0), QPoint(r.left() + 1, r.bottom() - 1));
  }
}

void TabSet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), DitherBrush(background_color_));

  int last = LastVisibleTab();
  for (int i = first_visible_; i <= last; ++i) {
    QRect r = TabRect(i);
    bool selected = i == tab_index_;
    // Keeps a draw handler's painter changes from reaching the next tab and the lines drawn below.
    p.save();
    DrawTabShape(p, r, selected);
    QColor fill = selected ? selected_color_ : unselected_color_;
    p.setBackground(fill);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setFont(font());
    p.setPen(Qt::white);
    if (draw_tab_) {
      draw_tab_(this, p, r, i, selected);
    } else {
      p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, tabs_[i]);
    }
    p.restore();
    if (selected && hasFocus()) {
      QPen dotted(palette().color(QPalette::WindowText), 1, Qt::DotLine);
      p.setPen(dotted);
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(1, 2, -1, -3));
    }
  }
  // The line the tabs hang from, over all but the selected tab, which opens it.
  p.setPen(palette().color(QPalette::Shadow));
  QRect selected = TabRect(tab_index_);
  if (selected.isNull()) {
    p.drawLine(0, 0, width() - 1, 0);
  } else {
    p.drawLine(0, 0, selected.left() - kSlant, 0);
    p.drawLine(selected.right() + kSlant, 0, width() - 1, 0);
  }
}

void TabSet::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  QPoint pos = event->position().toPoint();
  int last = LastVisibleTab();
  for (int i = first_visible_; i <= last; ++i) {
    // A tab's sides belong to it as well.
    if (TabRect(i).adjusted(-kSlant, 0, kSlant, 0).contains(pos)) {
      SetTabIndex(i);
      return;
    }
  }
}

void TabSet::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      focusNextPrevChild(false);
      return;
    case Qt::Key_Right:
    case Qt::Key_Down:
      focusNextPrevChild(true);
      return;
    default:
      break;
  }
  // Keypad characters count as access keys too. Shift is allowed because the comparison ignores
  // case; combinations with Ctrl or Alt go on to QWidget.
  Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) && event->text().size() == 1) {
    int tab = TabForAccessKey(event->text()[0]);
    if (tab >= 0) {
      SetTabIndex(tab);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void TabSet::resizeEvent(QResizeEvent* event) {
  UpdateScroller();
  QWidget::resizeEvent(event);
}

void TabSet::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    UpdateScroller();
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

void TabSet::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
  NotifySelectedTab(QAccessible::Focus);
}

void TabSet::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

QSize TabSet::sizeHint() const {
  int w = start_margin_ + end_margin_;
  // A full gap per tab covers the outer slants with one pixel to spare: captions of 40 and 60 with
  // margins of 5 give 124, and AllFit needs 123.
  for (int i = 0; i < tabs_.size(); ++i) w += CaptionWidth(i) + kGap;
  return QSize(w, tab_height_ + 4);
}

QSize TabSet::minimumSizeHint() const {
  // Captions do not count here, so a layout may shrink the strip until the scroller takes over;
  // margins of 5 give 62.
  return QSize(start_margin_ + end_margin_ + 2 * kScrollButtonWidth + 20, tab_height_ + 4);
}

}  // namespace quillory
