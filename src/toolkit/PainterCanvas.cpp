#include "toolkit/PainterCanvas.h"

#include <QPrinter>

#include "data/AppError.h"
#include "toolkit/ScriptFonts.h"

namespace quillory {

namespace {

// A font sized in screen pixels would print that many device dots high; keep its size in points
// instead, so text prints at the size the screen shows (96 pixels per inch).
QFont ForDevice(QFont font) {
  if (font.pixelSize() > 0) font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
  return font;
}

}  // namespace

void PainterCanvas::BeginJob(const QString& title) {
  if (printer_ != nullptr) printer_->setDocName(title);
  if (!painter_.begin(device_)) throw AppError(kPrinterNotValidMessage);
  ApplyFont();
}

void PainterCanvas::EndJob() {
  if (painter_.isActive() && !painter_.end()) throw AppError(kPrintNotFinishedMessage);
}

void PainterCanvas::AbortJob() {
  if (!painter_.isActive()) return;
  if (printer_ != nullptr) printer_->abort();
  painter_.end();
}

void PainterCanvas::NewPage() {
  if (!painter_.isActive()) return;
  if (printer_ != nullptr) printer_->newPage();
  // A new page starts without a clip.
  painter_.setClipping(false);
}

int PainterCanvas::DotsPerInch() const {
  return printer_ != nullptr ? printer_->resolution() : device_->logicalDpiX();
}

void PainterCanvas::SetFont(const QFont& font, const QColor& color) {
  font_ = ForDevice(font);
  color_ = color;
  if (painter_.isActive()) ApplyFont();
}

int PainterCanvas::TextHeight(const QString&) {
  // The extent's height is the font's cell height, whatever the characters.
  return painter_.isActive() ? painter_.fontMetrics().height()
                             : QFontMetrics(font_, device_).height();
}

int PainterCanvas::TextWidth(const QString& text) {
  return painter_.isActive() ? painter_.fontMetrics().horizontalAdvance(text)
                             : QFontMetrics(font_, device_).horizontalAdvance(text);
}

void PainterCanvas::TextOut(int x, int y, const QString& text) {
  if (!painter_.isActive() || text.isEmpty()) return;
  const QPoint at(x, y + painter_.fontMetrics().ascent());  // lines placed by the font's own
  const QFont font = painter_.font();
  const QFont for_text = WithScriptFallbacks(font, text);
  if (for_text == font) {
    painter_.drawText(at, text);
    return;
  }
  painter_.setFont(for_text);  // a name in another script: a font made for it, never boxes
  painter_.drawText(at, text);
  painter_.setFont(font);
}

void PainterCanvas::SetClip(const QRect& rect) {
  if (!painter_.isActive()) return;
  if (rect.isNull()) {
    painter_.setClipping(false);
  } else {
    painter_.setClipRect(rect);
  }
}

void PainterCanvas::DrawFrame(const QRect& rect, int pen_width, int radius) {
  if (!painter_.isActive()) return;
  painter_.save();
  painter_.setClipping(false);
  QPen pen(color_);
  pen.setWidth(pen_width);
  pen.setJoinStyle(Qt::MiterJoin);
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  // Qt's rectangle covers width + 1 dots; the frame's edges are the rectangle's own.
  const QRectF box(rect.x(), rect.y(), rect.width(), rect.height());
  if (radius > 0) {
    painter_.drawRoundedRect(box, radius, radius);
  } else {
    painter_.drawRect(box);
  }
  painter_.restore();
}

void PainterCanvas::ApplyFont() {
  painter_.setFont(font_);
  painter_.setPen(color_);
}

}  // namespace quillory
