/*
 * Checks how colour names and colour numbers turn into text and QColor values, with a registry
 * file taking precedence over the application palette. A test first calls UseHive, which points
 * QUILLORY_REGISTRY at a new file, and then queries SystemColorText or ResolveColor. That variable
 * is process-wide state and outlives the test that set it, so a new test must choose its own hive
 * before it queries.
 */
#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>
#include <QtTest>

#include "toolkit/Colors.h"
#include "data/AppError.h"
#include "toolkit/Application.h"
#include "toolkit/SystemColors.h"

namespace quillory {

// The toolkit's system colours: the per-user store's "Control Panel\Colors" first, the desktop
// palette for whatever the store lacks.
class TestSystemColors : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  // Goes up on each call so that no file name repeats; otherwise a test wanting no store could
  // find an earlier test's file.
  int hives_ = 0;

  // A null array leaves the file uncreated while the variable still names it, which is the case of
  // a missing store. An empty but non-null array would write the header and key alone.
  QString UseHive(const QByteArray& values) {
    const QString file = dir_.filePath(QStringLiteral("hive-%1.reg").arg(++hives_));
    if (!values.isNull()) {
      QFile f(file);
      if (f.open(QIODevice::WriteOnly)) {
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n" + values);
      }
    }
    qputenv("QUILLORY_REGISTRY", file.toLocal8Bit());
    return file;
  }

  // Gives the store's own notation, decimal red, green and blue: QColor(0, 0, 128) becomes "0 0
  // 128".
  static QString Text(const QColor& c) {
    return QStringLiteral("%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue());
  }
  static QColor Highlight() { return QApplication::palette().color(QPalette::Highlight); }

 private slots:
  void initTestCase() {
    InitToolkit();
    QVERIFY(dir_.isValid());
  }

  void storeValuesComeFirst() {
    UseHive("\"ActiveTitle\"=\"0 0 128\"\n\"InactiveTitle\"=\"128 128 128\"\n");
    QCOMPARE(SystemColorText(QStringLiteral("ActiveTitle")), QStringLiteral("0 0 128"));
    // The stored name is "InactiveTitle", so this lookup must ignore case.
    QCOMPARE(SystemColorText(QStringLiteral("inactivetitle")), QStringLiteral("128 128 128"));
    QCOMPARE(ResolveColor(clActiveCaption), QColor(0, 0, 128));
    QCOMPARE(ResolveColor(clInactiveCaption), QColor(128, 128, 128));
  }

  void missingValuesComeFromThePalette() {
    // First a store that has the key but not the title colours, then no file at all.
    for (const QByteArray& values : {QByteArray("\"Window\"=\"1 2 3\"\n"), QByteArray()}) {
      const QString file = UseHive(values);
      QCOMPARE(SystemColorText(QStringLiteral("ActiveTitle")), Text(Highlight()));
      QCOMPARE(ResolveColor(clActiveCaption), Highlight());
      // A grey, darker than the window, for an inactive title bar.
      const QColor inactive = ResolveColor(clInactiveCaption);
      QCOMPARE(inactive.red(), inactive.green());
      QCOMPARE(inactive.green(), inactive.blue());
      QVERIFY(inactive.lightness() < QApplication::palette().color(QPalette::Window).lightness());
      QCOMPARE(ResolveColor(clBtnFace), QApplication::palette().color(QPalette::Button));
      QCOMPARE(ResolveColor(clScrollBar), QApplication::palette().color(QPalette::Button));
      QCOMPARE(SystemColorText(QStringLiteral("NoSuchColour")), QString());
      QCOMPARE(QFile::exists(file), !values.isNull());  // reading never creates the store
    }
  }

  void rgbValuesResolveToTheirBytes() {
    UseHive(QByteArray());
    QCOMPARE(ResolveColor(clBlue), QColor(0, 0, 255));
    QCOMPARE(ResolveColor(clYellow), QColor(255, 255, 0));
    // Red is the lowest byte: 0x56 red, 0x34 green, 0x12 blue.
    QCOMPARE(ResolveColor(0x00123456), QColor(0x56, 0x34, 0x12));
    QCOMPARE(ResolveColor(0x80000019), QColor(Qt::black));  // no such system colour
  }

  void unreadableValues() {
    UseHive("\"ActiveTitle\"=dword:00000080\n\"InactiveTitle\"=\"12 x 3\"\n");
    try {
      SystemColorText(QStringLiteral("ActiveTitle"));
      QFAIL("no error raised");
    } catch (const AppError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid data type for 'ActiveTitle'"));
    }
    // Drawing never fails: the palette stands in.
    QCOMPARE(ResolveColor(clActiveCaption), Highlight());
    QCOMPARE(ResolveColor(clInactiveCaption), ResolveColorWithoutStore(clInactiveCaption));
  }

 private:
  // Puts the caller's hive back before returning, so the order in which QCOMPARE's arguments are
  // evaluated does not matter. It sits outside the slots section because Qt Test runs private
  // slots as tests.
  QColor ResolveColorWithoutStore(TColor color) {
    const QByteArray saved = qgetenv("QUILLORY_REGISTRY");
    UseHive(QByteArray());
    const QColor c = ResolveColor(color);
    qputenv("QUILLORY_REGISTRY", saved);
    return c;
  }
};

}  // namespace quillory

QTEST_MAIN(quillory::TestSystemColors)
#include "tst_system_colors.moc"
