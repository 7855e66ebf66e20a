#pragma once

#include <string>
#include <vector>

#include "labels/SheetLayout.h"

namespace quillory {

// The label sheets users buy, by the maker's product code, each with the geometry its maker
// publishes for it. No Qt here: the Print Labels window lists them, the command line takes their
// codes (--sheet CODE, --list-sheets).
struct SheetProduct {
  const char* code;   // "L7163"
  const char* maker;  // "Avery"
  const char* kind;   // "Address labels"
  SheetGeometry geometry;
};

// Every product, in the order the lists show them: A4 first, then US Letter, each by code.
const std::vector<SheetProduct>& SheetProducts();

// The product of the code, letter case ignored; nullptr when there is none.
const SheetProduct* FindSheetProduct(const std::string& code);

// True when the product matches what a user typed into the search: a part of its code or maker
// ("7163", "avery"), its paper ("letter"), or its label size in millimetres ("99.1",
// "99.1 x 38.1", "99.1x38.1").
bool SheetProductMatches(const SheetProduct& product, const std::string& search);

// One line about the product for lists: "L7163  99.1 x 38.1 mm  2 x 7  A4  Avery  Address labels".
std::string SheetProductLine(const SheetProduct& product);

// The size of a label as a user reads it: "99.1 x 38.1 mm" on A4, "2.63 x 1 in" on Letter.
std::string LabelSizeText(const SheetGeometry& geometry);

}  // namespace quillory
