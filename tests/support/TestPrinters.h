#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

namespace quillory::testing {

// The printers a test sees are the test's choice, never the machine's, so that every path runs
// the same way everywhere: either the private print queue that cups_print_test.sh starts (its
// server in CUPS_SERVER and the queue, that server's default printer, in QUILLORY_TEST_PRINTER),
// or no printer at all (a print server address where nothing listens). Call it before the first
// use of a printer in the process. Returns the private queue's name, or empty for none.
inline QString ChooseTestPrinters() {
  qunsetenv("PRINTER");  // a user's choice of default printer would come before the server's
  qunsetenv("LPDEST");
  const QString queue = qEnvironmentVariable("QUILLORY_TEST_PRINTER");
  if (queue.isEmpty()) {
    const QString nowhere = QDir::tempPath() + QStringLiteral("/quillory-no-print-server-") +
                            QString::number(QCoreApplication::applicationPid());
    qputenv("CUPS_SERVER", QFile::encodeName(nowhere));
  }
  return queue;
}

}  // namespace quillory::testing
