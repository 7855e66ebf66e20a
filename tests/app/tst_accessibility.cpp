// What a screen reader finds in the program's windows, through Qt's accessibility interfaces
// (the same ones the AT-SPI bridge reads): the letter tabs as page tabs, the frame's buttons,
// the banner and the counts, the entry dialog's edits by their captions, the label dialog's spin
// edits by their labels.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "entry/EntryDialog.h"
#include "labels/LabelDialog.h"
#include "support/RecordMessages.h"
#include "support/TestTable.h"
#include "toolkit/Application.h"
#include "toolkit/BoundEdit.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/TabSet.h"

using namespace quillory;

namespace {

// Qt caches and owns the interface, so callers must not delete it, and asking again for the same
// object gives the same pointer. Name uses the result unchecked, so it is only for objects that
// have an interface.
QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}
QString Name(QObject* object) { return Accessible(object)->text(QAccessible::Name); }

}  // namespace

// The tests share one window and run in the order declared, so what one leaves behind is where the
// next begins: after the first, tab M is selected and the size is 600 by 258.
class AccessibilityTest : public QObject {
  Q_OBJECT
  std::vector<MessageRequest> messages_;
  // Holds the hive file and deletes it on destruction. Declared before window_, it is destroyed
  // after it.
  QTemporaryDir settings_;
  std::unique_ptr<MainWindow> window_;

