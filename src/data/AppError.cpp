/*
 * Sorts errno values into the ErrorKind that callers decide by, and builds message text:
 * SystemFault joins what failed with the system's wording and its kind, Format fills templates,
 * and Escaped makes control bytes visible.
 */
#include "data/AppError.h"

#include <cerrno>
#include <cstring>

#include "data/CodePage.h"

namespace quillory {

ErrorKind KindOfSystemError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::kMissing;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::kNoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorKind::kDenied;
    case EAGAIN:
      return ErrorKind::kLocked;
    default:
      return ErrorKind::kOther;
  }
}

AppError SystemFault(const std::string& what, int error) {
  return AppError(what + ": " + std::strerror(error), KindOfSystemError(error));
}

std::string Format(const std::string& pattern, std::initializer_list<std::string> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A %s with no argument left vanishes, extra arguments are ignored, and inserted text is not
    // scanned again, so a %s inside a field name stays as it is.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      if (next != args.end()) out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string Escaped(std::string_view text) { return HexEscaped(text, "\\x", IsControlByte); }

}  // namespace quillory
