#pragma once

// The benchmarks' reading of their own process's memory.

#include <fstream>
#include <string>

namespace quillory::bench {

// Resident anonymous memory (kB): what the process holds of its own, leaving out the file pages
// that a mapping of the table brings in; -1 when it cannot be read.
inline long RssAnonKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "RssAnon:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 10, '\n');
  }
  return -1;
}

}  // namespace quillory::bench
