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
// How many bytes text takes in the table's code page: what a field's width counts. One a
// character in a single-byte code page, one to four in UTF-8. Only for text TableCanHold.
int TableTextSize(const QString& text, const Dataset* dataset = nullptr);
// Whether the table's text is UTF-8, where a character may take several bytes of a field.
bool TableTextIsUtf8(const Dataset* dataset);

}  // namespace quillory
