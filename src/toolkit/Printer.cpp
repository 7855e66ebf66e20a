#include "toolkit/Printer.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <limits>

#include "data/AppError.h"
#include "toolkit/PainterCanvas.h"
#include "toolkit/PrinterSetupDialog.h"

namespace quillory {

namespace {
constexpr const char* kNoDefaultPrinter = "There is no default printer currently selected";
constexpr const char* kPrinterNotValid = kPrinterNotValidMessage;
constexpr const char* kPrintingInProgress = "Printing in progress";
constexpr const char* kNotPrinting = "Printer is not currently printing";
}  // namespace

// The canvas over the QPrinter. It keeps the destination itself rather than trusting the
// QPrinter's: QPrinter quietly falls back to PDF output when given a printer name that does not
// exist, and a job must then fail instead of writing a file nobody asked for.
class PrinterDeviceCanvas : public PainterCanvas {
 public:
  enum class Kind { kSystemDefault, kSystemPrinter, kPdfFile };

  PrinterDeviceCanvas() : PainterCanvas(&printer_), printer_(QPrinter::HighResolution) {
    // A QPrinter created while a system printer is the default starts on it; one created
    // without any printer starts as PDF output without a file, which prints nowhere.
    if (printer_.outputFormat() == QPrinter::NativeFormat && !printer_.printerName().isEmpty()) {
      kind_ = Kind::kSystemDefault;
    }
  }

  void SelectSystemPrinter(const QString& name) {
    kind_ = name.isEmpty() ? Kind::kSystemDefault : Kind::kSystemPrinter;
    name_ = name;
  }
  void SelectPdfFile(const QString& path) {
    kind_ = Kind::kPdfFile;
    path_ = path;
  }
  void SetResolution(int dpi) { resolution_ = dpi; }

  QString Destination() const {
    switch (kind_) {
      case Kind::kSystemDefault:
        return QStringLiteral("default printer");
      case Kind::kSystemPrinter:
        return QStringLiteral("printer ") + name_;
      case Kind::kPdfFile:
        return QStringLiteral("PDF file ") + path_;
    }
    return {};
  }

  QPointF PrintableOrigin() const {
    // The device's dots are whole numbers, so the margin is the rounded one the job used.
    const QPointF corner = printer_.pageRect(QPrinter::DevicePixel).topLeft();
    return corner * 72.0 / printer_.resolution();
  }

  void RunSetupDialog(QWidget* parent) {
    PrinterSetupDialog::Choice current;
    current.pdf = kind_ == Kind::kPdfFile;
    current.printer = name_;
    current.pdf_path = path_;
    current.paper = printer_.pageLayout().pageSize();
    current.orientation = printer_.pageLayout().orientation();
    PrinterSetupDialog dialog(current, QPrinterInfo::availablePrinterNames(),
                              QPrinterInfo::defaultPrinterName(), parent);
    if (dialog.exec() != QDialog::Accepted) return;
    const PrinterSetupDialog::Choice chosen = dialog.Chosen();
    if (chosen.pdf) {
      SelectPdfFile(chosen.pdf_path);
    } else {
      SelectSystemPrinter(chosen.printer);
    }
    printer_.setPageSize(chosen.paper);
    printer_.setPageOrientation(chosen.orientation);
  }

  void BeginJob(const QString& title) override {
    Configure();
    PainterCanvas::BeginJob(title);
  }

  int DotsPerInch() const override {
    if (!Active() && resolution_ > 0) return resolution_;
    return PainterCanvas::DotsPerInch();
  }

  // Points the QPrinter at the destination now, raising what a job would raise.
  void Prepare() { Configure(); }

  // From millimetres: Qt rounds the size in points to whole points (A4 to 595 x 842).
  QSizeF PaperSize() const {
    return printer_.pageLayout().fullRect(QPageLayout::Millimeter).size() * 72.0 / 25.4;
  }

  void CopyPageSetup(QPrinter& other) const {
    other.setFullPage(false);
    other.setPageLayout(printer_.pageLayout());
    other.setResolution(DotsPerInch());
  }

 private:
  // Points the QPrinter at the chosen destination, or raises the error a job would give.
  void Configure() {
    switch (kind_) {
      case Kind::kSystemDefault: {
        const QString name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty()) throw AppError(kNoDefaultPrinter);
        UseSystemPrinter(name);
        break;
      }
      case Kind::kSystemPrinter:
        UseSystemPrinter(name_);
        break;
      case Kind::kPdfFile:
        if (path_.isEmpty()) throw AppError(kNoDefaultPrinter);
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(path_);
        break;
    }
    if (resolution_ > 0) printer_.setResolution(resolution_);
    printer_.setFullPage(false);  // origin at the printable area's corner
  }

