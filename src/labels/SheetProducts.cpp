#include "labels/SheetProducts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quillory {

namespace {

constexpr double In(double inches) { return inches * 25.4; }

SheetGeometry A4(double width, double height, int across, int down, double top, double left,
                 double pitch_x, double pitch_y, double radius = 0) {
  SheetGeometry g;
  g.paper = SheetPaper::kA4;
  g.label_width = width;
  g.label_height = height;
  g.across = across;
  g.down = down;
  g.top = top;
  g.left = left;
  g.pitch_x = pitch_x;
  g.pitch_y = pitch_y;
  g.corner_radius = radius;
  return g;
}

// US sheets are published in inches; they are kept in millimetres like every other.
SheetGeometry Letter(double width, double height, int across, int down, double top, double left,
                     double pitch_x, double pitch_y, double radius = 0) {
  SheetGeometry g = A4(In(width), In(height), across, down, In(top), In(left), In(pitch_x),
                       In(pitch_y), In(radius));
  g.paper = SheetPaper::kLetter;
  return g;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Blanks and a multiplication sign written as x or * are left out, so "99.1 x 38.1",
// "99.1x38.1" and "99,1 x 38,1" compare alike.
std::string Compact(const std::string& text) {
  std::string out;
  for (char c : Lower(text)) {
    if (c == ' ' || c == '\t') continue;
    if (c == '*') c = 'x';
    if (c == ',') c = '.';
    out += c;
  }
  return out;
}

std::vector<SheetProduct> MakeProducts() {
  // Figures from the makers' published product sheets (the label size, labels across and down,
  // the top and side margin of the first label and the pitches printed on each box and template
  // page). Where a maker gives a side margin and a gap, pitch = width + gap. Laser (L) and inkjet
  // (J) sheets of one size share one layout.
  //
  // Avery A4, 63.5 x 33.9/38.1/46.6 mm, 3 across: side margin 7.21 mm, horizontal pitch 66.04 mm
  // (2.6 inch), the rows touching (vertical pitch = height).
  const SheetGeometry l7159 = A4(63.5, 33.9, 3, 8, 12.9, 7.21, 66.04, 33.9);
  const SheetGeometry l7160 = A4(63.5, 38.1, 3, 7, 15.15, 7.21, 66.04, 38.1);
  const SheetGeometry l7161 = A4(63.5, 46.6, 3, 6, 8.7, 7.21, 66.04, 46.6);
  // Avery A4, 99.1 mm wide, 2 across: side margin 4.65 mm, gap 2.5 mm (pitch 101.6 mm).
  const SheetGeometry l7162 = A4(99.1, 33.9, 2, 8, 12.9, 4.65, 101.6, 33.9);
  const SheetGeometry l7163 = A4(99.1, 38.1, 2, 7, 15.15, 4.65, 101.6, 38.1);
  const SheetGeometry l7165 = A4(99.1, 67.7, 2, 4, 13.1, 4.65, 101.6, 67.7);
  const SheetGeometry l7173 = A4(99.1, 57, 2, 5, 6, 4.65, 101.6, 57);
  // Avery L7651, 38.1 x 21.2 mm, 5 across, 13 down: top margin 10.7 mm, side margin 4.67 mm,
  // horizontal pitch 40.64 mm (1.6 inch).
  const SheetGeometry l7651 = A4(38.1, 21.2, 5, 13, 10.7, 4.67, 40.64, 21.2);
  // Avery Zweckform A4 address labels that reach the sheet's side edges (no side margin), the
  // rows centred on the sheet: top margin = (297 - rows x height) / 2 as the sheets give it.
  const SheetGeometry z3422 = A4(70, 35, 3, 8, 8.5, 0, 70, 35);
  const SheetGeometry z3474 = A4(70, 37, 3, 8, 0.5, 0, 70, 37);
  const SheetGeometry z3475 = A4(70, 36, 3, 8, 4.5, 0, 70, 36);
  const SheetGeometry z3652 = A4(70, 42.3, 3, 7, 0.45, 0, 70, 42.3);
  const SheetGeometry z3424 = A4(105, 48, 2, 6, 4.5, 0, 105, 48);
  const SheetGeometry z3425 = A4(105, 57, 2, 5, 6, 0, 105, 57);
  // Avery US Letter address labels (inches): 5160 1 x 2 5/8 in, 3 across, 10 down, top margin
  // 1/2 in, side margin 3/16 in, horizontal pitch 2 3/4 in, corners rounded 1/16 in.
  const SheetGeometry u5160 = Letter(2.625, 1, 3, 10, 0.5, 0.1875, 2.75, 1, 0.0625);
  // 5161 1 x 4 in, 5162 1 1/3 x 4 in, 5163 2 x 4 in: 2 across, side margin 5/32 in, horizontal
  // pitch 4 3/16 in; the rows touch, centred on the sheet (5162: top margin 5/6 in).
  const SheetGeometry u5161 = Letter(4, 1, 2, 10, 0.5, 0.15625, 4.1875, 1, 0.0625);
  const SheetGeometry u5162 = Letter(4, 4.0 / 3, 2, 7, 5.0 / 6, 0.15625, 4.1875, 4.0 / 3, 0.0625);
  const SheetGeometry u5163 = Letter(4, 2, 2, 5, 0.5, 0.15625, 4.1875, 2, 0.0625);
  // 5167 1/2 x 1 3/4 in, 4 across, 20 down: top margin 1/2 in, side margin 0.3 in, horizontal
  // pitch 2.05 in.
  const SheetGeometry u5167 = Letter(1.75, 0.5, 4, 20, 0.5, 0.3, 2.05, 0.5, 0.0625);

  const char* avery = "Avery";
  const char* zweckform = "Avery Zweckform";
  const char* address = "Address labels";
  return {
      {"L7159", avery, address, l7159},
      {"J8159", avery, address, l7159},
      {"L7160", avery, address, l7160},
      {"J8160", avery, address, l7160},
      {"L7161", avery, address, l7161},
      {"J8161", avery, address, l7161},
      {"L7162", avery, address, l7162},
      {"J8162", avery, address, l7162},
      {"L7163", avery, address, l7163},
      {"J8163", avery, address, l7163},
      {"L7165", avery, "Parcel labels", l7165},
      {"J8165", avery, "Parcel labels", l7165},
      {"L7173", avery, "Shipping labels", l7173},
      {"J8173", avery, "Shipping labels", l7173},
      {"L7651", avery, "Mini labels", l7651},
      {"J8651", avery, "Mini labels", l7651},
      {"3422", zweckform, address, z3422},
      {"3424", zweckform, address, z3424},
      {"3425", zweckform, address, z3425},
      {"3474", zweckform, address, z3474},
      {"3475", zweckform, address, z3475},
      {"3490", zweckform, address, z3475},
      {"3652", zweckform, address, z3652},
      {"5160", avery, address, u5160},
      {"5260", avery, address, u5160},
      {"5960", avery, address, u5160},
      {"8160", avery, address, u5160},
      {"8460", avery, address, u5160},
      {"5161", avery, address, u5161},
      {"8161", avery, address, u5161},
      {"5162", avery, address, u5162},
      {"8162", avery, address, u5162},
      {"5163", avery, "Shipping labels", u5163},
      {"8163", avery, "Shipping labels", u5163},
      {"5167", avery, "Return address labels", u5167},
      {"8167", avery, "Return address labels", u5167},
  };
}

}  // namespace

const std::vector<SheetProduct>& SheetProducts() {
  static const std::vector<SheetProduct> products = MakeProducts();
  return products;
}

const SheetProduct* FindSheetProduct(const std::string& code) {
  const std::string wanted = Lower(code);
  for (const SheetProduct& p : SheetProducts()) {
    if (Lower(p.code) == wanted) return &p;
  }
  return nullptr;
}

std::string LabelSizeText(const SheetGeometry& g) {
  char text[64];
  if (g.paper == SheetPaper::kLetter) {
    std::snprintf(text, sizeof text, "%s x %s in", MmFigure(g.label_width / 25.4).c_str(),
                  MmFigure(g.label_height / 25.4).c_str());
  } else {
    std::snprintf(text, sizeof text, "%s x %s mm", MmFigure(g.label_width).c_str(),
                  MmFigure(g.label_height).c_str());
  }
  return text;
}

bool SheetProductMatches(const SheetProduct& p, const std::string& search) {
  const std::string wanted = Compact(search);
  if (wanted.empty()) return true;
  const SheetGeometry& g = p.geometry;
  const std::string mm = MmFigure(g.label_width) + "x" + MmFigure(g.label_height);
  for (const std::string& field : {Compact(p.code), Compact(p.maker), Compact(p.kind),
                                   Compact(PaperName(g.paper)), mm, Compact(LabelSizeText(g))}) {
    if (field.find(wanted) != std::string::npos) return true;
  }
  return false;
}

std::string SheetProductLine(const SheetProduct& p) {
  const SheetGeometry& g = p.geometry;
  return std::string(p.code) + "  " + LabelSizeText(g) + "  " + std::to_string(g.across) + " x " +
         std::to_string(g.down) + "  " + PaperName(g.paper) + "  " + p.maker + "  " + p.kind;
}

}  // namespace quillory
