#include "caption/GradientCaption.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include "toolkit/Application.h"
#include "toolkit/Registry.h"
#include "toolkit/SystemColors.h"
#include "toolkit/SystemMetrics.h"

namespace quillory {

namespace {

// A new drawing surface's font: the design font at 8 points of the screen's resolution, rounded
// to whole pixels (11 at 96 pixels per inch).
QFont DefaultCanvasFont() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  QFont font = DesignFont();
  font.setPixelSize(qRound(8.0 * dpi / 72.0));
  return font;
}

void ApplyStyle(QFont& font, TFontStyles style) {
  font.setBold(style & fsBold);
  font.setItalic(style & fsItalic);
  font.setUnderline(style & fsUnderline);
  font.setStrikeOut(style & fsStrikeOut);
}

}  // namespace

TGradientCaption::TGradientCaption(FramedWindow* owner) : QObject(owner), owner_(owner) {
  Create();
}

TGradientCaption::TGradientCaption(FramedWindow* owner, DeferCreate)
    : QObject(owner), owner_(owner) {}

void TGradientCaption::Create() {
  metrics_.frame_width = GetSystemMetrics(SM_CXFRAME);
  metrics_.frame_height = GetSystemMetrics(SM_CYFRAME);
  metrics_.title_bottom = GetSystemMetrics(SM_CYSIZE) + 4;
  metrics_.buttons_width = 3 * GetSystemMetrics(SM_CXSIZE);
  metrics_.small_icon_width = GetSystemMetrics(SM_CXSMICON);
  metrics_.small_icon_height = GetSystemMetrics(SM_CYSMICON);
  active_title_color_ = ReadTitleColor(QStringLiteral("ActiveTitle"));
  inactive_title_color_ = ReadTitleColor(QStringLiteral("InactiveTitle"));
  // GradientColor is still black: both tables start from black until a colour is assigned.
  BuildGradient(false);
  BuildGradient(true);
  window_canvas_ = &owner_->WindowCanvas();
}

std::uint32_t TGradientCaption::ReadTitleColor(const QString& name) {
  // A store without the colour (a fresh one holds none) would end the gradient in black beside
  // the frame's title colour: the desktop palette stands in, and nothing is written to the store.
  QString text = ReadSystemColor(name);
  if (text.isEmpty()) text = PaletteColorText(name);
  return PackTriple(ParseColorTriple(text));
}

void TGradientCaption::Repaint() { PaintCaption(!owner_->isActiveWindow()); }

void TGradientCaption::SetGradientColor(TColor value) {
  if (!Assign(gradient_color_, value)) return;
  BuildGradient(false);
  BuildGradient(true);
  Repaint();
}

void TGradientCaption::SetProductCaption(const QString& value) {
  if (Assign(product_caption_, value)) Repaint();
}

void TGradientCaption::SetProductCaptionColor(TColor value) {
  if (Assign(product_caption_color_, value)) Repaint();
}

void TGradientCaption::SetCaptionColor(TColor value) {
  if (Assign(caption_color_, value)) Repaint();
}

void TGradientCaption::SetProductCaptionFontStyle(TFontStyles value) {
  if (Assign(product_caption_font_style_, value)) Repaint();
}

void TGradientCaption::SetCaptionFontStyle(TFontStyles value) {
  if (Assign(caption_font_style_, value)) Repaint();
}

void TGradientCaption::BuildGradient(bool inactive) {
  // ColorToTriple reads and splits through this object's own (possibly replaced) operations.
  const ColorTextReader read = [this](const std::string& name) {
    return ReadSystemColor(QString::fromStdString(name)).toStdString();
  };
  const ColorTextSplitter split = [this](const std::string& text) {
    return ParseColorTriple(QString::fromStdString(text));
  };
  if (inactive) {
    inactive_gradient_ =
        quillory::BuildGradient(gradient_color_, inactive_title_color_, read, split);
  } else {
    active_gradient_ = quillory::BuildGradient(gradient_color_, active_title_color_, read, split);
  }
}

