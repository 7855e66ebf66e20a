// Long work beside a live window: no dialog for quick work, a progress dialog after half a
// second whose Cancel stops the work, timers and painting going on, other input held back, and
// the work's error raised on the window's thread.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <chrono>
#include <thread>

#include "data/AppError.h"
#include "toolkit/BackgroundWork.h"

using namespace quillory;

namespace {

// Returns null when no progress dialog is on screen; one that exists but is still hidden does not
// count.
QProgressDialog* VisibleProgressDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QProgressDialog*>(widget);
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

}  // namespace

class BackgroundWorkTest : public QObject {
  Q_OBJECT

 private slots:
  // Eleven rounds of 10 ms take roughly 110 ms, well below the delay before a dialog may appear.
  void QuickWorkShowsNoDialog() {
    QWidget window;
    window.show();
    bool seen = false;
    QTimer watch;
    // Once set, seen stays set, so a dialog that came and went between two ticks of the run's end
    // would still fail the test.
    QObject::connect(&watch, &QTimer::timeout, [&] { seen = seen || VisibleProgressDialog(); });
    watch.start(10);
    const bool result = RunInBackground(&window, QStringLiteral("Quick"), [](WorkProgress& p) {
      for (int i = 0; i <= 10; ++i) {
        p.Report(i, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return true;
    });
    QVERIFY(result);
    QVERIFY(!seen);
  }

  void AnErrorOfTheWorkIsRaisedHere() {
    QString message;
    try {
      RunInBackground(nullptr, QStringLiteral("Failing"),
                      [](WorkProgress&) -> bool { throw AppError("Cannot read contacts.vcf"); });
    } catch (const AppError& error) {
      // Copied out because the error dies with the handler. If nothing is thrown, message stays
      // empty and the comparison below fails.
      message = QString::fromStdString(error.what());
    }
    QCOMPARE(message, QStringLiteral("Cannot read contacts.vcf"));
  }

  void SlowWorkShowsProgressCancelStopsItAndTheWindowStaysAlive() {
    QLineEdit window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);

    QElapsedTimer clock;
    // The value -1 means no dialog has been seen yet, which lets the driver act on the first
    // sighting and ignore later ticks.
    qint64 shown_after = -1;
    int progress_seen = -1;
    bool typed_through = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      QProgressDialog* dialog = VisibleProgressDialog();
      if (!dialog || shown_after >= 0) return;
      shown_after = clock.elapsed();
      // Read before Cancel is clicked, since cancelling resets the dialog.
      progress_seen = dialog->value();
      // A failed check here leaves just this lambda. Cancel is then not pressed and the work runs
      // its full ten seconds before the test ends.
      QCOMPARE(dialog->labelText(), QStringLiteral("Working on 1000 things ..."));
      // Input to the window is held back while the work runs.
      QTest::keyClicks(&window, QStringLiteral("xyz"));
      typed_through = !window.text().isEmpty();
      auto* cancel = dialog->findChild<QPushButton*>();
      QVERIFY(cancel != nullptr);
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    driver.start(20);

    bool stop_seen = false;
    clock.start();
    const bool finished = RunInBackground(
        &window, QStringLiteral("Working on 1000 things ..."), [&](WorkProgress& p) {
          for (int i = 0; i < 1000; ++i) {  // ten seconds unless stopped
            // Stopping is cooperative: the work learns of Cancel from the result of Report, so it
            // can go on for one more 10 ms sleep before it returns.
            if (!p.Report(i, 1000)) {
              stop_seen = true;
              return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          return true;
        });
    const qint64 took = clock.elapsed();
    QVERIFY(!finished);
    QVERIFY(stop_seen);
    QVERIFY2(shown_after >= kProgressDelayMs, qPrintable(QString::number(shown_after)));
    QVERIFY2(shown_after < 2000, qPrintable(QString::number(shown_after)));
    QVERIFY(progress_seen > 0);
    // The whole loop would need about ten seconds, so a shorter time shows that Cancel cut it off.
    QVERIFY(took < 5000);
    QVERIFY(!typed_through);
    // Half the ideal tick count is enough, to allow for a busy machine: a dialog first seen at 600
    // ms asks for 600 / 20 / 2 = 15 ticks.
    QVERIFY2(ticks >= shown_after / 20 / 2, qPrintable(QString::number(ticks)));
    QVERIFY(VisibleProgressDialog() == nullptr);
    // Input flows again afterwards.
    QTest::keyClicks(&window, QStringLiteral("ok"));
    // The exact match also shows that the held-back "xyz" was dropped and not delivered late.
    QCOMPARE(window.text(), QStringLiteral("ok"));
  }
};

QTEST_MAIN(BackgroundWorkTest)
#include "tst_background_work.moc"
