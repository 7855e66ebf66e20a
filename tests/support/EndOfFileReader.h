#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillory::testing {

// Reads a table the way readers that ignore the header's count do: from the header length on,
// record after record until a 0x1A in a flag's place or the end of the file, keeping the
// records flagged ' ' (a deleted record, or one whose flag is any other byte, is skipped). It
// shares no code with the engine, so a fault in the engine cannot hide from it.
struct EndOfFileReader {
  // Each live record's bytes after its flag; empty when the file has no readable header.
  static std::vector<std::string> LiveRecords(const std::string& bytes) {
    std::vector<std::string> live;
    if (bytes.size() < 12) return live;
    const auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t header_length = u8(8) | (u8(9) << 8);
    const std::size_t record_length = u8(10) | (u8(11) << 8);
    if (record_length == 0) return live;
    for (std::size_t at = header_length; at < bytes.size() && u8(at) != 0x1A; at += record_length) {
      // A record cut off by the end of the file is read as far as it goes, short, as such
      // readers do: a test sees it as the half-written record it is.
      if (bytes[at] == ' ') live.push_back(bytes.substr(at + 1, record_length - 1));
    }
    return live;
  }

  static std::vector<std::string> LiveRecordsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return LiveRecords(s.str());
  }

  // The text of a field (offset after the flag, width) with its trailing blanks removed.
  static std::string Field(const std::string& record, std::size_t offset, std::size_t width) {
    std::string value = record.substr(offset, width);
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
  }
};

}  // namespace quillory::testing
