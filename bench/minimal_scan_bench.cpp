// A whole process that does nothing but the minimal scan of a table file, so that the start-up
// of a process and the cold first query of quillory-table can be compared with the same work
// done as cheaply as it can be. Usage: minimal_scan_bench FILE [LETTER]
// Prints "LIVE LETTER_COUNT".

#include <cstdio>

#include "MinimalScan.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: minimal_scan_bench FILE [LETTER]\n");
    return 1;
  }
  const char letter = argc > 2 ? argv[2][0] : 'M';
  const quillory::bench::ScanCounts counts = quillory::bench::MinimalScan(argv[1], letter);
  std::printf("%llu %llu\n", static_cast<unsigned long long>(counts.live),
              static_cast<unsigned long long>(counts.letter));
  return 0;
}
