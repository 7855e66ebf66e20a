#pragma once

#include <QSpinBox>

namespace quillory {

// A one-line whole-number edit with up and down arrows. Unlike a plain QSpinBox it accepts any
// text while the user types (QSpinBox would refuse the last digit of "1500" in 10..1000 and keep
// "150"), and settles the text when the focus leaves or Enter is pressed: a number is brought to
// the nearest bound, a text that is no number becomes the minimum. The arrows and the Up and Down
// keys step from the settled value and stay within the bounds.
class SpinEdit : public QSpinBox {
  Q_OBJECT
 public:
  explicit SpinEdit(QWidget* parent = nullptr);

  // The value the text stands for right now, settled as above, even while the user is still
  // typing (a button pressed through its mnemonic does not take the focus, so the text may not be
  // settled yet). Hides QSpinBox::value(), which follows only the text's acceptable prefixes.
  int value() const;

  // What a text reads as: the whole number it holds brought into [minimum, maximum], or minimum.
  static int Interpret(const QString& text, int minimum, int maximum);

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
};

}  // namespace quillory
