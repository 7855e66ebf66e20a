/* The whole-process anchor: a C program that maps a table file, walks its records once and
 * counts the live ones and those whose NAME1 starts with a letter, exactly as MinimalScan.h does
 * inside a process. Written in C so that its start loads nothing but the C library: the cost of
 * a process start that no program can avoid, against which quillory-table's is judged.
 * Usage: minimal_scan FILE [LETTER]. Prints "LIVE LETTER_COUNT". */

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: minimal_scan FILE [LETTER]\n");
    return 1;
  }
  const char letter = argc > 2 ? argv[2][0] : 'M';
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 32) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const size_t size = (size_t)st.st_size;
  void* map = mmap(NULL, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) {
    fprintf(stderr, "cannot map %s\n", argv[1]);
    return 1;
  }
  const unsigned char* bytes = map;
  uint32_t count;
  memcpy(&count, bytes + 4, 4);
  const uint32_t header = bytes[8] | bytes[9] << 8, record = bytes[10] | bytes[11] << 8;
  /* NAME1's place in the record: the sum of the widths of the fields before it. */
  uint32_t name1 = 1;
  for (size_t d = 32; d + 32 <= header && d + 32 <= size && bytes[d] != 0x0D; d += 32) {
    if (strncasecmp((const char*)bytes + d, "NAME1", 6) == 0) break;
    name1 += bytes[d + 16];
  }
  const uint64_t fits = size > header && record ? (size - header) / record : 0;
  if (count > fits) count = (uint32_t)fits;
  const unsigned char upper = (unsigned char)(letter & ~0x20);
  const unsigned char lower = (unsigned char)(letter | 0x20);
  uint64_t live = 0, under = 0;
  const unsigned char* r = bytes + header;
  for (uint32_t n = 0; n < count; ++n, r += record) {
    if (r[0] == '*') continue;
    ++live;
    under += (r[name1] == upper) | (r[name1] == lower);
  }
  munmap(map, size);
  printf("%llu %llu\n", (unsigned long long)live, (unsigned long long)under);
  return 0;
}
