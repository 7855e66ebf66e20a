#include "toolkit/Printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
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
// The reason of a failed system call, as the end of a sentence ("permission denied").
QString Reason(int error) {
  QString text = QString::fromLocal8Bit(std::strerror(error));
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return text;
}

// A PDF job's file: QPrinter writes a temporary file beside the target, and only a complete one
// (its end marker written, flushed to the disk) is renamed over the target, so that a full disk,
// a file-size limit or a dropped job never leaves a truncated or empty PDF where a good one was.
class PdfTarget {
 public:
  ~PdfTarget() { Drop(); }

  // Creates the temporary file; raises "Printer selected is not valid" when it cannot be made
  // (the file cannot be opened).
  QString Begin(const QString& path) {
    Drop();
    const QFileInfo info = Resolved(path);
    target_ = info.absoluteFilePath();
    existed_ = info.exists();
    RemoveStaleTemporaries(info);
    QString why;
    temp_ = MakeTemporary(info, &why, &lock_fd_);
    if (temp_.isEmpty()) throw AppError(kPrinterNotValid);
    return temp_;
  }

  // Why no PDF file can be made in the target's place, as the end of a sentence; empty when one
  // can (a temporary file is made and removed again to see).
  static QString Problem(const QString& path) {
    const QFileInfo info = Resolved(path);
    QString why;
    const QString probe = MakeTemporary(info, &why, nullptr);
    if (probe.isEmpty()) {
      return QStringLiteral("no file can be made in the folder %1 (%2)")
          .arg(QDir::toNativeSeparators(info.absolutePath()), why);
    }
    ::unlink(QFile::encodeName(probe).constData());
    return {};
  }

  // Checks the written file and puts it in the target's place; raises AppError (and removes the
  // temporary file) when anything fails.
  void Commit() {
    if (temp_.isEmpty()) return;
    const QByteArray local = QFile::encodeName(temp_);
    const int fd = ::open(local.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) Fail(Reason(errno));
    const bool complete = EndsWithEofMarker(fd);
    struct stat old {};
    mode_t mode;
    if (::stat(QFile::encodeName(target_).constData(), &old) == 0) {
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    QString why;
    if (!complete) {
      struct statvfs disk {};
      const bool full = ::fstatvfs(fd, &disk) == 0 &&
                        static_cast<double>(disk.f_bavail) * disk.f_frsize < 1024.0 * 1024;
      why = full ? QStringLiteral("there is no space left on the disk")
                 : QStringLiteral("the file came out incomplete (the disk may be full)");
    } else if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
      why = Reason(errno);
    }
    if (::close(fd) != 0 && why.isEmpty()) why = Reason(errno);
    if (why.isEmpty() && ::rename(local.constData(), QFile::encodeName(target_).constData()) != 0) {
      why = Reason(errno);
    }
    if (!why.isEmpty()) Fail(why);
    temp_.clear();
    Unlock();
  }

  // Removes the temporary file of a job that did not finish.
  void Drop() {
    if (temp_.isEmpty()) return;
    ::unlink(QFile::encodeName(temp_).constData());
    temp_.clear();
    Unlock();
  }

  [[noreturn]] void Fail(const QString& why) {
    Drop();
    QString text = QStringLiteral("The PDF file %1 could not be written: %2.")
                       .arg(QDir::toNativeSeparators(target_), why);
    if (existed_) text += QStringLiteral(" The file as it was is kept.");
    throw AppError(text.toStdString());
  }

  bool Active() const { return !temp_.isEmpty(); }

 private:
  // Through a symbolic link to the file it names, so that the link stays a link.
  static QFileInfo Resolved(const QString& path) {
    QFileInfo info(path);
    if (info.isSymLink()) info = QFileInfo(info.symLinkTarget());
    return info;
  }

