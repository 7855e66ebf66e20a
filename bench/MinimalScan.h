#pragma once

// The physical limit that the engine's figures are measured against: map the table file, walk
// its records once, count the live ones and those whose NAME1 starts with a letter. No checks
// beyond what keeps the walk inside the file, no text conversion, no result list.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quillory::bench {

struct ScanCounts {
  std::uint64_t live = 0;
  std::uint64_t letter = 0;
};

inline ScanCounts MinimalScan(const std::string& path, char letter) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  struct stat st {};
  ::fstat(fd, &st);
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) throw std::runtime_error("cannot map " + path);
  const auto* bytes = static_cast<const unsigned char*>(map);
  auto u16 = [&](std::size_t at) { return std::uint32_t(bytes[at] | bytes[at + 1] << 8); };
  std::uint32_t count = 0;
  std::memcpy(&count, bytes + 4, 4);
  const std::uint32_t header = u16(8), record = u16(10);
  // NAME1's place in the record: the sum of the widths of the fields before it.
  std::uint32_t name1 = 1;
  for (std::size_t d = 32; d + 32 <= header && bytes[d] != 0x0D; d += 32) {
    if (strncasecmp(reinterpret_cast<const char*>(bytes + d), "NAME1", 6) == 0) break;
    name1 += bytes[d + 16];
  }
  const std::uint64_t fits = size > header ? (size - header) / record : 0;
  if (count > fits) count = static_cast<std::uint32_t>(fits);
  const unsigned char upper = static_cast<unsigned char>(letter & ~0x20);
  const unsigned char lower = static_cast<unsigned char>(letter | 0x20);
  ScanCounts counts;
  const unsigned char* r = bytes + header;
  for (std::uint32_t n = 0; n < count; ++n, r += record) {
    if (r[0] == '*') continue;
    ++counts.live;
    counts.letter += (r[name1] == upper) | (r[name1] == lower);
  }
  ::munmap(map, size);
  return counts;
}

}  // namespace quillory::bench
