// Each script of a name gets the fallback font made for it, the CJK variant its text calls for.
#include <QtTest>

#include "toolkit/ScriptFonts.h"

using namespace quillory;

// Table-driven: each row gives a text and the fallback families expected for it, without the
// font's own family.
class TestScriptFonts : public QObject {
  Q_OBJECT

 private slots:
  void fallbacksFollowTheScriptsOfTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("families");
    const QString sc = QStringLiteral("Noto Sans CJK SC");
    QTest::newRow("ASCII needs none") << QStringLiteral("Smith 12") << QStringList{};
    QTest::newRow("Latin accents") << QStringLiteral("Łódź") << QStringList{"Noto Sans"};
    QTest::newRow("Greek and Cyrillic share one")
        << QStringLiteral("Αθήνα Москва") << QStringList{"Noto Sans"};
    QTest::newRow("Chinese") << QStringLiteral("王小明") << QStringList{sc};
    // The kana bring in the JP variant, listed ahead of SC. The Chinese row, which has no kana,
    // expects SC alone.
    QTest::newRow("Japanese: kanji with kana")
        << QStringLiteral("山田 たろう") << QStringList{"Noto Sans CJK JP", sc};
    QTest::newRow("Korean") << QStringLiteral("김민준") << QStringList{"Noto Sans CJK KR"};
    QTest::newRow("Hebrew then Arabic")
        << QStringLiteral("שלום سلام") << QStringList{"Noto Sans Hebrew", "Noto Sans Arabic"};
    QTest::newRow("Thai") << QStringLiteral("สมชาย") << QStringList{"Noto Sans Thai"};
  }
  void fallbacksFollowTheScriptsOfTheText() {
    QFETCH(QString, text);
    QFETCH(QStringList, families);
    // Lists compare in order, so Hebrew has to come before Arabic for a text that starts in
    // Hebrew.
    QCOMPARE(ScriptFallbackFamilies(text), families);
    const QFont font(QStringLiteral("Liberation Sans"), 10);
    // The font's own family must stay first with the fallbacks behind it. A text that needs none
    // must leave the families as they were.
    QCOMPARE(WithScriptFallbacks(font, text).families(),
             families.isEmpty() ? font.families() : QStringList{"Liberation Sans"} + families);
  }
};

QTEST_MAIN(TestScriptFonts)
#include "tst_script_fonts.moc"
