#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace quillory::testing {

// Builds the bytes of a dBase table by hand, so that a test can show one format case exactly
// (a foreign version byte, lower-case names, a wrong header length, a cut-off file).
struct DbfBytes {
  struct Column {
    std::string name;
    char type = 'C';
    int width = 10;
  };

  std::uint8_t version = 0x03;
  std::uint8_t language_driver = 0x03;
  std::vector<Column> columns;
  std::vector<std::pair<char, std::vector<std::string>>> records;  // flag, values
  int extra_header_bytes = 0;  // zero bytes after the 0x0D (Visual FoxPro leaves 263)
  bool terminator = true;      // the 0x0D after the descriptors
  bool end_marker = true;      // the 0x1A after the records
  long header_length = -1;     // stored header length; -1 for the true one
  long record_length = -1;     // stored record length; -1 for the true one
  long record_count = -1;      // stored count; -1 for the number of records
  char pad = ' ';              // what fills a value after its text

  // The eleven fields of the address record, in record order.
  static DbfBytes Entries() {
    DbfBytes t;
    t.columns = {{"NAME1", 'C', 50},   {"NAME2", 'C', 50},  {"STREET", 'C', 100},
                 {"AREA", 'C', 50},    {"TOWN", 'C', 50},   {"POSTCODE", 'C', 10},
                 {"PHONE", 'C', 15},   {"FAX", 'C', 15},    {"NOTES1", 'C', 100},
                 {"NOTES2", 'C', 100}, {"NOTES3", 'C', 100}};
    return t;
  }

  DbfBytes& Add(std::vector<std::string> values, char flag = ' ') {
    records.emplace_back(flag, std::move(values));
    return *this;
  }

  int TrueRecordLength() const {
    int n = 1;
    for (const Column& c : columns) n += c.width;
    return n;
  }
  int TrueHeaderLength() const {
    return 32 + 32 * static_cast<int>(columns.size()) + (terminator ? 1 : 0) + extra_header_bytes;
  }

  std::string Bytes() const {
    const int hlen = header_length >= 0 ? static_cast<int>(header_length) : TrueHeaderLength();
    const int rlen = record_length >= 0 ? static_cast<int>(record_length) : TrueRecordLength();
    const long count = record_count >= 0 ? record_count : static_cast<long>(records.size());
    std::string out(32, '\0');
    out[0] = static_cast<char>(version);
    out[1] = 126;
    out[2] = 12;
    out[3] = 20;
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    out[8] = static_cast<char>(hlen & 0xFF);
    out[9] = static_cast<char>((hlen >> 8) & 0xFF);
    out[10] = static_cast<char>(rlen & 0xFF);
    out[11] = static_cast<char>((rlen >> 8) & 0xFF);
    out[29] = static_cast<char>(language_driver);
    int offset = 1;
    for (const Column& c : columns) {
      std::string d(32, '\0');
      d.replace(0, c.name.size(), c.name);
      d[11] = c.type;
      for (int i = 0; i < 4; ++i) d[12 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
      d[16] = static_cast<char>(c.width);
      offset += c.width;
      out += d;
    }
    if (terminator) out += '\x0D';
    out += std::string(extra_header_bytes, '\0');
    // A longer stored header length leaves room before the records; a shorter one is a lie
    // about descriptors that are all there.
    if (static_cast<int>(out.size()) < hlen) out.resize(hlen, '\0');
    for (const auto& [flag, values] : records) {
      std::string r(1, flag);
      for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string v = i < values.size() ? values[i] : std::string();
        v.resize(columns[i].width, pad);
        r += v;
      }
      out += r;
    }
    if (end_marker) out += '\x1A';
    return out;
  }

  void WriteTo(const std::string& path) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Bytes();
  }
};

// Empty when the two files' bytes are equal, else where they first differ: a readable failure
// in place of two dumps of a whole table.
inline std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return {};
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  auto at = [i](const std::string& s) {
    return i < s.size() ? std::to_string(static_cast<unsigned char>(s[i])) : std::string("end");
  };
  return "byte " + std::to_string(i) + " is " + at(got) + ", expected " + at(want) + " (sizes " +
         std::to_string(got.size()) + " and " + std::to_string(want.size()) + ")";
}

}  // namespace quillory::testing
