#include "toolkit/MessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <cstdio>

#include "toolkit/Application.h"
#include "toolkit/WindowPlacement.h"

namespace quillory {

namespace {

MessageSeam& Seam() {
  static MessageSeam seam;
  return seam;
}

QMessageBox::StandardButton ToStandard(MsgButton button) {
  switch (button) {
    case MsgButton::kOk:
      return QMessageBox::Ok;
    case MsgButton::kCancel:
      return QMessageBox::Cancel;
    case MsgButton::kYes:
      return QMessageBox::Yes;
    case MsgButton::kNo:
      return QMessageBox::No;
    case MsgButton::kNone:
      break;
  }
  return QMessageBox::NoButton;
}

MsgButton FromStandard(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return MsgButton::kOk;
    case QMessageBox::Cancel:
      return MsgButton::kCancel;
    case QMessageBox::Yes:
      return MsgButton::kYes;
    case QMessageBox::No:
      return MsgButton::kNo;
    default:
      return MsgButton::kNone;
  }
}

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::kInformation:
      return QMessageBox::Information;
    case MsgIcon::kWarning:
      return QMessageBox::Warning;
    case MsgIcon::kQuestion:
      return QMessageBox::Question;
    case MsgIcon::kError:
      return QMessageBox::Critical;
    case MsgIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

// QMessageBox picks an escape button by itself when none is set (a lone button, Cancel, or No).
// A box asked for without one must ignore Esc, and its close box answers "no button"; a box with
// one lets QMessageBox route Esc and the close box to it.
class Box : public QMessageBox {
 public:
  Box(const MessageRequest& request, QWidget* parent)
      : QMessageBox(parent), has_escape_(request.escape_button != MsgButton::kNone) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!has_escape_ && event->matches(QKeySequence::Cancel)) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }

  void closeEvent(QCloseEvent* event) override {
    if (has_escape_) {
      QMessageBox::closeEvent(event);
    } else {
      QDialog::closeEvent(event);  // rejects: no button was clicked
    }
  }

  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    // Centred on the screen, not on the window that asked: the boxes of the program always were.
    CentreOnScreen(this, parentWidget() != nullptr ? parentWidget()->screen() : nullptr);
  }

 private:
  bool has_escape_;
};

// Limits that keep a box on the screen whatever it is asked to say (a folder path of 100,000
// characters, say): a box wraps only at breaks, so longer runs without one get places to break,
// and a text too long for any screen loses its middle. Both ends stay, where messages say what
// and which.
constexpr qsizetype kLongestRun = 60;     // characters between two places to break
constexpr qsizetype kLongestText = 1200;  // characters shown
constexpr qsizetype kMostLines = 24;
const QChar kBreakHere(0x200B);  // zero width space: a place to break that shows nothing
const QString kLeftOut = QStringLiteral(" \u2026 ");

QString ElideMiddle(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() > kMostLines) {
    lines = lines.mid(0, kMostLines - 6) + QStringList{kLeftOut.trimmed()} +
            lines.mid(lines.size() - 5);
  }
  QString out = lines.join(QLatin1Char('\n'));
  if (out.size() > kLongestText) {
    out = out.left(kLongestText * 2 / 3) + kLeftOut + out.right(kLongestText / 3);
  }
  return out;
}

QString WithBreaks(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / kLongestRun);
  qsizetype run = 0;
  for (QChar c : text) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > kLongestRun) {
      out += kBreakHere;
      run = 1;
    }
    out += c;
  }
  return out;
}

// Texts may break lines with LF CR or CR LF pairs, as the message texts of the program do; each
// pair is one line break on screen, not two.
QString DisplayText(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return WithBreaks(ElideMiddle(out));
}

}  // namespace

MsgButton ShowMessage(const MessageRequest& request) {
  if (Seam()) return Seam()(request);

  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    // No window system (a command-line caller): say it on stderr and take the safe answer.
    std::fprintf(stderr, "%s: %s\n", request.title.toLocal8Bit().constData(),
                 request.text.toLocal8Bit().constData());
    return request.escape_button;
  }

  // Owned by the active window so that it stays above it, but held through a QPointer: the
  // window may go away while the box runs its event loop.
  QPointer<Box> box = new Box(request, QApplication::activeWindow());
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  box->setWindowTitle(request.title);
  box->setText(DisplayText(request.text));
  box->setTextFormat(Qt::PlainText);
  box->setIcon(ToQtIcon(request.icon));
  for (MsgButton button : request.buttons) {
    if (ToStandard(button) != QMessageBox::NoButton) box->addButton(ToStandard(button));
  }
  if (request.default_button != MsgButton::kNone) {
    box->setDefaultButton(ToStandard(request.default_button));
  }
  if (request.escape_button != MsgButton::kNone) {
    box->setEscapeButton(ToStandard(request.escape_button));
  }
  box->exec();
  if (box.isNull()) return MsgButton::kNone;
  MsgButton answer = MsgButton::kNone;
  if (QAbstractButton* clicked = box->clickedButton()) {
    answer = FromStandard(box->standardButton(clicked));
  }
  delete box.data();
  return answer;
}

void SetMessageSeam(MessageSeam seam) { Seam() = std::move(seam); }

void ShowAppMessage(const QString& text, MsgIcon icon) {
  MessageRequest request;
  request.title = Application::Instance().Title();
  request.text = text;
  request.icon = icon;
  request.buttons = {MsgButton::kOk};
  request.default_button = MsgButton::kOk;
  request.escape_button = MsgButton::kOk;
  ShowMessage(request);
}

}  // namespace quillory
