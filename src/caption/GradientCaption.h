#pragma once

#include <QObject>
#include <QString>

#include "caption/CaptionLayout.h"
#include "caption/ColorArithmetic.h"
#include "toolkit/Colors.h"
#include "toolkit/FramedWindow.h"

namespace quillory {

// Paints the owner window's title bar after the frame's own painting: a solid block in
// GradientColor, a gradient from GradientColor to the system's title colour, the application's
// small icon, ProductCaption and then the window's caption. The buttons and 50 pixels before them
// keep the frame's painting, which is in the same title colour the gradient ends in.
//
// The owner creates it and hands it every WM_ACTIVATE, WM_NCPAINT and WM_NCACTIVATE after its own
// handling, through FrameMessage. The metrics and both title colours are read once, at
// construction (a title colour the store lacks is the desktop palette's); the two 256-colour tables
// are rebuilt only when GradientColor changes, so a paint only looks colours up. It draws on the
// owner's WindowCanvas; it is destroyed with its owner.
//
// Errors reading or splitting a system colour (AppError) are not caught here: they reach whoever
// constructed the caption or assigned the property.
class TGradientCaption : public QObject {
  Q_OBJECT
 public:
  explicit TGradientCaption(FramedWindow* owner);
  ~TGradientCaption() override = default;

  // Published properties. Assigning the value already held does nothing; a new value is stored
  // and, unless in design mode, GradientColor rebuilds both tables and every property repaints.
  TColor GradientColor() const { return gradient_color_; }
  void SetGradientColor(TColor value);
  const QString& ProductCaption() const { return product_caption_; }
  void SetProductCaption(const QString& value);
  TColor ProductCaptionColor() const { return product_caption_color_; }
  void SetProductCaptionColor(TColor value);
  TColor CaptionColor() const { return caption_color_; }
  void SetCaptionColor(TColor value);
  TFontStyles ProductCaptionFontStyle() const { return product_caption_font_style_; }
  void SetProductCaptionFontStyle(TFontStyles value);
  TFontStyles CaptionFontStyle() const { return caption_font_style_; }
  void SetCaptionFontStyle(TFontStyles value);

  // In design mode (the owner being edited in a form designer) an assignment only stores the
  // value.
  void SetDesignMode(bool on) { design_mode_ = on; }

  // Fills InactiveGradient (inactive) or ActiveGradient from GradientColor and that title colour.
  virtual void BuildGradient(bool inactive);
  // Paints the strip from the inactive or the active table; nothing when the window is too narrow.
  virtual void PaintCaption(bool inactive);
  // Splits a colour text into three numbers; raises "'%s' is not a valid integer value".
  virtual ColorTriple ParseColorTriple(const QString& text);
  // The text of a value under "Control Panel\Colors" in the per-user registry, opened read-only
  // and never created; empty when the key or the value is missing. Raises
  // "Invalid data type for '%s'" for a value that is not text.
  virtual QString ReadSystemColor(const QString& name);
  // WM_ACTIVATE: low word of wparam 0 paints inactive, 1 active, anything else nothing. Any other
  // message paints as the owner's activation is now, whatever its parameters say.
  virtual void FrameMessage(const WindowMessage& message);

  // Fields, as construction filled them.
  const CaptionMetrics& Metrics() const { return metrics_; }
  std::uint32_t ActiveTitleColor() const { return active_title_color_; }
  std::uint32_t InactiveTitleColor() const { return inactive_title_color_; }
  const GradientTable& ActiveGradient() const { return active_gradient_; }
  const GradientTable& InactiveGradient() const { return inactive_gradient_; }

 protected:
  // C++ calls a class's own virtual operations while its constructor runs, so a subclass that
  // replaces ReadSystemColor, ParseColorTriple or BuildGradient and wants construction to use
  // them constructs the base with DeferCreate and then calls Create() from its own constructor.
  struct DeferCreate {};
  TGradientCaption(FramedWindow* owner, DeferCreate);
  // The construction steps: metrics, both title colours, both tables, the window canvas.
  void Create();

  FramedWindow* Owner() const { return owner_; }

 private:
  void Repaint();  // PaintCaption as the owner's activation is now
  // Stores a changed value; true when the follow-up (rebuild, repaint) is due.
  template <typename T>
  bool Assign(T& member, const T& value) {
    if (member == value) return false;
    member = value;
    return !design_mode_;
  }
  std::uint32_t ReadTitleColor(const QString& name);

  FramedWindow* owner_;
  bool design_mode_ = false;
  bool in_frame_paint_ = false;  // inside WM_NCPAINT the frame shows the canvas itself

  TColor gradient_color_ = 0;
  QString product_caption_;
  TColor product_caption_color_ = 0;
  TColor caption_color_ = 0;
  TFontStyles product_caption_font_style_ = 0;
  TFontStyles caption_font_style_ = 0;

  CaptionMetrics metrics_;
  std::uint32_t active_title_color_ = 0;
  std::uint32_t inactive_title_color_ = 0;
  GradientTable active_gradient_{};
  GradientTable inactive_gradient_{};
  QImage* window_canvas_ = nullptr;
};

}  // namespace quillory
