/*
 * Paints a label sheet to scale inside the widget. SetSheet keeps a copy of the settings with the
 * printer offset cleared and asks for a repaint; paintEvent then works everything out afresh from
 * that copy, the widget's size and the palette. Boxes come in millimetres from LabelBoxAt, and one
 * scale turns them into widget units.
 */
#include "labels/SheetDrawing.h"

#include <QPainter>
#include <algorithm>

namespace quillory {

SheetDrawing::SheetDrawing(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("Drawing of the label sheet"));
}

void SheetDrawing::SetSheet(const SheetSettings& sheet) {
  sheet_ = sheet;
  sheet_.offset_x = sheet_.offset_y = 0;  // the sheet as bought, not as a printer misplaces it
  update();
}

void SheetDrawing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const PaperSizeMm paper = PaperSizeOf(sheet_.geometry.paper);
  const QRectF room = QRectF(rect()).adjusted(4, 4, -4, -4);
  // The smaller ratio keeps the whole paper in view: A4 in a room of 142 x 192 gets 0.646 from its
  // height, not 0.676 from its width.
  const double scale = std::min(room.width() / paper.width, room.height() / paper.height);
  // A widget no larger than its two 4-unit margins leaves nothing to draw in.
  if (scale <= 0) return;
  const QPointF corner(room.center().x() - paper.width * scale / 2,
                       room.center().y() - paper.height * scale / 2);
  const QRectF page(corner, QSizeF(paper.width * scale, paper.height * scale));
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(page);
  // Figures that fail the check leave the page blank; the loops below rely on its limits for both
  // counts.
  if (!SheetGeometryProblem(sheet_.geometry).empty()) return;
  const SheetGeometry& g = sheet_.geometry;
  const double radius = g.corner_radius * scale;
  for (int c = 0; c < g.across; ++c) {
    for (int r = 0; r < g.down; ++r) {
      const LabelBoxMm box = LabelBoxAt(sheet_, c, r);
      const QRectF label(corner + QPointF(box.x, box.y) * scale,
                         QSizeF(box.width, box.height) * scale);
      // The settings count columns and rows from 1, the loops from 0.
      const bool first = c == sheet_.first_column - 1 && r == sheet_.first_row - 1;
      painter.setPen(QPen(first ? palette().color(QPalette::Highlight) : QColor(90, 90, 90), 1));
      painter.setBrush(first ? palette().color(QPalette::Highlight).lighter(160)
                             : QColor(245, 245, 235));
      painter.drawRoundedRect(label, radius, radius);
    }
  }
}

}  // namespace quillory
