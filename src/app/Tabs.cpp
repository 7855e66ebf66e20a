// The letter tab strip's handlers and the two operations that show one letter's entries and the
// counts.
#include <QDir>

#include "app/MainWindow.h"
#include "data/CodePage.h"
#include "data/LetterQuery.h"
#include "toolkit/TabSet.h"

namespace quillory {

void MainWindow::TabSet1DrawTab(TabSet* Sender, QPainter& TabCanvas, const QRect& R, int Index,
                                bool Selected) {
  TabCanvas.setPen(Selected ? QColor(0, 0, 255) : QColor(Qt::white));
  // The letter behind the ampersand, its top-left corner at (R.Left + 3, R.Top + 5), on the
  // tab's opaque background.
  QString letter = Sender->Tabs()[Index].mid(1, 1);
  QRect cell(R.left() + 3, R.top() + 5, TabCanvas.fontMetrics().horizontalAdvance(letter),
             TabCanvas.fontMetrics().height());
  TabCanvas.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, letter);
}

void MainWindow::TabSet1Click() {
  char letter = char('A' + TabSet1->TabIndex());
  Panel1->setText(QStringLiteral(" Browse Entries under '%1'").arg(QLatin1Char(letter)));
  SelectInitial(LetterPattern(letter));
  ShowEntryCounts();
}

void MainWindow::SelectInitial(const std::string& pattern) {
  quillory::SelectInitial(Query1, pattern);
}

void MainWindow::ShowEntryCounts() {
  StatusPanels[1]->setText(QString::fromStdString(EntryCountsText(Query1, Table1)));
  ShowBookInfo();
}

void MainWindow::ShowBookInfo() {
  // The counts panel's texts are fixed; which book they count, and in what alphabet, the user
  // learns from its tip.
  if (!Table1.Active()) {
    StatusPanels[1]->setToolTip(QString());
    return;
  }
  const std::string code_page = Table1.CodePage();
  const QString alphabet = IsUtf8(code_page)           ? QStringLiteral("every alphabet (UTF-8)")
                           : code_page == kWindows1252 ? QStringLiteral("Western (Windows-1252)")
                                                       : QString::fromStdString(code_page);
  StatusPanels[1]->setToolTip(
      QStringLiteral("The book in %1: %2")
          .arg(QDir::toNativeSeparators(QString::fromStdString(Table1.DatabaseName())), alphabet));
}

QString MainWindow::StatusPanelText(int index) const { return StatusPanels[index]->text(); }

}  // namespace quillory
