#include "labels/SheetPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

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

}  // namespace

SheetPreviewDialog::SheetPreviewDialog(const SheetJob& job, const Printer& destination,
                                       QWidget* parent)
    : QDialog(parent), job_(job), preview_printer_(QPrinter::HighResolution) {
  setWindowTitle(QStringLiteral("Print Labels - Preview"));
  preview_printer_.setOutputFormat(QPrinter::PdfFormat);
  destination.CopyPageSetup(preview_printer_);

  View = new QPrintPreviewWidget(&preview_printer_, this);
  View->setViewMode(QPrintPreviewWidget::SinglePageView);
  View->setZoomMode(QPrintPreviewWidget::FitInView);

  auto* previous = ToolButton(this, QStringLiteral("Previous Page"), QStyle::SP_ArrowBack);
  auto* next = ToolButton(this, QStringLiteral("Next Page"), QStyle::SP_ArrowForward);
  auto* zoom_in = ToolButton(this, QStringLiteral("Zoom In"), QStyle::SP_ArrowUp);
  auto* zoom_out = ToolButton(this, QStringLiteral("Zoom Out"), QStyle::SP_ArrowDown);
  auto* whole = ToolButton(this, QStringLiteral("Whole Page"), QStyle::SP_TitleBarNormalButton);
  auto* all = ToolButton(this, QStringLiteral("All Pages"), QStyle::SP_FileDialogListView);
  auto* actual = ToolButton(this, QStringLiteral("Actual Size"), QStyle::SP_FileDialogDetailedView);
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
  for (QToolButton* b : {zoom_in, zoom_out, whole, all, actual}) tools->addWidget(b);
  tools->addStretch();
  tools->addWidget(PrintButton);
  tools->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(View, 1);
  // Small enough for a screen of 1024 x 600 with its panel and title bar.
  resize(QSize(720, 540).boundedTo(screen()->availableGeometry().size() - QSize(24, 60)));

  connect(View, &QPrintPreviewWidget::paintRequested, this,
          guarded([this](QPrinter* printer) { Paint(printer); }));
  connect(View, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageText(); });
  connect(previous, &QToolButton::clicked, this, [this] {
    View->setCurrentPage(CurrentPage() - 1);
    UpdatePageText();
  });
  connect(next, &QToolButton::clicked, this, [this] {
    View->setCurrentPage(CurrentPage() + 1);
    UpdatePageText();
  });
  connect(zoom_in, &QToolButton::clicked, View, [this] { View->zoomIn(); });
  connect(zoom_out, &QToolButton::clicked, View, [this] { View->zoomOut(); });
  connect(whole, &QToolButton::clicked, this, [this] {
    View->setViewMode(QPrintPreviewWidget::SinglePageView);
    View->fitInView();
  });
  connect(all, &QToolButton::clicked, this, [this] {
    View->setViewMode(QPrintPreviewWidget::FacingPagesView);
    View->fitInView();
  });
  // One point of paper to one point of screen: the paper's real size on a screen whose reported
  // resolution is right.
  connect(actual, &QToolButton::clicked, this, [this] {
    View->setViewMode(QPrintPreviewWidget::SinglePageView);
    View->setZoomFactor(1.0);
  });
  connect(PrintButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  View->updatePreview();
  UpdatePageText();
}

int SheetPreviewDialog::PageCount() const { return View->pageCount(); }

int SheetPreviewDialog::CurrentPage() const { return View->currentPage(); }

QString SheetPreviewDialog::PageText() const { return PageLabel->text(); }

void SheetPreviewDialog::Paint(QPrinter* printer) {
  // The preview's own QPrinter, drawn through a printer object like any other destination.
  PainterCanvas canvas(printer);
  Printer on_preview;
  on_preview.SetCanvas(&canvas);
  DrawSheets(on_preview, job_);
}

void SheetPreviewDialog::UpdatePageText() {
  PageLabel->setText(
      QStringLiteral("Page %1 of %2").arg(View->currentPage()).arg(View->pageCount()));
}

}  // namespace quillory
