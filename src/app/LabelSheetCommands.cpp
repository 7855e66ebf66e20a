// File, "Print Labels for All Entries ...": the menu item after Print and its handler, which
// opens the label sheet window over the main window's entries.
#include <QPointer>

#include "app/MainWindow.h"
#include "find/FindDialog.h"
#include "labels/LabelSheetDialog.h"
#include "toolkit/Guarded.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/TabSet.h"

namespace quillory {

void MainWindow::AddLabelSheetItems() {
  PrintLabels1 = new QAction(QStringLiteral("Print Labels for All Entries ..."), File1);
  PrintLabels1->setObjectName(QStringLiteral("PrintLabels1"));
  PrintLabels1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  PrintLabels1->setShortcutContext(Qt::WindowShortcut);
  const QList<QAction*> items = File1->actions();
  const qsizetype print = items.indexOf(Print1);
  File1->insertAction(print + 1 < items.size() ? items[print + 1] : nullptr, PrintLabels1);
  SetHelpContext(PrintLabels1, kLabelSheetHelpTopic);
  connect(PrintLabels1, &QAction::triggered, this, guarded([this] { PrintLabels1Click(); }));
}

void MainWindow::PrintLabels1Click() {
  SheetSources sources;
  sources.letter_query = &Query1;
  const int tab = TabSet1->TabIndex();
  if (tab >= 0 && tab < 26) sources.letter = QChar('A' + tab);
  sources.table = &Table1;
  // The Find window's result is on offer while that window is open; it is asked for when the
  // labels print, so a search that finishes meanwhile counts.
  if (FindDialog1 != nullptr && FindDialog1->isVisible()) {
    sources.find_records =
        [find = QPointer<FindDialog>(FindDialog1)]() -> std::optional<std::vector<std::uint32_t>> {
      if (find.isNull() || !find->SearchFinished()) return std::nullopt;
      return find->ResultRecords();
    };
  }
  RunLabelSheetDialog(sources, this);
}

}  // namespace quillory
