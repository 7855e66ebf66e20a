#pragma once

#include <QScreen>
#include <QWidget>

namespace quillory {

// Centres a top-level window on the work area of a screen (the window's own when null) by its
// outer frame. A window manager draws that frame only once the window is on the screen, so a
// window placed before then is placed once more by the frame the platform reports, unless the
// user or the program moved it meanwhile. Call it from the window's showEvent, or later.
void CentreOnScreen(QWidget* window, QScreen* screen = nullptr);

// Gives the keyboard back to the window that opened a dialog (modal or not) when the dialog
// closes. A window manager usually does so; a bare X server gives it to no window at all, and
// the program's keys would then be dead until a click. Installed once, by InitToolkit.
void ReturnFocusAfterDialogs();

}  // namespace quillory
