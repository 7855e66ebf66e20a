#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace quillory {

// Hands an exception that a handler let through to the application's default error handler
// (a message box titled with the application's title). Defined in Application.cpp.
void ReportHandlerException(std::exception_ptr error);

// Wraps a handler so that no exception crosses Qt's frames: Qt Widgets is built without
// exception support, so an exception unwinding through it would skip its cleanups. Every
// connection from a signal, shortcut or button to a handler goes through this.
template <typename F>
auto guarded(F f) {
  return [f = std::move(f)](auto&&... args) mutable {
    try {
      // A handler may ignore the signal's arguments (triggered(bool), clicked(bool), ...).
      if constexpr (std::is_invocable_v<F&, decltype(args)...>) {
        f(std::forward<decltype(args)>(args)...);
      } else {
        f();
      }
    } catch (...) {
      ReportHandlerException(std::current_exception());
    }
  };
}

// Runs a body in place under the same rule, for overridden event handlers (keyPressEvent,
// closeEvent, ...). Returns false when the body raised.
template <typename F>
bool RunGuarded(F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    ReportHandlerException(std::current_exception());
    return false;
  }
}

}  // namespace quillory