  void UseSystemPrinter(const QString& name) {
    if (QPrinterInfo::printerInfo(name).isNull()) throw AppError(kPrinterNotValid);
    printer_.setOutputFileName(QString());
    printer_.setOutputFormat(QPrinter::NativeFormat);
    printer_.setPrinterName(name);
    if (printer_.outputFormat() != QPrinter::NativeFormat || printer_.printerName() != name) {
      throw AppError(kPrinterNotValid);
    }
  }

  QPrinter printer_;
  Kind kind_ = Kind::kPdfFile;  // with an empty path: nothing selected
  QString name_;
  QString path_;
  int resolution_ = 0;
};

Printer& Printer::Instance() {
  // Never destroyed: the QPrinter inside must not outlive the QApplication, and the program ends
  // right after the application does.
  static Printer* printer = new Printer;
  return *printer;
}

Printer::Printer() : device_(std::make_unique<PrinterDeviceCanvas>()) {}

Printer::~Printer() {
  if (printing_) Canvas().AbortJob();
}

void Printer::RunSetupDialog(QWidget* parent) {
  if (printing_) throw AppError(kPrintingInProgress);
  device_->RunSetupDialog(parent);
}

void Printer::SelectSystemPrinter(const QString& name) {
  if (printing_) throw AppError(kPrintingInProgress);
  device_->SelectSystemPrinter(name);
}

void Printer::SelectPdfFile(const QString& path) {
  if (printing_) throw AppError(kPrintingInProgress);
  device_->SelectPdfFile(path);
}

void Printer::SetResolution(int dots_per_inch) {
  if (printing_) throw AppError(kPrintingInProgress);
  device_->SetResolution(dots_per_inch);
}

QPointF Printer::PrintableOrigin() const { return device_->PrintableOrigin(); }

QString Printer::Destination() const { return device_->Destination(); }

void Printer::SetCanvas(PrintCanvas* canvas) {
  if (printing_) throw AppError(kPrintingInProgress);
  override_ = canvas;
}

PrintCanvas& Printer::Canvas() const {
  return override_ != nullptr ? *override_ : static_cast<PrintCanvas&>(*device_);
}

void Printer::BeginDoc() {
  if (printing_) throw AppError(kPrintingInProgress);
  Canvas().BeginJob(title_);
  printing_ = true;
}

void Printer::EndDoc() {
  if (!printing_) throw AppError(kNotPrinting);
  printing_ = false;
  Canvas().EndJob();
}

void Printer::Abort() {
  if (!printing_) return;
  printing_ = false;
  Canvas().AbortJob();
}

void Printer::SetFont(const QFont& font, const QColor& color) { Canvas().SetFont(font, color); }

int Printer::TextHeight(const QString& text) { return Canvas().TextHeight(text); }

void Printer::TextOut(int x, int y, const QString& text) { Canvas().TextOut(x, y, text); }

int Printer::TextWidth(const QString& text) { return Canvas().TextWidth(text); }

void Printer::NewPage() {
  if (!printing_) throw AppError(kNotPrinting);
  Canvas().NewPage();
}

void Printer::SetClip(const QRect& rect) { Canvas().SetClip(rect); }

void Printer::DrawFrame(const QRect& rect) {
  // A hairline of one layout unit (1/300 inch), at least one dot.
  Canvas().DrawFrame(rect, static_cast<int>(std::max<std::int64_t>(1, LayoutToDevice(1))));
}

void Printer::Prepare() {
  if (printing_) throw AppError(kPrintingInProgress);
  device_->Prepare();
}

QSizeF Printer::PaperSize() const { return device_->PaperSize(); }

void Printer::CopyPageSetup(QPrinter& other) const { device_->CopyPageSetup(other); }

int Printer::DotsPerInch() const { return Canvas().DotsPerInch(); }

std::int64_t Printer::LayoutToDevice(std::int64_t layout_units) const {
  const std::int64_t scaled = layout_units * DotsPerInch();
  const std::int64_t half = kLayoutUnitsPerInch / 2;
  return scaled >= 0 ? (scaled + half) / kLayoutUnitsPerInch
                     : -((-scaled + half) / kLayoutUnitsPerInch);
}

}  // namespace quillory
