#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

#include "toolkit/Colors.h"

namespace quillory {

// The text of a system colour as the per-user registry holds it under "Control Panel\Colors"
// ("212 208 200"). When the store lacks the value, the desktop palette's colour is given in the
// same form, so that everything painted from it matches the rest of the window. Raises
// "Invalid data type for '%s'" for a value of another type.
QString SystemColorText(const QString& value_name);

// The desktop palette's colour for a system colour's value name, in the store's text form, read
// without looking at the store; empty for a name that is no system colour.
QString PaletteColorText(const QString& value_name);

// The current colour of a system colour constant (or the RGB value itself).
QColor ResolveColor(TColor color);

}  // namespace quillory
