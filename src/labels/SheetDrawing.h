#pragma once

#include <QWidget>

#include "labels/SheetLayout.h"

namespace quillory {

// The drawing of a label sheet beside the window's choices: the paper to scale with every label's
// outline (corners rounded as the product's are) and the first label of the job filled, so that a
// user sees at once whether the figures make the sheet in the box.
class SheetDrawing : public QWidget {
  Q_OBJECT
 public:
  explicit SheetDrawing(QWidget* parent = nullptr);

  void SetSheet(const SheetSettings& sheet);
  const SheetSettings& Sheet() const { return sheet_; }

  QSize sizeHint() const override { return {150, 200}; }
  QSize minimumSizeHint() const override { return {90, 120}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SheetSettings sheet_;
};

}  // namespace quillory
