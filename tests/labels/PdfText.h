#pragma once

// The words of a PDF with their boxes, page by page, as `pdftotext -bbox` reads them, and a page
// rendered to a grey image with `pdftoppm` (both from poppler-utils).
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace quillory::testing {

struct PdfWord {
  QString text;
  int page = 0;  // from 0
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

struct PdfText {
  bool ok = false;  // pdftotext ran and read the file
  int pages = 0;
  std::vector<PdfWord> words;
  QString raw;  // the output without its header (which holds the creation date)

  std::vector<PdfWord> Find(const QString& text) const {
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
      if (w.text == text) out.push_back(w);
    return out;
  }
};

inline PdfText ReadPdfText(const QString& pdf) {
  PdfText result;
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    return result;
  }
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  result.raw = html.mid(html.indexOf(QStringLiteral("<body>")));
  static const QRegularExpression re(QStringLiteral(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith(QStringLiteral("<page"))) {
      ++result.pages;
      continue;
    }
    result.words.push_back({m.captured(5), result.pages - 1, m.captured(1).toDouble(),
                            m.captured(2).toDouble(), m.captured(3).toDouble(),
                            m.captured(4).toDouble()});
  }
  result.ok = true;
  return result;
}

// Page `page` (from 1) in grey at dpi dots per inch; null when pdftoppm fails.
inline QImage RenderPdfPage(const QString& pdf, int page, int dpi) {
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("page"));
  QProcess p;
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
           QStringLiteral("-singlefile"), QStringLiteral("-f"),
           QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, base});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  // A plain PGM, not a PNG: compressing and unpacking a page at 600 dpi cost ten times the
  // rendering itself.
  return QImage(base + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace quillory::testing
