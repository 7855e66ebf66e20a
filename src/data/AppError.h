#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillory {

// The one exception type of the program. It carries the message the user sees, exactly as the
// message box shows it. Raised by the data layer and the toolkit; handlers never catch it: the
// toolkit's guarded() wrapper hands it to the application's default error handler.
class AppError : public std::runtime_error {
 public:
  explicit AppError(const std::string& message) : std::runtime_error(message) {}
};

// Fills the %s placeholders of a message template in order ("%s: Field '%s' not found").
std::string Format(const std::string& pattern, std::initializer_list<std::string> args);

// Outside text (a name from a file) for a message: control bytes as \xNN, so that a NUL does
// not cut the message short and no byte rewrites the terminal or the box's lines.
std::string Escaped(std::string_view text);

}  // namespace quillory
