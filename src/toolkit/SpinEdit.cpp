#include "toolkit/SpinEdit.h"

#include <algorithm>

namespace quillory {

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
  // valueChanged follows the settled value, not every keystroke.
  setKeyboardTracking(false);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int SpinEdit::Interpret(const QString& text, int minimum, int maximum) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok) return minimum;
  return static_cast<int>(std::clamp<qlonglong>(v, minimum, maximum));
}

int SpinEdit::value() const { return Interpret(cleanText(), minimum(), maximum()); }

QValidator::State SpinEdit::validate(QString& input, int& pos) const {
  const QValidator::State state = QSpinBox::validate(input, pos);
  // Anything may be typed; fixup settles it when the edit is left or Enter is pressed.
  return state == QValidator::Invalid ? QValidator::Intermediate : state;
}

void SpinEdit::fixup(QString& input) const {
  input = textFromValue(Interpret(input, minimum(), maximum()));
}

}  // namespace quillory