 private slots:
  void initTestCase() {
    InitToolkit();
    quillory::testing::RecordMessages(&messages_);
    // The hive's path has to be set before Store writes the setting, and the setting written
    // before the window is built, since the window opens the table it finds there.
    qputenv("QUILLORY_REGISTRY", settings_.filePath(QStringLiteral("hive.reg")).toLocal8Bit());
    std::string folder = quillory::testing::MakeTempFolder();
    quillory::testing::WriteTestTable(
        folder, {{.name1 = "Abbot", .town = "Leeds"}, {.name1 = "Moss", .town = "Bath"}});
    quillory::testing::Store(QStringLiteral("Database"), QString::fromStdString(folder));
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanupTestCase() { window_.reset(); }

  void TabStripIsAPageTabListWithTheSelectedTabMarked() {
    QAccessibleInterface* strip = Accessible(window_->TabSet1);
    QCOMPARE(strip->role(), QAccessible::PageTabList);
    // Gives two strings, the tab names run together and the selected names with commas, so two
    // selected tabs would read "A,M" and fail the comparison. Children that are not tabs are
    // skipped. A tab whose parent or index does not lead back to the strip turns the whole result
    // into "?", which matches no expected list.
    auto tabs = [strip] {
      QStringList names, selected;
      for (int i = 0; i < strip->childCount(); ++i) {
        QAccessibleInterface* child = strip->child(i);
        if (child->role() != QAccessible::PageTab) continue;
        names << child->text(QAccessible::Name);
        if (child->state().selected) selected << names.back();
        if (child->parent() != strip || strip->indexOfChild(child) != i) return QStringList{"?"};
      }
      return QStringList{names.join(QString()), selected.join(QLatin1Char(','))};
    };
    QCOMPARE(tabs(), QStringList({"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "A"}));
    // Children count from 0, so A is 0 and M is 12.
    QCOMPARE(strip->child(12)->text(QAccessible::Accelerator), QStringLiteral("Alt+M"));

    // A screen reader's press chooses the tab as a click does; the mark moves with it.
    QAccessibleInterface* m = strip->child(12);
    m->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window_->TabSet1->TabIndex(), 12);
    QCOMPARE(tabs(), QStringList({"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "M"}));
    QVERIFY(m->rect().isValid());
    // rect and childAt both use screen coordinates, so the centre of M's rectangle has to lead
    // back to M.
    QCOMPARE(strip->childAt(m->rect().center().x(), m->rect().center().y()), m);

    // At the minimum width the strip scrolls: the scroller's buttons are named, and the tabs
    // scrolled away are marked off screen.
    window_->resize(440, 296);
    // Waits for the scroller, as the loop below counts on its buttons being there.
    QTRY_VERIFY(window_->TabSet1->ScrollerVisible());
    QStringList buttons;
    bool some_off_screen = false;
    for (int i = 0; i < strip->childCount(); ++i) {
      QAccessibleInterface* child = strip->child(i);
      if (child->role() == QAccessible::PushButton) buttons << child->text(QAccessible::Name);
      // One tab off screen is enough, so the check does not depend on how many tabs fit.
      if (child->role() == QAccessible::PageTab) some_off_screen |= child->state().offscreen;
    }
    QCOMPARE(buttons, QStringList({"Scroll Left", "Scroll Right"}));
    QVERIFY(some_off_screen);
    // Widens the shared window again for the tests that follow.
    window_->resize(600, 258);
  }

  void FrameButtonsBannerAndCountsAreNamed() {
    QStringList names;
    // Direct children only, which leaves out tool buttons nested inside other widgets. The names
    // are sorted because findChildren does not return them alphabetically.
    for (QToolButton* b : window_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
      names << Name(b);
    names.sort();
    QCOMPARE(names, QStringList({"Close", "Maximize", "Minimize"}));
    window_->ToggleMaximized();
    // The window system may change the state later than the call, so the names are read again only
    // once the window reports itself maximized.
    QTRY_VERIFY(window_->WindowMaximized());
    names.clear();
    for (QToolButton* b : window_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
      names << Name(b);
    QVERIFY2(names.contains(QStringLiteral("Restore")), qPrintable(names.join(',')));
    window_->ToggleMaximized();
    QTRY_VERIFY(!window_->WindowMaximized());

    QCOMPARE(Accessible(window_->Panel1)->role(), QAccessible::StaticText);
    QCOMPARE(Name(window_->Panel1), window_->Panel1->text());
    QCOMPARE(Name(window_->StatusPanels[1]), window_->StatusPanelText(1));
    // Two empty strings would pass the comparison above, so this makes sure there is a text to
    // read.
    QVERIFY(!Name(window_->StatusPanels[1]).isEmpty());
  }

  void EntryDialogEditsAreNamedByTheirCaptions() {
    EntryDialog dialog(window_->Query1, *window_->DataSource2);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Each edit stands with the box that shows its caption; the loop checks the link from both
    // ends.
    const std::pair<BoundEdit*, QLineEdit*> pairs[] = {
        {dialog.eName1, dialog.Edit1},  {dialog.eName2, dialog.Edit2},
        {dialog.eStreet, dialog.Edit3}, {dialog.eArea, dialog.Edit4},
        {dialog.eTown, dialog.Edit5},   {dialog.ePostcode, dialog.Edit6},
        {dialog.ePhone, dialog.Edit7},  {dialog.eFax, dialog.Edit8},
        {dialog.eNotes1, dialog.Notes},
    };
    for (auto [edit, caption] : pairs) {
      QCOMPARE(Name(edit), caption->text());
      QCOMPARE(Accessible(edit)->role(), QAccessible::EditableText);
      QAccessibleInterface* box = Accessible(caption);
      // The captions are QLineEdit widgets, which Qt by itself reports as EditableText, so role
      // and state are checked as well as the name.
      QCOMPARE(box->role(), QAccessible::StaticText);
      QCOMPARE(box->text(QAccessible::Name), caption->text());
      QVERIFY(!box->state().editable);
      auto labelled = box->relations(QAccessible::Label);
      QCOMPARE(labelled.size(), 1);
      // Comparing pointers works because Qt keeps one interface for each object.
      QCOMPARE(labelled.first().first, Accessible(edit));
    }
    // The loop compares names only with the captions' own texts; this pins one of them to a fixed
    // wording.
    QCOMPARE(Name(dialog.eName1), QStringLiteral("Surname / Company"));
    // The two further note lines have no caption box of their own.
    QCOMPARE(Name(dialog.eNotes2), QStringLiteral("Notes, line 2"));
    QCOMPARE(Name(dialog.eNotes3), QStringLiteral("Notes, line 3"));
  }

  void LabelDialogSpinEditsAreNamedByTheirLabels() {
    auto* dialog = new LabelDialog(window_->Query1);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The expected names are written out here, not read from the dialog's labels, so rewording a
    // label means changing this list too.
    const std::pair<SpinEdit*, const char*> spins[] = {
        {dialog->SpinEdit1, "Label Height"},     {dialog->SpinEdit2, "Label Width"},
        {dialog->SpinEdit3, "Number Across"},    {dialog->SpinEdit4, "Number Down"},
        {dialog->SpinEdit5, "Vertical Spacing"}, {dialog->SpinEdit6, "Horizontal Spacing"},
        {dialog->SpinEdit7, "Column"},           {dialog->SpinEdit8, "Row"},
    };
    for (auto [spin, name] : spins) QCOMPARE(Name(spin), QString::fromLatin1(name));
    QCOMPARE(Name(dialog->RichEdit1), QStringLiteral("Preview Label"));
    dialog->close();
  }
};

// Creates the QApplication before the test object, as widgets need one. The .moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
