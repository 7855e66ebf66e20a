#pragma once

#include <QString>
#include <string>

namespace quillory {

class Dataset;

// Conversion between the table's code page (the bytes the data layer holds) and Qt strings. The
// code page is the dataset's (Dataset::CodePage()); without a dataset it is Windows-1252.
QString FromTableText(const std::string& bytes, const Dataset* dataset = nullptr);
std::string ToTableText(const QString& text, const Dataset* dataset = nullptr);
// True when every character of text has a byte in the code page (so nothing would be replaced).
bool TableCanHold(const QString& text, const Dataset* dataset = nullptr);

}  // namespace quillory
