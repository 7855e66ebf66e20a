#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace quillory {

// Fonts for the scripts of a text. A label's font (MS Sans Serif, or the one the user chose)
// has Latin letters and often Greek and Cyrillic, rarely more; a name in another script would
// then come from whatever font the system finds first, or print as boxes. These give each
// script a font made for it: Noto Sans for Latin, Greek and Cyrillic, Noto Sans CJK in the
// variant the text's script calls for (SC for Chinese, JP where kana appear, KR for Hangul),
// the Noto family of each other script (Arabic, Hebrew, Devanagari, Thai, Georgian, ...), as
// far as they are installed (the package depends on fonts-noto-core and fonts-noto-cjk).

// The fallback families for the scripts of text, in the order the text needs them; empty for
// text of ASCII only.
QStringList ScriptFallbackFamilies(const QString& text);
// The font with those families after its own, so that a glyph it lacks comes from them.
QFont WithScriptFallbacks(const QFont& font, const QString& text);

}  // namespace quillory
