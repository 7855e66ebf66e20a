#pragma once

#include <QWidget>

namespace quillory {

// What screen readers learn about the toolkit's own widgets, beyond what Qt tells them of its
// stock ones: the tab strip as a page tab list with one page tab per tab, named by its caption
// and marked when selected, and caption boxes (edits that stand as labels beside another
// control) read as labels for that control. Installed once, by InitToolkit.
void InstallAccessibility();

// Makes caption_box a label for control: the control is named by the box's text (without an
// access-key ampersand), and the box reads as static text that labels the control.
void SetCaptionBox(QWidget* caption_box, QWidget* control);

}  // namespace quillory
