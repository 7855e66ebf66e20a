#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace quillory {

// The standard message boxes, with the exact titles, icons and buttons the program asks for, and
// a seam through which tests answer them without a window.
enum class MsgIcon { kNone, kInformation, kWarning, kQuestion, kError };
enum class MsgButton { kNone, kOk, kCancel, kYes, kNo };  // kNone: closed without a button

struct MessageRequest {
  QString title;
  QString text;
  MsgIcon icon = MsgIcon::kNone;
  std::vector<MsgButton> buttons;          // in the order shown
  MsgButton default_button = MsgButton::kNone;  // Enter
  MsgButton escape_button = MsgButton::kNone;   // Esc and the close box
};

// Shows the box modally, centred on the screen, and returns the button pressed.
MsgButton ShowMessage(const MessageRequest& request);

// Tests answer boxes here: while a seam is set, ShowMessage hands it the request instead of
// showing a window. Pass nullptr to show real boxes again.
using MessageSeam = std::function<MsgButton(const MessageRequest&)>;
void SetMessageSeam(MessageSeam seam);

// A plain box titled with the application's title, one OK button (errors, About).
void ShowAppMessage(const QString& text, MsgIcon icon = MsgIcon::kNone);

}  // namespace quillory
