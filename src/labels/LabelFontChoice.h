#pragma once

#include <string>

namespace quillory {

// A label font written as text, "Family,points,bold,italic", the way the command line takes it
// and the settings keep it: the family, the size in points, then any of the words "bold" and
// "italic" (letter case ignored, in either order). "MS Sans Serif,10,bold" is the Print Label
// dialog's preview font. No Qt here: the sheet printer makes a QFont of it.
struct LabelFontChoice {
  std::string family = "MS Sans Serif";
  double points = 10;
  bool bold = true;
  bool italic = false;
  friend bool operator==(const LabelFontChoice&, const LabelFontChoice&) = default;
};

inline constexpr double kMinFontPoints = 1;
inline constexpr double kMaxFontPoints = 200;

// Parses the text; on a fault returns false and says why in *error (the choice is left alone).
bool ParseLabelFont(const std::string& text, LabelFontChoice* choice, std::string* error);
// The text that ParseLabelFont reads back to the same choice.
std::string FormatLabelFont(const LabelFontChoice& choice);

}  // namespace quillory
