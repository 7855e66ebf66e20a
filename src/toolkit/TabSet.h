#pragma once

#include <QAccessible>
#include <QColor>
#include <QPainter>
#include <QStringList>
#include <QWidget>
#include <functional>

class QToolButton;

namespace quillory {

// A strip of tabs hanging from its top edge, one of them selected, whose faces a draw handler
// paints. Each tab is as wide as its caption measured in the strip's font (ampersand included);
// the tabs run from the start margin, and when they do not all fit a scroller of two arrow
// buttons at the right end moves the run of visible tabs. Selecting a tab scrolls it into view
// and emits tabChanged; selecting the tab that is already selected does nothing.
//
// Keys: a letter selects the tab whose caption has it as access key ("&M" for M); the arrow keys
// move the keyboard focus to the window's next or previous control.
class TabSet : public QWidget {
  Q_OBJECT
 public:
  // Paints one tab's face. Before the call the strip has filled rect with the tab's colour, made
  // that colour the painter's opaque background and set its font, with the font colour white.
  using DrawTabHandler = std::function<void(TabSet* sender, QPainter& canvas, const QRect& rect,
                                            int index, bool selected)>;

  explicit TabSet(QWidget* parent = nullptr);

  void SetTabs(const QStringList& captions);
  const QStringList& Tabs() const { return tabs_; }

  int TabIndex() const { return tab_index_; }
  // Selects a tab (scrolling it into view) and emits tabChanged; nothing when already selected.
  void SetTabIndex(int index);
  // Leaves no tab selected (TabIndex -1), without tabChanged; the next selection of any tab then
  // emits it.
  void ClearSelection();

  void SetDrawTabHandler(DrawTabHandler handler);

  void SetSelectedColor(const QColor& c);
  void SetUnselectedColor(const QColor& c);
  // The colour of the strip's empty area, dithered with white in a checkerboard.
  void SetBackgroundColor(const QColor& c);
  void SetTabHeight(int pixels);
  void SetStartMargin(int pixels);
  void SetEndMargin(int pixels);

  // The tab with this access key, or -1.
  int TabForAccessKey(QChar key) const;

  // Layout, for the painting and for callers that hit-test: the first tab shown, the tabs shown
  // completely, the rectangle of a shown tab (empty for one scrolled away), and whether the
  // scroller is shown.
  int FirstVisibleTab() const { return first_visible_; }
  int LastVisibleTab() const;
  QRect TabRect(int index) const;
  bool ScrollerVisible() const;
  QToolButton* ScrollLeftButton() const { return scroll_left_; }
  QToolButton* ScrollRightButton() const { return scroll_right_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void tabChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The x position of each tab when the run starts at first_visible_; the widths come from the
  // captions.
  int CaptionWidth(int index) const;
  int AvailableRight() const;
  bool AllFit() const;
  void ScrollIntoView(int index);
  void Scroll(int delta);
  void UpdateScroller();
  void DrawTabShape(QPainter& p, const QRect& r, bool selected) const;
  void NotifySelectedTab(QAccessible::Event kind);

  QStringList tabs_;
  int tab_index_ = -1;
  int first_visible_ = 0;
  DrawTabHandler draw_tab_;
  QColor selected_color_;
  QColor unselected_color_ = Qt::gray;
  QColor background_color_ = Qt::cyan;
  int tab_height_ = 20;
  int start_margin_ = 5;
  int end_margin_ = 5;
  QToolButton* scroll_left_ = nullptr;
  QToolButton* scroll_right_ = nullptr;
};

}  // namespace quillory
