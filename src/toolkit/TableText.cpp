#include "toolkit/TableText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/Dataset.h"

namespace quillory {

namespace {

constexpr const char* kDefaultCodePage = "windows-1252";

std::string CodePageOf(const Dataset* dataset) {
  if (dataset == nullptr) return kDefaultCodePage;
  std::string name = dataset->CodePage();
  return name.empty() ? std::string(kDefaultCodePage) : name;
}

// ICU knows far more code pages than Qt's built-in list, so the converters are made from the
// name. A name that ICU does not know falls back to the table default rather than to nothing:
// an empty decoder would show every field as empty and an empty encoder would refuse every text.
// The converters are built in place and never moved: ICU keeps the address of the converter's
// state to report unmappable characters, and a moved converter no longer sees hasError().
std::string UsableCodePage(const Dataset* dataset) {
  // One table's name is asked for again and again while a grid paints: remember the answer.
  thread_local std::string asked;
  thread_local std::string usable;
  std::string name = CodePageOf(dataset);
  if (name != asked) {
    asked = name;
    usable = QStringEncoder(name.c_str()).isValid() ? name : std::string(kDefaultCodePage);
  }
  return usable;
}

// ICU gives the five C1 controls whose bytes Windows-1252 leaves undefined (U+0081 ...) those
// bytes; readers that decode strictly then refuse the whole table. They are refused here as a
// character the code page lacks.
bool HoldsUndefinedByte(const QString& text, const std::string& code_page) {
  if (code_page != kDefaultCodePage) return false;
  return std::any_of(text.cbegin(), text.cend(),
                     [](QChar c) { return IsUndefinedInCp1252(c.unicode()); });
}

}  // namespace

QString FromTableText(const std::string& bytes, const Dataset* dataset) {
  if (bytes.empty()) return QString();
  QStringDecoder decoder(UsableCodePage(dataset).c_str(), QStringConverter::Flag::Stateless);
  // Every byte of a single-byte code page decodes to some character (the undefined ones of
  // Windows-1252 to C1 controls), so reading never loses a byte another program wrote.
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToTableText(const QString& text, const Dataset* dataset) {
  if (text.isEmpty()) return std::string();
  QStringEncoder encoder(UsableCodePage(dataset).c_str(), QStringConverter::Flag::Stateless);
  QByteArray bytes = encoder.encode(text);
  // The encoder substitutes a character the code page lacks (0x1A or "?"); storing that would
  // change what the user typed without a word. The edits refuse such characters as they are
  // typed, so reaching this is a caller's fault that must not pass silently.
  if (encoder.hasError() || HoldsUndefinedByte(text, UsableCodePage(dataset))) {
    throw AppError("The text \"" + text.toStdString() +
                   "\" holds characters that the table's code page (" + CodePageOf(dataset) +
                   ") cannot store");
  }
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool TableCanHold(const QString& text, const Dataset* dataset) {
  if (text.isEmpty()) return true;
  QStringEncoder encoder(UsableCodePage(dataset).c_str(), QStringConverter::Flag::Stateless);
  // encode() converts lazily: only turning its result into bytes runs the conversion.
  const QByteArray bytes = encoder.encode(text);
  return !encoder.hasError() && !HoldsUndefinedByte(text, UsableCodePage(dataset));
}

int TableTextSize(const QString& text, const Dataset* dataset) {
  if (!TableTextIsUtf8(dataset)) return static_cast<int>(text.size());
  return static_cast<int>(text.toUtf8().size());
}

bool TableTextIsUtf8(const Dataset* dataset) { return IsUtf8(CodePageOf(dataset)); }

}  // namespace quillory
