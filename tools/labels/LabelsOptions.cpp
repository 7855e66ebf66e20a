/*
 * Reads the arguments in a single pass, storing each option as it comes, and then checks the
 * combinations that can be judged only when all are known. The first fault raises UsageFault, so a
 * caller gets complete options or none. When a single-valued option is repeated, the last one
 * counts. The geometry options are merely recorded here, because the base sheet is not yet known;
 * the caller finds it and passes it to ApplyGeometryOptions.
 */
#include "LabelsOptions.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace quillory::tool {

namespace {

// The whole text must be used up: "12mm" stops before the end and is refused, as are "", " 12",
// "+12" and a value too large for int. "-5" passes, since ranges are checked elsewhere.
int Number(const std::string& text, const std::string& option) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end) {
    throw UsageFault{option + " must be a whole number, not '" + text + "'"};
  }
  return value;
}

double Mm(const std::string& text, const std::string& option) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan" as numbers, hence the test for a finite value. It takes
  // a point as the decimal sign in every locale.
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value)) {
    throw UsageFault{option + " must be a number of millimetres, not '" + text + "'"};
  }
  return value;
}

std::pair<double, double> MmPair(const std::string& text, const std::string& option,
                                 const char* form) {
  double a = 0, b = 0;
  if (!ParseMmPair(text, &a, &b)) {
    throw UsageFault{option + " must be " + form + " in millimetres, not '" + text + "'"};
  }
  return {a, b};
}

}  // namespace

