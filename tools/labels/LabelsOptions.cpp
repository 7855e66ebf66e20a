#include "LabelsOptions.h"

#include <cctype>
#include <charconv>

namespace quillory::tool {

namespace {

int Number(const std::string& text, const std::string& option) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end) {
    throw UsageFault{option + " must be a whole number, not '" + text + "'"};
  }
  return value;
}

}  // namespace

LabelsOptions ParseLabelsOptions(const std::vector<std::string>& args) {
  LabelsOptions o;
  bool all = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageFault{arg + " needs a value"};
      return args[++i];
    };
    LabelSettings& g = o.sheet.geometry;
    if (arg == "--letter") {
      const std::string& l = value();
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
      o.sheet.first_column = Number(v.substr(0, comma), "the column of --first");
      o.sheet.first_row = Number(v.substr(comma + 1), "the row of --first");
    } else if (arg == "--copies") {
      o.sheet.copies = Number(value(), arg);
    } else if (arg == "--outline") {
      o.sheet.outlines = true;
    } else if (arg == "--height") {
      g.height = Number(value(), arg);
    } else if (arg == "--width") {
      g.width = Number(value(), arg);
    } else if (arg == "--across") {
      g.across = Number(value(), arg);
    } else if (arg == "--down") {
      g.down = Number(value(), arg);
    } else if (arg == "--vspace") {
      g.vertical_spacing = Number(value(), arg);
    } else if (arg == "--hspace") {
      g.horizontal_spacing = Number(value(), arg);
    } else if (arg == "--font") {
      std::string error;
      if (!ParseLabelFont(value(), &o.font, &error)) throw UsageFault{error};
    } else if (arg == "--dpi") {
      o.dpi = Number(value(), arg);
      if (o.dpi < 72 || o.dpi > 2400) throw UsageFault{"--dpi must lie between 72 and 2400"};
    } else if (arg == "--pdf") {
      o.pdf_file = value();
      if (o.pdf_file.empty()) throw UsageFault{"--pdf needs a file name"};
    } else if (arg == "--printer") {
      o.printer = value();
      if (o.printer.empty()) throw UsageFault{"--printer needs a queue name"};
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageFault{"unknown option '" + arg + "' for labels"};
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1)
    throw UsageFault{std::string("usage: quillory-table ") + kLabelsUsage};
  o.folder = positional[0];
  if (all && o.letter) throw UsageFault{"give either --letter or --all, not both"};
  if (o.pdf_file.empty() == o.printer.empty()) {
    throw UsageFault{"give exactly one of --pdf FILE and --printer QUEUE"};
  }
  return o;
}

}  // namespace quillory::tool