ColorTriple TGradientCaption::ParseColorTriple(const QString& text) {
  return quillory::ParseColorTriple(text.toStdString());
}

QString TGradientCaption::ReadSystemColor(const QString& name) {
  // Straight to the per-user store and nothing else: a missing key or value is an empty text
  // (a black title colour), unlike the toolkit's SystemColorText, which falls back to the palette.
  // The registry object closes the key on every path, the error's included.
  Registry registry;
  if (!registry.OpenKeyReadOnly(QStringLiteral("Control Panel\\Colors"))) return QString();
  return registry.ReadString(name);
}

void TGradientCaption::FrameMessage(const WindowMessage& message) {
  if (message.msg == WM_ACTIVATE) {
    switch (message.wparam & 0xFFFF) {
      case 0:
        PaintCaption(true);
        break;
      case 1:
        PaintCaption(false);
        break;
      default:
        break;
    }
    return;
  }
  // Inside WM_NCPAINT the frame is composing its picture and shows the canvas when we return.
  const bool was_in_frame_paint = in_frame_paint_;
  in_frame_paint_ = in_frame_paint_ || message.msg == WM_NCPAINT;
  Repaint();
  in_frame_paint_ = was_in_frame_paint;
}

void TGradientCaption::PaintCaption(bool inactive) {
  const StripLayout layout = LayoutStrip(owner_->width(), metrics_);
  if (!layout.painted) return;
  const GradientTable& table = inactive ? inactive_gradient_ : active_gradient_;
  const int bh = layout.bitmap_height;

  // Composed off-screen for this paint only, then copied onto the window in one operation.
  // At the canvas's pixel ratio, so that a scaled screen gets sharp text; coordinates stay in
  // window pixels.
  const qreal dpr = window_canvas_->isNull() ? 1.0 : window_canvas_->devicePixelRatio();
  QImage bitmap(QSize(layout.bitmap_width, bh) * dpr, QImage::Format_RGB32);
  bitmap.setDevicePixelRatio(dpr);
  bitmap.fill(Qt::black);
  {
    QPainter painter(&bitmap);
    painter.fillRect(QRect(0, 0, kBlockWidth, bh), ResolveColor(gradient_color_));
    for (int i = 0; i <= 255; ++i) {
      painter.fillRect(QRect(layout.BandLeft(i), 0, layout.band_width, bh), ResolveColor(table[i]));
    }

    QFont font = DefaultCanvasFont();
    ApplyStyle(font, product_caption_font_style_);
    painter.setFont(font);
    painter.setPen(ResolveColor(product_caption_color_));
    painter.setBackgroundMode(Qt::TransparentMode);
    QFontMetrics metrics = painter.fontMetrics();
    const int product_width = metrics.horizontalAdvance(product_caption_);
    const int product_height = metrics.size(0, QStringLiteral("X")).height();
    painter.drawText(ProductCaptionLeft(metrics_), TextTop(bh, product_height) + metrics.ascent(),
                     product_caption_);

    ApplyStyle(font, caption_font_style_);
    painter.setFont(font);
    painter.setPen(ResolveColor(caption_color_));
    metrics = painter.fontMetrics();
    const int caption_height = metrics.size(0, QStringLiteral("X")).height();
    painter.drawText(CaptionLeft(metrics_, product_width),
                     TextTop(bh, caption_height) + metrics.ascent(), owner_->windowTitle());
  }

  if (window_canvas_->isNull()) return;
  {
    QPainter canvas(window_canvas_);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.drawImage(QPoint(metrics_.frame_width, metrics_.frame_height), bitmap);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull()) icon = owner_->windowIcon();
    if (!icon.isNull()) {
      const QSize size(metrics_.small_icon_width, metrics_.small_icon_height);
      canvas.drawPixmap(QRect(QPoint(metrics_.frame_width + 1, metrics_.frame_height + 1), size),
                        icon.pixmap(size));
    }
  }
  if (!in_frame_paint_) owner_->CanvasChanged();
}

}  // namespace quillory