  // Locks the whole of an open file for writing, as a job holds its temporary file while it
  // runs; false when another job holds it.
  static bool Lock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  void Unlock() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
  }

  // Whether a name is one of the temporary files of jobs to `name`: ".<name>.<8 hex digits>.tmp".
  static bool IsTemporaryOf(const QString& candidate, const QString& name) {
    static const QRegularExpression tail(QStringLiteral("^\\.[0-9a-f]{8}\\.tmp$"));
    return candidate.size() == name.size() + 14 && candidate.startsWith(QLatin1Char('.')) &&
           candidate.mid(1, name.size()) == name &&
           tail.match(candidate.mid(1 + name.size())).hasMatch();
  }

  // Removes the temporary files of jobs to the target that were killed: those no job holds.
  static void RemoveStaleTemporaries(const QFileInfo& target) {
    const QDir folder(target.absolutePath());
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
      if (!IsTemporaryOf(entry, target.fileName())) continue;
      const QByteArray local = QFile::encodeName(folder.filePath(entry));
      const int fd = ::open(local.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) continue;
      struct stat info {};
      if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && Lock(fd)) ::unlink(local.constData());
      ::close(fd);
    }
  }

  // A new empty file beside the target, of a name no other job uses, locked through *lock_fd
  // (when given) for as long as the job runs; empty with the reason when none can be made.
  static QString MakeTemporary(const QFileInfo& target, QString* why, int* lock_fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QString name =
          QStringLiteral("%1/.%2.%3.tmp")
              .arg(target.absolutePath(), target.fileName())
              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
      const QByteArray local = QFile::encodeName(name);
      const int fd = ::open(local.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        if (lock_fd != nullptr && Lock(fd)) {
          *lock_fd = fd;
        } else {
          ::close(fd);
        }
        return name;
      }
      if (errno != EEXIST) {
        *why = Reason(errno);
        return {};
      }
    }
    *why = QStringLiteral("every temporary name is taken");
    return {};
  }

  // A PDF ends with "%%EOF" (and a line break); a file cut short by a write that failed does not.
  static bool EndsWithEofMarker(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) return false;
    char tail[64];
    const off_t from = std::max<off_t>(0, size - static_cast<off_t>(sizeof tail));
    const ssize_t got = ::pread(fd, tail, static_cast<size_t>(size - from), from);
    if (got <= 0) return false;
    return QByteArray(tail, static_cast<qsizetype>(got)).trimmed().endsWith("%%EOF");
  }

  QString target_;
  QString temp_;
  int lock_fd_ = -1;  // the temporary file, open and locked while the job runs
  bool existed_ = false;
};

}  // namespace

// The canvas over the QPrinter. It keeps the destination itself rather than trusting the
// QPrinter's: QPrinter quietly falls back to PDF output when given a printer name that does not
// exist, and a job must then fail instead of writing a file nobody asked for.
class PrinterDeviceCanvas : public PainterCanvas {
 public:
  enum class Kind { kSystemDefault, kSystemPrinter, kPdfFile };

  PrinterDeviceCanvas()
      : PainterCanvas(static_cast<QPrinter*>(nullptr)),
        printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    SetDevice(printer_.get());
    // A QPrinter created while a system printer is the default starts on it; one created
    // without any printer starts as PDF output without a file, which prints nowhere.
    if (printer_->outputFormat() == QPrinter::NativeFormat && !printer_->printerName().isEmpty()) {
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
  void SetPaper(double width_mm, double height_mm) { paper_ = QSizeF(width_mm, height_mm); }
  void SetFullPage(bool full_page) { full_page_ = full_page; }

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
    const QPointF corner = printer_->pageRect(QPrinter::DevicePixel).topLeft();
    return corner * 72.0 / printer_->resolution();
  }

  void RunSetupDialog(QWidget* parent) {
    PrinterSetupDialog::Choice current;
    current.pdf = kind_ == Kind::kPdfFile;
    current.printer = name_;
    current.pdf_path = path_;
    current.paper = printer_->pageLayout().pageSize();
    current.orientation = printer_->pageLayout().orientation();
    PrinterSetupDialog dialog(current, QPrinterInfo::availablePrinterNames(),
                              QPrinterInfo::defaultPrinterName(), parent);
    if (dialog.exec() != QDialog::Accepted) return;
    const PrinterSetupDialog::Choice chosen = dialog.Chosen();
    if (chosen.pdf) {
      SelectPdfFile(chosen.pdf_path);
    } else {
      SelectSystemPrinter(chosen.printer);
    }
    printer_->setPageSize(chosen.paper);
    printer_->setPageOrientation(chosen.orientation);
  }

