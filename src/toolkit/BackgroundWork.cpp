/*
 * Runs a caller's work on a second thread while a local event loop keeps the calling thread
 * handling events. The two sides share RunInBackground's locals: the work reports through
 * WorkProgress, and a 30 ms timer reads it to drive a progress dialog. Cancelling only requests a
 * stop; the work has to notice it, and its return value is still the result. The worker is joined
 * before the function returns, so its references to those locals stay valid.
 */
#include "toolkit/BackgroundWork.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <exception>
#include <thread>

#include "toolkit/Application.h"

namespace quillory {
namespace {

// Holds back input and close requests from every window but the progress dialog while the
// work runs; painting, moving, resizing and timers go on.
class InputHold : public QObject {
 public:
  explicit InputHold(QPointer<QProgressDialog>& dialog) : dialog_(dialog) {
    qApp->installEventFilter(this);
  }
  ~InputHold() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::Close: {
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool to_dialog =
            dialog_ && widget && (widget == dialog_ || dialog_->isAncestorOf(widget));
        return !to_dialog;
      }
      default:
        return false;
    }
  }

 private:
  // A reference, since the filter is installed before the dialog exists and must see it once it is
  // made.
  QPointer<QProgressDialog>& dialog_;
};

}  // namespace

int WorkProgress::Permille() const {
  const std::uint64_t total = total_.load(std::memory_order_relaxed);
  const std::uint64_t done = done_.load(std::memory_order_relaxed);
  // No total yet counts as no progress. Otherwise 250 of 2000 gives 125, and a count past the
  // total stays at 1000.
  if (total == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(1000, done * 1000 / total));
}

bool RunInBackground(QWidget* parent, const QString& text,
                     const std::function<bool(WorkProgress&)>& work) {
  WorkProgress progress;
  std::atomic<bool> finished{false};
  bool result = false;
  std::exception_ptr error;

  QPointer<QProgressDialog> dialog;
  InputHold hold(dialog);
  QEventLoop loop;
  std::thread worker([&] {
    try {
      result = work(progress);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is carried over to
      // the caller's thread.
      error = std::current_exception();
    }
    // Set last, so the waiting side sees it only after result or error is written.
    finished.store(true);
    // Wake the loop at once rather than at the next poll.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });

  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  poll.setInterval(30);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (finished.load()) {
      loop.quit();
      return;
    }
    // Work that ends before the delay shows no dialog at all.
    if (!dialog && clock.elapsed() >= kProgressDelayMs && !progress.StopRequested()) {
      dialog = new QProgressDialog(text, QStringLiteral("Cancel"), 0, 1000, parent);
      dialog->setObjectName(QStringLiteral("ProgressDialog"));
      dialog->setWindowTitle(Application::Instance().Title());
      dialog->setMinimumDuration(0);
      // Without these two settings the dialog would reset and hide on reaching 1000, even if the
      // work were still finishing.
      dialog->setAutoReset(false);
      dialog->setAutoClose(false);
      dialog->setMinimumWidth(320);
      QObject::connect(dialog, &QProgressDialog::canceled, [&] {
        progress.RequestStop();
        if (dialog) dialog->setLabelText(QStringLiteral("Stopping ..."));
      });
      dialog->show();
    }
    if (dialog) dialog->setValue(progress.Permille());
  });
  poll.start();
  while (!finished.load()) loop.exec();
  poll.stop();
  worker.join();
  // The parent may have deleted the dialog already; the guarded pointer is null then.
  if (dialog) delete dialog.data();
  // Rethrown only after the join and the dialog's removal, so the caller can handle it as if it
  // had called the work directly.
  if (error) std::rethrow_exception(error);
  return result;
}

}  // namespace quillory
