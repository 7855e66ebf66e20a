#pragma once

// Checks of real label output shared by the PDF tests and the print-queue check: the words of a
// PDF and their places (pdftotext -bbox), a page rendered to grey (pdftoppm), and where the layout
// says each label's lines belong on paper. Both from poppler-utils.
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <cmath>

#include "PdfText.h"
#include "labels/LabelPrint.h"
#include "toolkit/Application.h"
#include "toolkit/Printer.h"

namespace quillory::testing {

using quillory::LabelCorner;
using quillory::LabelMode;
using quillory::LabelSettings;
using quillory::Printer;

constexpr double kTolerancePt = 72.0 * 0.5 / 25.4;  // half a millimetre

inline const QStringList kLines = {"Quillory Smith", "Second Street", "", "Townsend", "Postal 9XY"};

struct Word {
  QString text;
  double x_min, y_min, x_max, y_max;
};

inline std::vector<Word> PdfWords(const QString& pdf) {
  std::vector<Word> words;
  for (const PdfWord& w : ReadPdfText(pdf).words) {
    words.push_back({w.text, w.x_min, w.y_min, w.x_max, w.y_max});
  }
  return words;
}

inline QFont LabelFont() {
  QFont font = quillory::DesignFont(10);
  font.setBold(true);
  return font;
}

// Where the top-left corner of line `line` of the label at `corner` lies on paper, in points: the
// corner in 1/300 inch from the printable area's corner, then one measured text height per line.
inline QPointF Expected(Printer& printer, LabelCorner corner, int line) {
  const double line_offset =
      double(line) * printer.TextHeight(kLines[line]) / printer.DotsPerInch();
  return printer.PrintableOrigin() +
         QPointF(corner.x / 300.0, corner.y / 300.0 + line_offset) * 72.0;
}

// The labels the mode prints, in drawing order.
inline std::vector<LabelCorner> Corners(LabelMode mode, const LabelSettings& s) {
  if (mode == LabelMode::kSingleLabel) return {quillory::SingleLabelCorner(s)};
  return quillory::FullPageCorners(s);
}

// Checks that the PDF holds, for each label, the first word of every non-empty line at the place
// the layout gives, and nothing else of those words. Returns the first lines' positions found.
inline std::vector<QPointF> CheckPdf(const QString& pdf, Printer& printer, LabelMode mode,
                                     const LabelSettings& s, bool* ok) {
  *ok = false;
  const std::vector<Word> words = PdfWords(pdf);
  std::vector<QPointF> firsts;
  if (words.empty()) {
    qWarning("no words in %s", qPrintable(pdf));
    return firsts;
  }
  const std::vector<LabelCorner> corners = Corners(mode, s);
  for (int line = 0; line < kLines.size(); ++line) {
    if (kLines[line].isEmpty()) continue;
    const QString first = kLines[line].section(' ', 0, 0);
    int count = 0;
    for (const Word& w : words) count += (w.text == first);
    if (count != int(corners.size())) {
      qWarning("%d words '%s', expected %d", count, qPrintable(first), int(corners.size()));
      return firsts;
    }
    for (const LabelCorner& corner : corners) {
      const QPointF want = Expected(printer, corner, line);
      const Word* best = nullptr;
      double best_d = 1e9;
      for (const Word& w : words) {
        if (w.text != first) continue;
        const double d = std::hypot(w.x_min - want.x(), w.y_min - want.y());
        if (d < best_d) best_d = d, best = &w;
      }
      if (std::abs(best->x_min - want.x()) > kTolerancePt ||
          std::abs(best->y_min - want.y()) > kTolerancePt) {
        qWarning("'%s' of label (%d,%d) line %d at %.2f,%.2f pt, expected %.2f,%.2f",
                 qPrintable(first), corner.x, corner.y, line, best->x_min, best->y_min, want.x(),
                 want.y());
        return firsts;
      }
      if (qEnvironmentVariableIsSet("QUILLORY_SHOW_POSITIONS")) {
        qInfo("'%s' at %.2f,%.2f pt, layout %.2f,%.2f", qPrintable(first), best->x_min, best->y_min,
              want.x(), want.y());
      }
      if (line == 0) firsts.push_back(QPointF(best->x_min, best->y_min));
    }
  }
  *ok = true;
  return firsts;
}

// The page (from 1) rendered in grey at the given resolution.
inline QImage RenderPage(const QString& pdf, int dpi, int page = 1) {
  return RenderPdfPage(pdf, page, dpi);
}

// The bounding box of the ink inside a region of the page, both in points; empty when none.
inline QRectF InkBox(const QImage& page, const QRectF& region, int dpi) {
  const double px = dpi / 72.0;
  const QRect r = QRectF(region.topLeft() * px, region.size() * px).toAlignedRect() & page.rect();
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uchar* line = page.constScanLine(y);
    for (int x = r.left(); x <= r.right(); ++x) {
      if (line[x] >= 128) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRectF(QPointF(left, top) / px, QPointF(right + 1, bottom + 1) / px);
}

inline LabelSettings SingleAt(int column, int row) {
  LabelSettings s;
  s.column = column;
  s.row = row;
  return s;
}

}  // namespace quillory::testing