LabelsOptions ParseLabelsOptions(const std::vector<std::string>& args) {
  LabelsOptions o;
  bool all = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i on, so the loop doesn't read the value as an argument of its own. The value is taken
    // even if it begins with a dash, which lets "--height -5" reach Number. arg is bound to its
    // element and not to i, so messages still name the option afterwards.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageFault{arg + " needs a value"};
      return args[++i];
    };
    LabelSettings& g = o.old;
    if (arg == "--letter") {
      const std::string& l = value();
      // isalpha depends on the locale and may accept accented bytes, so those above 127 are
      // refused separately.
      if (l.size() != 1 || !std::isalpha(static_cast<unsigned char>(l[0])) ||
          static_cast<unsigned char>(l[0]) > 127) {
        throw UsageFault{"--letter must be one letter from A to Z, not '" + l + "'"};
      }
      o.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(l[0])));
    } else if (arg == "--all") {
      all = true;
    } else if (arg == "--first") {
      const std::string& v = value();
      const size_t comma = v.find(',');
      if (comma == std::string::npos)
        throw UsageFault{"--first must be COLUMN,ROW, not '" + v + "'"};
      // Split at the first comma: "3,2" is column 3, row 2. In "3,2,1" the row text is "2,1",
      // which Number refuses, as it does the empty row of "3,".
      o.sheet.first_column = Number(v.substr(0, comma), "the column of --first");
      o.sheet.first_row = Number(v.substr(comma + 1), "the row of --first");
    } else if (arg == "--copies") {
      o.sheet.copies = Number(value(), arg);
    } else if (arg == "--outline") {
      o.sheet.outlines = true;
    } else if (arg == "--sheet") {
      o.sheet_name = value();
      // An empty name stands for the default product, so an empty value is refused rather than
      // silently taken as that.
      if (o.sheet_name.empty()) throw UsageFault{"--sheet needs a product code"};
    } else if (arg == "--list-sheets") {
      o.list_sheets = true;
    } else if (arg == "--test-sheet") {
      o.test_sheet = true;
    } else if (arg == "--paper") {
      const std::string& p = value();
      if (p == "A4" || p == "a4") {
        o.paper = SheetPaper::kA4;
      } else if (p == "Letter" || p == "letter") {
        o.paper = SheetPaper::kLetter;
      } else {
        throw UsageFault{"--paper must be A4 or Letter, not '" + p + "'"};
      }
    } else if (arg == "--margins") {
      o.margins = MmPair(value(), arg, "TOP,LEFT");
    } else if (arg == "--size") {
      o.size = MmPair(value(), arg, "WIDTH,HEIGHT");
    } else if (arg == "--pitch") {
      o.pitch = MmPair(value(), arg, "X,Y");
    } else if (arg == "--offset") {
      o.offset = MmPair(value(), arg, "X,Y");
    } else if (arg == "--inset") {
      o.sheet.inset = Mm(value(), arg);
    } else if (arg == "--valign") {
      const std::string& v = value();
      if (v == "top") {
        o.sheet.placement = TextPlacement::kTop;
      } else if (v == "centre" || v == "center") {
        o.sheet.placement = TextPlacement::kCentred;
      } else {
        throw UsageFault{"--valign must be top or centre, not '" + v + "'"};
      }
    } else if (arg == "--across") {
      o.across = Number(value(), arg);
      // Kept in both places, as the count serves either kind of sheet: the old settings take it
      // from here, a named sheet from o.across. Unlike the four options below, it doesn't set
      // old_settings and so can go with --sheet.
      g.across = *o.across;
    } else if (arg == "--down") {
      o.down = Number(value(), arg);
      g.down = *o.down;
    } else if (arg == "--height") {
      g.height = Number(value(), arg);
      o.old_settings = true;
    } else if (arg == "--width") {
      g.width = Number(value(), arg);
      o.old_settings = true;
    } else if (arg == "--vspace") {
      g.vertical_spacing = Number(value(), arg);
      o.old_settings = true;
    } else if (arg == "--hspace") {
      g.horizontal_spacing = Number(value(), arg);
      o.old_settings = true;
    } else if (arg == "--font") {
      std::string error;
      if (!ParseLabelFont(value(), &o.font, &error)) throw UsageFault{error};
      o.font_given = true;
    } else if (arg == "--dpi") {
      o.dpi = Number(value(), arg);
      // This range also keeps out 0, which means that no resolution was given.
      if (o.dpi < 72 || o.dpi > 2400) throw UsageFault{"--dpi must lie between 72 and 2400"};
    } else if (arg == "--pdf") {
      o.pdf_file = value();
      if (o.pdf_file.empty()) throw UsageFault{"--pdf needs a file name"};
    } else if (arg == "--printer") {
      o.printer = value();
      if (o.printer.empty()) throw UsageFault{"--printer needs a queue name"};
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is not an option and counts as a positional argument.
      throw UsageFault{"unknown option '" + arg + "' for labels"};
    } else {
      positional.push_back(arg);
    }
  }
  // Returns before the checks for a folder and an output, neither of which a listing needs.
  if (o.list_sheets) {
    if (args.size() != 1) throw UsageFault{"--list-sheets takes nothing else"};
    return o;
  }
  // A test sheet prints no entries: its folder may be left out.
  if (o.test_sheet ? positional.size() > 1 : positional.size() != 1)
    throw UsageFault{std::string("usage: quillory-table ") + kLabelsUsage};
  if (!positional.empty()) o.folder = positional[0];
  if (all && o.letter) throw UsageFault{"give either --letter or --all, not both"};
  if (o.old_settings && !o.sheet_name.empty()) {
    throw UsageFault{"give either --sheet or the old --height/--width/--vspace/--hspace, not both"};
  }
  // Equal when both are empty or both are given, so one test covers the two faults. It relies on
  // the loop having refused empty values.
  if (o.pdf_file.empty() == o.printer.empty()) {
    throw UsageFault{"give exactly one of --pdf FILE and --printer QUEUE"};
  }
  return o;
}

// Works on its own copy of the base and changes only what was asked for: --size alone keeps the
// base's pitch, for example.
SheetGeometry ApplyGeometryOptions(const LabelsOptions& o, SheetGeometry g) {
  if (o.paper) g.paper = *o.paper;
  if (o.margins) {
    // Margins come with the vertical measure first (TOP,LEFT), while size and pitch have the
    // horizontal one first. Swapping them would still compile.
    g.top = o.margins->first;
    g.left = o.margins->second;
    // The base may be made from the old settings, which start at the printable area's corner;
    // margins given outright replace that start.
    g.from_printable_area = false;
  }
  if (o.size) {
    g.label_width = o.size->first;
    g.label_height = o.size->second;
  }
  if (o.pitch) {
    g.pitch_x = o.pitch->first;
    g.pitch_y = o.pitch->second;
  }
  if (o.across) g.across = *o.across;
  if (o.down) g.down = *o.down;
  return g;
}

}  // namespace quillory::tool
