#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace quillory {

// What a screen reader sees of a part of a widget that is no widget itself (a tab of a strip, a
// cell or a column title of a list): no children of its own, its widget as its parent, in its
// widget's window, and no text a reader may set.
class PartAccessible : public QAccessibleInterface {
 public:
  explicit PartAccessible(QWidget* owner) : owner_(owner) {}

  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(owner_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

 private:
  QPointer<QWidget> owner_;
};

}  // namespace quillory
