#pragma once

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace quillory {

// Where the program's windows go. Every place is worked out for the window's outer frame and
// kept wholly inside the screen's work area (the screen less the panels' reserved strips). A
// window manager draws that frame only once the window is on the screen, so a window placed
// before then is placed once more by the frame the platform reports, unless the user or the
// program moved it meanwhile. On a platform that gives windows no place of their own (a Wayland
// compositor places them), these calls change nothing.

// The frame rectangle moved (not resized) so that as much of it as fits lies inside area: a
// frame larger than the area keeps the area's top-left corner.
QRect KeptInside(QRect frame, const QRect& area);

// Centres a top-level window on the work area of a screen (the window's own when null) by its
// outer frame. Call it from the window's showEvent, or later.
void CentreOnScreen(QWidget* window, QScreen* screen = nullptr);

// Places a window beside its owner window rather than over it: below it where the work area has
// room, else to its right, its left or above it, else in the work area's lower right corner. The
// window keeps that place: CentreDialogsWhenShown leaves it alone.
void PlaceBeside(QWidget* window, QWidget* owner);

// Centres every dialog on its screen's work area by its frame the first time it is shown,
// dialogs made by Qt (file dialogs, message boxes) too, except those placed beside their owner.
// Installed once, by InitToolkit.
void CentreDialogsWhenShown();

// Gives the keyboard back to the window that opened a dialog (modal or not) when the dialog
// closes. A window manager usually does so; a bare X server gives it to no window at all, and
// the program's keys would then be dead until a click. Installed once, by InitToolkit.
void ReturnFocusAfterDialogs();

// False where the platform neither places windows as asked nor says where they are (Wayland):
// there the program does not place windows, keep positions or move the pointer.
bool PlatformPlacesWindows();

}  // namespace quillory
