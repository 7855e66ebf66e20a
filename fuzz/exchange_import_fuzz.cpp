// Checks arbitrary text as a vCard file and as a CSV file, with and without shortening. Only a
// clean result may come out: no crash, no exception, faults counted, and every entry it would
// append fits the table (each value within its field's width, none of the bytes Windows-1252
// leaves undefined).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/EntryRecord.h"
#include "exchange/Exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillory;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (ExchangeFormat format : {ExchangeFormat::kVCard, ExchangeFormat::kCsv}) {
    for (bool truncate : {false, true}) {
      ImportOptions options;
      options.truncate = truncate;
      const ImportCheck check = CheckImport(text, "f", format, "windows-1252", options);
      if (check.faults.size() > check.fault_count ||
          check.faults.size() > ImportCheck::kReportedFaults || check.too_long > check.fault_count)
        abort();
      if (!check.Ok() && check.entries.Size() != 0) abort();
      EntryValues entry;
      for (std::size_t i = 0; i < check.entries.Size(); ++i) {
        check.entries.Get(i, entry);
        for (int f = 0; f < kEntryFieldCount; ++f) {
          if (entry[f].size() > static_cast<std::size_t>(kEntryFields[f].width)) abort();
          for (unsigned char c : entry[f]) {
            if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) abort();
          }
        }
      }
    }
  }
  return 0;
}
