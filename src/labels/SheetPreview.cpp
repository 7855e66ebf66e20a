/*
 * Shows a label sheet job on screen before it prints, one page at a time, in a dialog with buttons
 * for paging, zooming and printing. The buttons change the view's page or scale, which asks for a
 * repaint; the repaint draws the page through DrawSheetPage into an image, or reuses the image it
 * has when page and scale are the same. While fit_ is set, a resize of the scroll area's viewport
 * picks a new scale for the whole page. The job is held by reference, so it must outlive the
 * dialog.
 */
#include "labels/SheetPreview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/AppError.h"
#include "toolkit/Guarded.h"
#include "toolkit/PainterCanvas.h"
#include "toolkit/Printer.h"

namespace quillory {

namespace {

QToolButton* ToolButton(QWidget* parent, const QString& text, QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(text);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return button;
}

// At these limits an A4 page is 105 x 149 pixels (0.5) and 2520 x 3564 (12), before the screen's
// pixel ratio, which also bounds the image PageImage allocates.
constexpr double kMinScale = 0.5;  // pixels a millimetre
constexpr double kMaxScale = 12;
constexpr int kMargin = 8;  // grey around the page

}  // namespace

SheetPageView::SheetPageView(const SheetJob& job, QWidget* parent) : QWidget(parent), job_(job) {
  setAccessibleName(QStringLiteral("Page"));
}

QSizeF SheetPageView::PaperMm() const {
  const PaperSizeMm paper = PaperSizeOf(job_.sheet.geometry.paper);
  return {paper.width, paper.height};
}

// A4 at scale 2 gives 436 x 610: 420 x 594 for the paper and 8 on each side. Rounding up keeps a
// part pixel of paper inside the widget.
QSize SheetPageView::sizeHint() const {
  const QSizeF mm = PaperMm();
  return QSize(static_cast<int>(std::ceil(mm.width() * scale_)) + 2 * kMargin,
               static_cast<int>(std::ceil(mm.height() * scale_)) + 2 * kMargin);
}

// Out-of-range pages are pulled to the nearest end, so the Previous and Next buttons need no check
// of their own. With no pages the inner max keeps the upper bound at 0, since std::clamp needs its
// bounds in order. PageChanged is emitted only on a real change.
void SheetPageView::SetCurrentPage(std::int64_t page) {
  page = std::clamp<std::int64_t>(page, 0, std::max<std::int64_t>(0, PageCount() - 1));
  if (page == page_) return;
  page_ = page;
  update();
  emit PageChanged();
}

void SheetPageView::SetScale(double pixels_per_mm) {
  scale_ = std::clamp(pixels_per_mm, kMinScale, kMaxScale);
  // The scroll area is not set to resize its widget, so the view must take its new size itself;
  // the scroll bars follow from it.
  resize(sizeHint());
  updateGeometry();
  update();
}

// The smaller ratio wins, so both sides fit: a room of 700 x 460 allows A4 a scale of 3.26 across
// but 1.49 down, and gets 1.49. A room smaller than the margins gives a negative scale, which
// SetScale raises to kMinScale.
void SheetPageView::FitTo(const QSize& room) {
  const QSizeF mm = PaperMm();
  SetScale(std::min((room.width() - 2 * kMargin) / mm.width(),
                    (room.height() - 2 * kMargin) / mm.height()));
}

const QImage& SheetPageView::PageImage() {
  if (image_page_ == page_ && image_scale_ == scale_) return image_;
  // The page at the screen's scale, in dots per metre, so that fonts keep their size in points.
  const QSizeF mm = PaperMm();
  const double ratio = devicePixelRatioF();
  QImage image(static_cast<int>(std::lround(mm.width() * scale_ * ratio)),
               static_cast<int>(std::lround(mm.height() * scale_ * ratio)), QImage::Format_RGB32);
  image.fill(Qt::white);
  // Scale times ratio is dots per millimetre. At scale 2 and a ratio of 2 that is 4, so A4 becomes
  // 840 x 1188 dots at 4000 dots per metre.
  const int dots_per_metre = static_cast<int>(std::lround(scale_ * ratio * 1000));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  PainterCanvas canvas(&image);
  Printer on_page;
  on_page.SetCanvas(&canvas);
  on_page.SetFont(job_.font, Qt::black);
  on_page.BeginDoc();
  try {
    DrawSheetPage(on_page, job_, page_);
    on_page.EndDoc();
  } catch (...) {
    // The cached image and its keys are still those of the last page drawn, so the next paint
    // tries this page again.
    on_page.Abort();
    throw;
  }
  // Set only now: a painter on an image with a ratio scales its coordinates by it, and the page
  // above is drawn in plain image dots.
  image.setDevicePixelRatio(ratio);
  image_ = image;
  image_page_ = page_;
  image_scale_ = scale_;
  return image_;
}

void SheetPageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Dark));
  const QImage* image = nullptr;
  // A page that cannot be drawn (an entry that cannot be read) shows blank, not a crash.
  RunGuarded([&] { image = &PageImage(); });
  const QSizeF mm = PaperMm();
  const QRectF paper(kMargin, kMargin, mm.width() * scale_, mm.height() * scale_);
  painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 60));
  if (image != nullptr) {
    painter.drawImage(paper.topLeft(), *image);
  } else {
    painter.fillRect(paper, Qt::white);
  }
}

