#pragma once

#include <QAccessibleInterface>

namespace quillory {

class UniformRowView;

// What a screen reader learns of a UniformRowView: a table whose children are the column titles
// (column headers, row 0; pressing one sorts as a click does) and then every cell, row by row,
// each with its row, column and column header; the selected rows and the current cell. Cells
// are made only as the reader asks for them.
QAccessibleInterface* NewUniformRowViewAccessible(UniformRowView* view);

}  // namespace quillory
