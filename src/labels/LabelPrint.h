#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

#include "labels/LabelLayout.h"

namespace quillory {

class Printer;

enum class LabelMode { kFullPage, kSingleLabel };

// Prints one page of labels on the printer, after the user has confirmed: one label at Column and
// Row, or the A x D labels of a full page, each holding the same lines. Corners come from the
// layout (layout units, converted to the printer's dots); the lines of a label stand one measured
// text height apart in dots.
//
// The order of the steps is fixed: in single-label mode the font is set before the job begins, on
// a full page it is set again for every label after the job has begun. Errors of the printer
// (no printer, printing in progress) travel to the caller; a job begun here is dropped when
// anything fails before it ends, so the printer is never left printing.
void PrintLabelPage(Printer& printer, LabelMode mode, const LabelSettings& settings,
                    const QStringList& lines, const QFont& font, const QColor& color);

}  // namespace quillory
