#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "labels/SheetPrint.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace quillory {

// One page of a label sheet job, drawn to scale by DrawSheetPage, the code that prints it, into
// an image of the page at the view's scale. Only the page shown is drawn, and only its entries
// are read, so a job of a hundred thousand labels previews as fast as one of ten.
class SheetPageView : public QWidget {
  Q_OBJECT
 public:
  SheetPageView(const SheetJob& job, QWidget* parent = nullptr);

  std::int64_t PageCount() const { return job_.PageCount(); }
  std::int64_t CurrentPage() const { return page_; }  // from 0
  void SetCurrentPage(std::int64_t page);
  // Screen pixels for a millimetre of paper; FitTo chooses the scale that shows the whole page
  // in the given room.
  double Scale() const { return scale_; }
  void SetScale(double pixels_per_mm);
  void FitTo(const QSize& room);

  QSize sizeHint() const override;

 signals:
  void PageChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSizeF PaperMm() const;
  const QImage& PageImage();

  const SheetJob& job_;
  std::int64_t page_ = 0;
  double scale_ = 2;
  QImage image_;  // the page drawn, for page_ at scale_
  std::int64_t image_page_ = -1;
  double image_scale_ = 0;
};

// The pages of a label sheet job before they print, to scale, page by page, with the page count;
// Print ends it with Accepted, and the caller then prints the very job it showed.
class SheetPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SheetPreviewDialog(const SheetJob& job, QWidget* parent = nullptr);

  int PageCount() const;
  int CurrentPage() const;   // from 1
  QString PageText() const;  // "Page 1 of 8"

  SheetPageView* View = nullptr;
  QScrollArea* Scroller = nullptr;
  QLabel* PageLabel = nullptr;
  QPushButton* PrintButton = nullptr;
  QPushButton* CloseButton = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdatePageText();
  void Fit();

  bool fit_ = true;  // the whole page follows the window's size until the user zooms
};

}  // namespace quillory
