#pragma once

#include <QString>
#include <vector>

#include "toolkit/MessageBoxes.h"

namespace quillory::testing {

// Answers every message box with OK instead of showing it, and keeps what it was asked (the whole
// request, or only its text), so a test can check the messages a handler showed.
inline void RecordMessages(std::vector<MessageRequest>* out) {
  SetMessageSeam([out](const MessageRequest& r) {
    out->push_back(r);
    return MsgButton::kOk;
  });
}

inline void RecordMessages(std::vector<QString>* out) {
  SetMessageSeam([out](const MessageRequest& r) {
    out->push_back(r.text);
    return MsgButton::kOk;
  });
}

}  // namespace quillory::testing
