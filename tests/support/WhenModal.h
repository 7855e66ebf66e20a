#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace quillory::testing {

// Runs `act` on the dialog of type T once it is the active modal window (a test schedules this
// before the command that opens it runs exec()), then closes the dialog unless act did, so that
// a failed check cannot leave exec() waiting.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      QTimer::singleShot(10, *poll);
      return;
    }
    QPointer<QDialog> guard(dialog);
    act(dialog);
    if (guard && guard->isVisible()) guard->done(QDialog::Rejected);
  };
  QTimer::singleShot(10, *poll);
}

}  // namespace quillory::testing
