#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>

#include "toolkit/PrintCanvas.h"

class QPrinter;
class QWidget;

namespace quillory {

class PrinterDeviceCanvas;

// The one printer of the application: the destination chosen in Print Setup (a system printer
// reached through CUPS, or a PDF file the user names), and the job drawn on it. One job at a time,
// of one page or (with NewPage) several. Other objects of the class serve windows that choose a
// printer of their own.
//
// Errors raised (AppError, exact texts):
//   "There is no default printer currently selected"  no printer chosen and none set as default
//   "Printer selected is not valid"                    the chosen printer or file cannot be opened
//   "Printing in progress"                             a job is begun while another is open
//
// A PDF file is written to a temporary file beside it and put in its place only when the whole
// job has been written and checked; a job that fails or is dropped leaves the old file as it was
// and raises (or, dropped, leaves) nothing else behind. Its refusals name the file and the reason.
//
// Positions given to TextOut are device dots; LayoutToDevice converts layout units (1/300 inch on
// paper) with the device's real resolution, so layouts come out the same size on every printer.
class Printer {
 public:
  static Printer& Instance();

  Printer();
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Print Setup: a printer setup dialog listing the system's printers and PDF output to a file,
  // with the paper. What the user confirms there becomes the printer and paper of later jobs; its
  // outcome is not reported, and it never prints.
  void RunSetupDialog(QWidget* parent);

  // The destination, as Print Setup chooses it. An empty name means the system's default printer,
  // looked up when a job begins.
  void SelectSystemPrinter(const QString& name);
  void SelectPdfFile(const QString& path);
  // Why a PDF file cannot be written at the path ("no file can be made in the folder /proc (no
  // such file or directory)"), found by making and removing a file beside it; empty when it can.
  static QString PdfFileProblem(const QString& path);
  // Dots per inch of later jobs; 0 leaves the device its own high resolution.
  void SetResolution(int dots_per_inch);
  // The paper of later jobs, in mm (a label sheet's own); 0 x 0 leaves the destination's.
  void SetPaper(double width_mm, double height_mm);
  // Whether positions of later jobs count from the paper's corner (true) or from the printable
  // area's (false, the default). Drawing outside the printable area is lost on paper either way.
  void SetFullPage(bool full_page);
  // Points the device at the destination now, raising what beginning a job would raise about it,
  // so that its paper can be known before anything prints.
  void Prepare();
  // Where the device's origin (the printable area's top-left corner) lies on the paper, in points
  // from the paper's top-left corner, for the destination as last configured (by a job, a setup or
  // Prepare).
  QPointF PrintableOrigin() const;
  // The paper's size in points, for the destination as last configured.
  QSizeF PaperSize() const;
  // A short description of the destination ("PDF file /tmp/x.pdf", "printer Office").
  QString Destination() const;

  // Draw through another canvas in place of the selected device (tests); nullptr goes back to the
  // device. Not while printing.
  void SetCanvas(PrintCanvas* canvas);

  const QString& Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  bool Printing() const { return printing_; }
  void BeginDoc();
  void EndDoc();
  void Abort();  // drops the open job, if any

  void SetFont(const QFont& font, const QColor& color);
  int TextHeight(const QString& text);
  void TextOut(int x, int y, const QString& text);
  int TextWidth(const QString& text);
  // Ends the page and starts the next one of the same job.
  void NewPage();
  // Later drawing is cut off outside the rectangle (device dots); a null rectangle lifts the clip.
  void SetClip(const QRect& rect);
  // A hairline outline of the rectangle (device dots), in the text colour, its corners rounded
  // with the radius (device dots) when above 0.
  void DrawFrame(const QRect& rect, int radius = 0);

  int DotsPerInch() const;
  // One layout unit is one dot of a 300 dpi printer, 1/300 inch on paper.
  static constexpr int kLayoutUnitsPerInch = 300;
  // A layout position in this device's dots, rounded to the nearest dot.
  std::int64_t LayoutToDevice(std::int64_t layout_units) const;
  // Millimetres on paper in this device's dots, rounded to the nearest dot.
  std::int64_t MmToDevice(double mm) const;

 private:
  PrintCanvas& Canvas() const;

  std::unique_ptr<PrinterDeviceCanvas> device_;
  PrintCanvas* override_ = nullptr;
  QString title_;
  bool printing_ = false;
};

}  // namespace quillory
