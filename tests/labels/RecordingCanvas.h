#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "toolkit/PrintCanvas.h"

namespace quillory::testing {

// A print canvas that writes down every call, for checking what a print job did and in what order.
// Text height is a fixed number of dots, whatever the font.
class RecordingCanvas : public PrintCanvas {
 public:
  struct Call {
    QString op;  // "begin", "end", "abort", "font", "height", "text"
    QString text;
    int x = 0;
    int y = 0;
    QFont font;
    QColor color;
  };

  explicit RecordingCanvas(int dots_per_inch = 300, int text_height = 100)
      : dpi_(dots_per_inch), height_(text_height) {}

  void BeginJob(const QString& title) override { Record("begin", title); }
  void EndJob() override { Record("end"); }
  void AbortJob() override { Record("abort"); }
  int DotsPerInch() const override { return dpi_; }
  void SetFont(const QFont& font, const QColor& color) override {
    Record("font").font = font;
    calls.back().color = color;
  }
  int TextHeight(const QString& text) override {
    Record("height", text);
    return height_;
  }
  void TextOut(int x, int y, const QString& text) override {
    Call& c = Record("text", text);
    c.x = x;
    c.y = y;
  }

  // The operations in order, one letter each: b(egin) e(nd) a(bort) f(ont) h(eight) t(ext).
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

  int dpi_;
  int height_;
};

}  // namespace quillory::testing