SheetPreviewDialog::SheetPreviewDialog(const SheetJob& job, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Print Labels - Preview"));
  View = new SheetPageView(job, this);
  View->setObjectName(QStringLiteral("View"));
  Scroller = new QScrollArea(this);
  Scroller->setWidget(View);
  Scroller->setAlignment(Qt::AlignCenter);
  Scroller->setBackgroundRole(QPalette::Dark);

  auto* previous = ToolButton(this, QStringLiteral("Previous Page"), QStyle::SP_ArrowBack);
  auto* next = ToolButton(this, QStringLiteral("Next Page"), QStyle::SP_ArrowForward);
  auto* zoom_in = ToolButton(this, QStringLiteral("Zoom In"), QStyle::SP_ArrowUp);
  auto* zoom_out = ToolButton(this, QStringLiteral("Zoom Out"), QStyle::SP_ArrowDown);
  auto* whole = ToolButton(this, QStringLiteral("Whole Page"), QStyle::SP_TitleBarNormalButton);
  auto* actual = ToolButton(this, QStringLiteral("Actual Size"), QStyle::SP_FileDialogDetailedView);
  previous->setShortcut(QKeySequence(Qt::Key_PageUp));
  next->setShortcut(QKeySequence(Qt::Key_PageDown));
  PageLabel = new QLabel(this);
  PrintButton = new QPushButton(QStringLiteral("&Print"), this);
  PrintButton->setDefault(true);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);

  auto* tools = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(previous), static_cast<QWidget*>(next),
                     static_cast<QWidget*>(PageLabel)}) {
    tools->addWidget(w);
  }
  tools->addSpacing(16);
  for (QToolButton* b : {zoom_in, zoom_out, whole, actual}) tools->addWidget(b);
  tools->addStretch();
  tools->addWidget(PrintButton);
  tools->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(Scroller, 1);
  // Small enough for a screen of 1024 x 600 with its panel and title bar.
  resize(QSize(720, 540).boundedTo(screen()->availableGeometry().size() - QSize(24, 60)));

  connect(View, &SheetPageView::PageChanged, this, [this] { UpdatePageText(); });
  connect(previous, &QToolButton::clicked, this,
          [this] { View->SetCurrentPage(View->CurrentPage() - 1); });
  connect(next, &QToolButton::clicked, this,
          [this] { View->SetCurrentPage(View->CurrentPage() + 1); });
  connect(zoom_in, &QToolButton::clicked, this, [this] {
    // Fitting stops first, or the next resize of the window would undo the zoom.
    fit_ = false;
    View->SetScale(View->Scale() * 1.25);
  });
  connect(zoom_out, &QToolButton::clicked, this, [this] {
    fit_ = false;
    View->SetScale(View->Scale() / 1.25);
  });
  connect(whole, &QToolButton::clicked, this, [this] {
    fit_ = true;
    Fit();
  });
  // A millimetre of paper to a millimetre of screen, on a screen whose reported size is right.
  connect(actual, &QToolButton::clicked, this, [this] {
    fit_ = false;
    View->SetScale(screen()->physicalDotsPerInch() / 25.4 / devicePixelRatioF());
  });
  connect(PrintButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  // The whole page follows the room it has, which is known only once the window is laid out.
  Scroller->viewport()->installEventFilter(this);
  Fit();
  // Opening on the first page emits no PageChanged, so the first text is set by hand.
  UpdatePageText();
}

bool SheetPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Scroller->viewport() && event->type() == QEvent::Resize && fit_) Fit();
  return QDialog::eventFilter(watched, event);
}

void SheetPreviewDialog::Fit() { View->FitTo(Scroller->viewport()->size()); }

int SheetPreviewDialog::PageCount() const { return static_cast<int>(View->PageCount()); }

int SheetPreviewDialog::CurrentPage() const { return static_cast<int>(View->CurrentPage()) + 1; }

QString SheetPreviewDialog::PageText() const { return PageLabel->text(); }

void SheetPreviewDialog::UpdatePageText() {
  PageLabel->setText(QStringLiteral("Page %1 of %2").arg(CurrentPage()).arg(PageCount()));
}

}  // namespace quillory
