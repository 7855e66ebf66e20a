#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "toolkit/PrintCanvas.h"

namespace quillory::testing {

// A print canvas that writes down every call, for checking what a print job did and in what order.
// Text height is a fixed number of dots, whatever the font, and every character is as wide as the
// character width.
class RecordingCanvas : public PrintCanvas {
 public:
  struct Call {
    QString op;  // "begin", "end", "abort", "newpage", "font", "height", "width", "text",
                 // "clip", "rect"
    QString text;
    int x = 0;
    int y = 0;
    int width = 0;   // clip and rect
    int height = 0;  // clip and rect
    int radius = 0;  // rect
    QFont font;
    QColor color;
  };

  explicit RecordingCanvas(int dots_per_inch = 300, int text_height = 100, int char_width = 20)
      : dpi_(dots_per_inch), height_(text_height), char_width_(char_width) {}

  void BeginJob(const QString& title) override { Record("begin", title); }
  void EndJob() override { Record("end"); }
  void AbortJob() override { Record("abort"); }
  void NewPage() override { Record("newpage"); }
  int DotsPerInch() const override { return dpi_; }
  void SetFont(const QFont& font, const QColor& color) override {
    Record("font").font = font;
    calls.back().color = color;
  }
  int TextHeight(const QString& text) override {
    Record("height", text);
    return height_;
  }
  int TextWidth(const QString& text) override {
    Record("width", text);
    return char_width_ * static_cast<int>(text.size());
  }
  void TextOut(int x, int y, const QString& text) override {
    Call& c = Record("text", text);
    c.x = x;
    c.y = y;
  }
  void SetClip(const QRect& rect) override { RecordRect("clip", rect); }
  void DrawFrame(const QRect& rect, int pen_width, int radius) override {
    Call& c = RecordRect("rect", rect);
    c.text = QString::number(pen_width);
    c.radius = radius;
  }

  // The operations in order, one letter each: b(egin) e(nd) a(bort) n(ewpage) f(ont) h(eight)
  // w(idth) t(ext) c(lip) r(ect).
  QString Ops() const {
    QString ops;
    for (const Call& c : calls) ops += c.op.at(0);
    return ops;
  }
  std::vector<Call> Texts() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.op == QLatin1String("text")) out.push_back(c);
    return out;
  }

  std::vector<Call> calls;

 private:
  Call& Record(const char* op, const QString& text = QString()) {
    Call c;
    c.op = QString::fromLatin1(op);
    c.text = text;
    calls.push_back(c);
    return calls.back();
  }

  Call& RecordRect(const char* op, const QRect& rect) {
    Call& c = Record(op);
    c.x = rect.x();
    c.y = rect.y();
    c.width = rect.width();
    c.height = rect.height();
    return c;
  }

  int dpi_;
  int height_;
  int char_width_;
};

}  // namespace quillory::testing
