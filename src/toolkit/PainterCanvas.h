#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPrinter>

#include "toolkit/PrintCanvas.h"

namespace quillory {

// The print canvas over a QPrinter: a job is one QPainter session on it. The printer belongs to
// someone else; the canvas of the application's printer (Printer.cpp) points its own QPrinter
// at the chosen destination first, and Qt's print preview hands over its own QPrinter for every
// repaint, so that a preview draws through the very code that prints.
class PainterCanvas : public PrintCanvas {
 public:
  explicit PainterCanvas(QPrinter* printer) : device_(printer), printer_(printer) {}
  // A canvas over an image (a preview's page): one page at the image's own resolution, its dots
  // per metre.
  explicit PainterCanvas(QPaintDevice* image) : device_(image) {}

  // Raises "Printer selected is not valid" when the device cannot be opened, and
  // kPrintNotFinishedMessage when the device cannot finish the job.
  void BeginJob(const QString& title) override;
  void EndJob() override;
  void AbortJob() override;
  void NewPage() override;
  int DotsPerInch() const override;
  void SetFont(const QFont& font, const QColor& color) override;
  int TextHeight(const QString& text) override;
  int TextWidth(const QString& text) override;
  void TextOut(int x, int y, const QString& text) override;
  void SetClip(const QRect& rect) override;
  void DrawFrame(const QRect& rect, int pen_width, int radius) override;

 protected:
  bool Active() const { return painter_.isActive(); }
  // Another printer for later jobs (not while one is open).
  void SetDevice(QPrinter* printer) { device_ = printer_ = printer; }

 private:
  void ApplyFont();

  QPaintDevice* device_;
  QPrinter* printer_ = nullptr;
  QPainter painter_;
  QFont font_;
  QColor color_ = Qt::black;
};

// The message of a printer or file that cannot be opened.
inline constexpr const char* kPrinterNotValidMessage = "Printer selected is not valid";
// The message of a job the device could not finish (QPainter::end failed).
inline constexpr const char* kPrintNotFinishedMessage =
    "The print job could not be finished: the printer or file refused its last part.";

}  // namespace quillory
