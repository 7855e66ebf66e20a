#pragma once

#include <QDialog>
#include <QPrinter>

#include "labels/SheetPrint.h"

class QLabel;
class QPrintPreviewWidget;
class QPushButton;

namespace quillory {

class Printer;

// The pages of a label sheet job before they print: Qt's print preview, to scale, on a QPrinter
// that has the destination's paper, margins and resolution, drawn by DrawSheets, the code that
// prints. It shows the page count and pages through the job; Print ends it with Accepted, and the
// caller then prints the very job it showed.
class SheetPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  SheetPreviewDialog(const SheetJob& job, const Printer& destination, QWidget* parent = nullptr);

  int PageCount() const;
  int CurrentPage() const;   // from 1
  QString PageText() const;  // "Page 1 of 8"

  QPrintPreviewWidget* View = nullptr;
  QLabel* PageLabel = nullptr;
  QPushButton* PrintButton = nullptr;
  QPushButton* CloseButton = nullptr;

 private:
  void Paint(QPrinter* printer);
  void UpdatePageText();

  const SheetJob& job_;
  QPrinter preview_printer_;
};

}  // namespace quillory
