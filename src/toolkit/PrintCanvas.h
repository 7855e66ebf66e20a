#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

namespace quillory {

// The surface a print job draws on, in the device's own dots, with the origin at the top-left
// corner of the page's printable area. The application's Printer keeps the job's rules (one job at
// a time, the title, the unit conversion) and drives one of these: normally the canvas over the
// selected QPrinter, in tests a canvas that records every call.
class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;

  // Starts the job and its first page. Raises AppError with the user's text when the selected
  // printer cannot be used; then no job exists.
  virtual void BeginJob(const QString& title) = 0;
  // Ends the page and the job (hands it to the printing service, or puts the file in place).
  // Raises AppError when the job could not be finished; then nothing of it is kept.
  virtual void EndJob() = 0;
  // Ends the page and starts the next one of the same job.
  virtual void NewPage() = 0;
  // Drops a begun job without printing it.
  virtual void AbortJob() = 0;

  // Device dots per inch, for converting positions to dots.
  virtual int DotsPerInch() const = 0;

  // The font of later text. It keeps its point size at the device's resolution; a font set before
  // the job begins applies from the job's start.
  virtual void SetFont(const QFont& font, const QColor& color) = 0;
  // Height of the text's extent in device dots in the current font.
  virtual int TextHeight(const QString& text) = 0;
  // Width of the text's extent in device dots in the current font.
  virtual int TextWidth(const QString& text) = 0;
  // Draws the text with the top-left corner of its cell at (x, y); what lies outside the printable
  // area (and outside the clip, when one is set) is cut off.
  virtual void TextOut(int x, int y, const QString& text) = 0;
  // Later drawing is cut off outside this rectangle; a null rectangle lifts the clip.
  virtual void SetClip(const QRect& rect) = 0;
  // The rectangle's outline in the text colour, the line centred on its edges; corners rounded
  // with the radius (dots) when it is above 0.
  virtual void DrawFrame(const QRect& rect, int pen_width, int radius) = 0;
};

}  // namespace quillory