  void BeginJob(const QString& title) override {
    Configure();
    if (kind_ == Kind::kPdfFile) printer_->setOutputFileName(pdf_.Begin(path_));
    try {
      PainterCanvas::BeginJob(title);
    } catch (...) {
      pdf_.Drop();
      throw;
    }
  }

  void EndJob() override {
    try {
      PainterCanvas::EndJob();
      pdf_.Commit();
    } catch (const AppError&) {
      // Qt's PDF writer keeps a failed write's state for every later job of its QPrinter: the
      // next job gets a fresh one with the same paper and margins.
      Renew();
      if (pdf_.Active()) pdf_.Fail(QStringLiteral("its last page could not be written"));
      throw;
    }
  }

  void AbortJob() override {
    PainterCanvas::AbortJob();
    pdf_.Drop();
  }

  int DotsPerInch() const override {
    if (!Active() && resolution_ > 0) return resolution_;
    return PainterCanvas::DotsPerInch();
  }

  // Points the QPrinter at the destination now, raising what a job would raise.
  void Prepare() { Configure(); }

  // From millimetres: Qt rounds the size in points to whole points (A4 to 595 x 842).
  QSizeF PaperSize() const {
    return printer_->pageLayout().fullRect(QPageLayout::Millimeter).size() * 72.0 / 25.4;
  }

 private:
  void Renew() {
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    fresh->setPageLayout(printer_->pageLayout());
    printer_ = std::move(fresh);
    SetDevice(printer_.get());
  }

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
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(path_);
        break;
    }
    if (resolution_ > 0) printer_->setResolution(resolution_);
    if (paper_.width() > 0 && paper_.height() > 0) {
      const QPageSize size(paper_, QPageSize::Millimeter);
      if (!printer_->pageLayout().pageSize().isEquivalentTo(size)) printer_->setPageSize(size);
      printer_->setPageOrientation(QPageLayout::Portrait);
    }
    printer_->setFullPage(full_page_);  // the origin: the paper's or the printable area's corner
  }

  void UseSystemPrinter(const QString& name) {
    if (QPrinterInfo::printerInfo(name).isNull()) throw AppError(kPrinterNotValid);
    printer_->setOutputFileName(QString());
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setPrinterName(name);
    if (printer_->outputFormat() != QPrinter::NativeFormat || printer_->printerName() != name) {
      throw AppError(kPrinterNotValid);
    }
  }

  std::unique_ptr<QPrinter> printer_;
  Kind kind_ = Kind::kPdfFile;  // with an empty path: nothing selected
  QString name_;
  QString path_;
  int resolution_ = 0;
  QSizeF paper_;
  bool full_page_ = false;
  PdfTarget pdf_;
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

void Printer::SetPaper(double width_mm, double height_mm) {
  if (printing_) throw AppError(kPrintingInProgress);
  device_->SetPaper(width_mm, height_mm);
}

void Printer::SetFullPage(bool full_page) {
  if (printing_) throw AppError(kPrintingInProgress);
  device_->SetFullPage(full_page);
}

QString Printer::PdfFileProblem(const QString& path) { return PdfTarget::Problem(path); }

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

void Printer::DrawFrame(const QRect& rect, int radius) {
  // A hairline of one layout unit (1/300 inch), at least one dot.
  Canvas().DrawFrame(rect, static_cast<int>(std::max<std::int64_t>(1, LayoutToDevice(1))), radius);
}

void Printer::Prepare() {
  if (printing_) throw AppError(kPrintingInProgress);
  device_->Prepare();
}

QSizeF Printer::PaperSize() const { return device_->PaperSize(); }

int Printer::DotsPerInch() const { return Canvas().DotsPerInch(); }

std::int64_t Printer::MmToDevice(double mm) const {
  return std::llround(mm * DotsPerInch() / 25.4);
}

std::int64_t Printer::LayoutToDevice(std::int64_t layout_units) const {
  const std::int64_t scaled = layout_units * DotsPerInch();
  const std::int64_t half = kLayoutUnitsPerInch / 2;
  return scaled >= 0 ? (scaled + half) / kLayoutUnitsPerInch
                     : -((-scaled + half) / kLayoutUnitsPerInch);
}

}  // namespace quillory
