#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/EntryRecord.h"

namespace quillory::tool {

// Makes fictional entries for demonstrations and benchmarks: invented surnames built from
// syllables, Christian names, streets, towns, postcodes and telephone numbers from the range
// kept free for fiction. The same seed gives the same entries on every machine (the generator
// uses its own random numbers, not the standard library's distributions, which differ).
//
// Initials follow a fixed, uneven spread so that a large table has letters of every size: about
// one entry in ten under M and S, one in a hundred thousand under X, a few firms whose name
// begins with a digit and so belong to no letter.
class EntryGenerator {
 public:
  explicit EntryGenerator(std::uint64_t seed);

  // Fills the eleven fields, in record order, with Windows-1252 bytes.
  void Next(std::array<std::string, kEntryFieldCount>& entry);

 private:
  std::uint64_t NextRandom();
  std::uint64_t Below(std::uint64_t bound) { return NextRandom() % bound; }
  std::string Surname(char initial);

  std::uint64_t state_;
};

// The record numbers (0-based, ascending) to mark deleted in a generated table of count entries:
// each with the given chance in percent, fixed by the seed and independent of the entries.
std::vector<std::uint32_t> ChooseDeleted(std::uint64_t seed, std::uint32_t count, double percent);

}  // namespace quillory::tool
