#pragma once

#include <string>
#include <vector>

#include "data/CodePage.h"
#include "exchange/Exchange.h"

namespace quillory::testing {

// One vCard around a body of property lines.
inline std::string Card(const std::string& body, const std::string& version = "4.0") {
  return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + body + "\r\nEND:VCARD\r\n";
}

// The entries of a check as UTF-8 lines, fields joined with '|' and trailing empty ones left out.
inline std::vector<std::string> Entries(const ImportCheck& check) {
  std::vector<std::string> out;
  EntryValues values;
  for (std::size_t i = 0; i < check.entries.Size(); ++i) {
    check.entries.Get(i, values);
    std::string line;
    int last = kEntryFieldCount - 1;
    while (last > 0 && values[last].empty()) --last;
    for (int f = 0; f <= last; ++f) line += (f ? "|" : "") + Cp1252ToUtf8(values[f]);
    out.push_back(line);
  }
  return out;
}

}  // namespace quillory::testing
