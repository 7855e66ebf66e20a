/*
 * Chooses additional font families for the scripts found in a text, so that characters the base
 * font lacks can come from an installed font. ScriptFallbackFamilies sorts the text's code points
 * by script and lists the matching families, asking Installed about each; WithScriptFallbacks
 * appends that list to a font's own family.
 */
#include "toolkit/ScriptFonts.h"

#include <QChar>
#include <QFontDatabase>
#include <QHash>
#include <algorithm>

namespace quillory {
namespace {

// Several rows may name one family, as Latin, Greek and Cyrillic do; a script without a row adds
// no fallback.
struct ScriptFamily {
  QChar::Script script;
  const char* family;
};

// Scripts other than Han, kana and Hangul, which share the CJK fonts (see below).
constexpr ScriptFamily kFamilies[] = {
    {QChar::Script_Latin, "Noto Sans"},
    {QChar::Script_Greek, "Noto Sans"},
    {QChar::Script_Cyrillic, "Noto Sans"},
    {QChar::Script_Arabic, "Noto Sans Arabic"},
    {QChar::Script_Hebrew, "Noto Sans Hebrew"},
    {QChar::Script_Armenian, "Noto Sans Armenian"},
    {QChar::Script_Georgian, "Noto Sans Georgian"},
    {QChar::Script_Ethiopic, "Noto Sans Ethiopic"},
    {QChar::Script_Devanagari, "Noto Sans Devanagari"},
    {QChar::Script_Bengali, "Noto Sans Bengali"},
    {QChar::Script_Gurmukhi, "Noto Sans Gurmukhi"},
    {QChar::Script_Gujarati, "Noto Sans Gujarati"},
    {QChar::Script_Tamil, "Noto Sans Tamil"},
    {QChar::Script_Telugu, "Noto Sans Telugu"},
    {QChar::Script_Kannada, "Noto Sans Kannada"},
    {QChar::Script_Malayalam, "Noto Sans Malayalam"},
    {QChar::Script_Sinhala, "Noto Sans Sinhala"},
    {QChar::Script_Thai, "Noto Sans Thai"},
    {QChar::Script_Lao, "Noto Sans Lao"},
    {QChar::Script_Khmer, "Noto Sans Khmer"},
    {QChar::Script_Myanmar, "Noto Sans Myanmar"},
    {QChar::Script_Thaana, "Noto Sans Thaana"},
};

// Asks the font database once per family and keeps the answer, also a negative one, so a font
// installed while the program runs is not noticed. The cache is shared and has no lock, so calls
// must not overlap between threads.
bool Installed(const QString& family) {
  static QHash<QString, bool> known;
  auto it = known.find(family);
  if (it == known.end()) it = known.insert(family, QFontDatabase::hasFamily(family));
  return *it;
}

}  // namespace

// The order of the result matters, because Qt tries families in turn: table families come as their
// scripts first appear, the CJK ones after them.
QStringList ScriptFallbackFamilies(const QString& text) {
  QStringList families;
  // Empty text passes this test too and gets no fallbacks.
  if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
    return families;
  }
  bool han = false, kana = false, hangul = false;
  auto add = [&families](const QString& family) {
    if (!families.contains(family) && Installed(family)) families << family;
  };
  // UCS-4 joins surrogate pairs, so a character beyond U+FFFF is looked up by its real script.
  for (const char32_t cp : text.toUcs4()) {
    if (cp < 0x80) continue;
    const QChar::Script script = QChar::script(cp);
    // The CJK cases only set flags, because the font for Han depends on the whole text, not on the
    // characters read so far.
    switch (script) {
      case QChar::Script_Han:
        han = true;
        continue;
      case QChar::Script_Hiragana:
      case QChar::Script_Katakana:
        kana = true;
        continue;
      case QChar::Script_Hangul:
        hangul = true;
        continue;
      default:
        break;
    }
    for (const ScriptFamily& f : kFamilies) {
      if (f.script == script) add(QLatin1String(f.family));
    }
  }
  // Han characters are drawn in the shapes of the language the rest of the text shows: with
  // kana Japanese, with Hangul Korean, else (a Chinese name) Simplified Chinese.
  if (kana) add(QStringLiteral("Noto Sans CJK JP"));
  if (hangul) add(QStringLiteral("Noto Sans CJK KR"));
  // Text with both Han and kana, such as "東京の", gets JP before SC, so the Japanese shapes win when
  // both are installed.
  if (han) add(QStringLiteral("Noto Sans CJK SC"));
  return families;
}

QFont WithScriptFallbacks(const QFont& font, const QString& text) {
  const QStringList fallbacks = ScriptFallbackFamilies(text);
  if (fallbacks.isEmpty()) return font;
  QFont out = font;
  // The font's own family stays first, so the fallbacks serve only characters it lacks.
  out.setFamilies(QStringList{font.family()} + fallbacks);
  return out;
}

}  // namespace quillory
