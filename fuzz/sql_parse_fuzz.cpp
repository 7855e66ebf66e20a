// Parses arbitrary text as a statement of the local SQL dialect and matches LIKE patterns made
// of it. Only a clean AppError may come out, and a parsed table name is never a path.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/LocalSql.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillory;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const SelectStatement s = ParseSelect(text);
    if (s.table.empty() || s.table.find('/') != std::string::npos ||
        s.table.find("..") != std::string::npos)
      abort();
  } catch (const AppError&) {
  }
  // The first half as a value, the second as a pattern.
  const std::string value = text.substr(0, size / 2);
  const std::string pattern = text.substr(size / 2);
  auto fold = [](unsigned char c) { return FoldByte(c, true); };
  LikeMatches(value, pattern, fold);
  // With an escape character too (any byte: the matcher must not read past a pattern that
  // ends in it, though the parser refuses one); a pattern whose first byte is fixed matches
  // only values that begin with it.
  if (size > 0) {
    const char escape = text[0];
    const bool match = LikeMatches(value, pattern, fold, escape);
    const std::optional<LikeFirst> first = LikeFixedFirst(pattern, escape);
    if (match && first && (value.empty() || fold(static_cast<unsigned char>(value[0])) !=
                                                 fold(first->byte)))
      abort();
  }
  bool ok = false;
  const std::string cp = Utf8ToCp1252(text, &ok);
  if (ok && Utf8ToCp1252(Cp1252ToUtf8(cp), &ok) != cp) abort();
  return 0;
}
