#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillory {

// What kind of fault an AppError reports, for the code that decides by it (Undo Delete tries a
// locked record again later, ...). The message is for the user alone: no decision reads it.
enum class ErrorKind {
  kOther,    // any fault no caller tells apart
  kLocked,   // another user or program holds the lock
  kDamaged,  // a table file whose bytes do not make a table
  kMissing,  // the file or folder is not there
  kNoSpace,  // the disk or the user's quota is full
  kDenied,   // the file system refuses: no permission, read-only
};

// The one exception type of the program. It carries the message the user sees, exactly as the
// message box shows it, and its kind. Raised by the data layer and the toolkit; handlers never
// catch it: the toolkit's guarded() wrapper hands it to the application's default error handler.
class AppError : public std::runtime_error {
 public:
  explicit AppError(const std::string& message, ErrorKind kind = ErrorKind::kOther)
      : std::runtime_error(message), kind_(kind) {}

  ErrorKind Kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// The kind of a failed system call's errno (ENOENT missing, ENOSPC no space, EACCES denied, ...).
ErrorKind KindOfSystemError(int error);

// "<what>: <the system's text for error>", of the kind that error is.
AppError SystemFault(const std::string& what, int error);

// Fills the %s placeholders of a message template in order ("%s: Field '%s' not found").
std::string Format(const std::string& pattern, std::initializer_list<std::string> args);

// Outside text (a name from a file) for a message: control bytes as \xNN, so that a NUL does
// not cut the message short and no byte rewrites the terminal or the box's lines.
std::string Escaped(std::string_view text);

}  // namespace quillory
