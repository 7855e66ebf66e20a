/*
 * Supplies Qt with accessible interfaces for the tab strip, the row view and line edits marked as
 * captions. Factory picks the interface by class name and returns null for other widgets, which
 * leaves them to Qt. The strip's interface makes one child per tab, and each child reads its
 * caption, place and state from the strip when asked, so no copies need updating. A dynamic
 * property links a caption box to its control: SetCaptionBox sets it, Factory tests for it, and
 * the box's interface reads the control from it.
 */
#include "toolkit/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <vector>

#include "toolkit/PartAccessible.h"
#include "toolkit/TabSet.h"
#include "toolkit/UniformRowView.h"
#include "toolkit/UniformRowViewAccessible.h"

namespace quillory {

namespace {

constexpr const char* kCaptionFor = "quillory_caption_for";

QString WithoutAmpersands(QString text) {
  // "&&" stands for a literal ampersand, a single one marks the access key.
  text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  // Double ampersands are parked first so that this removal cannot take them: "R&&D &List" ends as
  // "R&D List".
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// One tab of a strip: a page tab, named by its caption, selected with the strip's tab.
class TabAccessible : public PartAccessible, public QAccessibleActionInterface {
 public:
  TabAccessible(TabSet* strip, int index) : PartAccessible(strip), strip_(strip), index_(index) {}

  // A screen reader may hold this interface after the strip is destroyed or has lost tabs. The
  // pointer then reads null or the index is past the end, so methods that use the strip check here
  // first.
  bool isValid() const override { return strip_ && index_ < strip_->Tabs().size(); }
  QAccessible::Role role() const override { return QAccessible::PageTab; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    const QString& caption = strip_->Tabs().at(index_);
    if (t == QAccessible::Name) return WithoutAmpersands(caption);
    // The mnemonic is taken from the raw caption, because the ampersand that marks the key is gone
    // from the name.
    if (t == QAccessible::Accelerator)
      return QKeySequence::mnemonic(caption).toString(QKeySequence::NativeText);
    return QString();
  }

  QRect rect() const override {
    if (!isValid()) return QRect();
    // The strip gives an empty rectangle for a tab scrolled out of view. Other rectangles are
    // moved to screen coordinates, which accessibility clients expect.
    QRect r = strip_->TabRect(index_);
    return r.isEmpty() ? QRect() : QRect(strip_->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = strip_->TabIndex() == index_;
    // Keyboard focus belongs to the strip as a whole, so only its selected tab can report it.
    s.focused = s.selected && strip_->hasFocus();
    s.invisible = !strip_->isVisible();
    s.offscreen = strip_->TabRect(index_).isEmpty();  // scrolled away
    s.disabled = !strip_->isEnabled();
    return s;
  }

  // The cast to the action base matters: the class has two bases, and a plain this turned into
  // void* could point at the wrong one.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) strip_->SetTabIndex(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<TabSet> strip_;
  int index_;
};

// The strip: a page tab list whose children are its tabs, then its scroller's buttons.
class TabSetAccessible : public QAccessibleWidget {
 public:
  explicit TabSetAccessible(TabSet* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}
  // The tab interfaces were registered by Tab() and belong to this object, so they are released
  // with it.
  ~TabSetAccessible() override {
    for (QAccessible::Id id : tabs_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return int(Strip()->Tabs().size()) + int(Buttons().size()); }

  // Tabs come first, then the visible scroll buttons. With 4 tabs and both buttons showing,
  // indexes 0 to 3 are tabs, 4 is the left button, 5 the right, and 6 gives null.
  QAccessibleInterface* child(int index) const override {
    const int tabs = int(Strip()->Tabs().size());
    if (index < 0) return nullptr;
    if (index < tabs) return Tab(index);
    std::vector<QToolButton*> buttons = Buttons();
    if (index - tabs < int(buttons.size()))
      return QAccessible::queryAccessibleInterface(buttons[size_t(index - tabs)]);
    return nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i) {
      // Comparing pointers works because Tab() hands out the same registered interface for an
      // index until the number of tabs changes.
      if (this->child(i) == child) return i;
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* c = child(i);
      // A tab scrolled away has an empty rectangle, which contains no point, so it is never hit.
      if (c != nullptr && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }

 private:
  TabSet* Strip() const { return static_cast<TabSet*>(widget()); }

  std::vector<QToolButton*> Buttons() const {
    std::vector<QToolButton*> buttons;
    for (QToolButton* b : {Strip()->ScrollLeftButton(), Strip()->ScrollRightButton()}) {
      // Hidden buttons are left out, so the child count changes as the scroller appears and goes.
      if (b != nullptr && b->isVisible()) buttons.push_back(b);
    }
    return buttons;
  }

  QAccessibleInterface* Tab(int index) const {
    // One interface per tab, made together and kept until the tabs change.
    const size_t count = size_t(Strip()->Tabs().size());
    // Only the number of tabs is compared. A changed caption needs no new interface, since
    // TabAccessible reads the text at each call. The index must be below the count, which child()
    // has checked.
    if (tabs_.size() != count) {
      for (QAccessible::Id id : tabs_) QAccessible::deleteAccessibleInterface(id);
      tabs_.clear();
      for (size_t i = 0; i < count; ++i) {
        tabs_.push_back(
            QAccessible::registerAccessibleInterface(new TabAccessible(Strip(), int(i))));
      }
    }
    return QAccessible::accessibleInterface(tabs_[size_t(index)]);
  }

  // Mutable because the const child queries fill it on first use.
  mutable std::vector<QAccessible::Id> tabs_;
};

// An edit that stands as the caption of another control.
class CaptionBoxAccessible : public QAccessibleWidget {
 public:
  explicit CaptionBoxAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::StaticText) {
    addControllingSignal(QStringLiteral("textChanged(QString)"));
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<QLineEdit*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
  QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto rels = QAccessibleWidget::relations(match);
    auto* control = qobject_cast<QWidget*>(widget()->property(kCaptionFor).value<QObject*>());
    if (control != nullptr && (match & QAccessible::Label)) {
      if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control))
        rels.append({iface, QAccessible::Label});
    }
    return rels;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Only the editing flags are changed; the rest of the state stays as Qt reports it.
    s.editable = false;
    s.readOnly = true;
    return s;
  }
};

// Qt asks with the object's own class name first and then with those of its base classes, so
// subclasses of these widgets are matched too.
QAccessibleInterface* Factory(const QString& class_name, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (class_name == QLatin1String("quillory::TabSet"))
    return new TabSetAccessible(static_cast<TabSet*>(widget));
  if (class_name == QLatin1String("quillory::UniformRowView"))
    return NewUniformRowViewAccessible(static_cast<UniformRowView*>(widget));
  if (class_name == QLatin1String("QLineEdit") && object->property(kCaptionFor).isValid())
    return new CaptionBoxAccessible(widget);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Factory);
}

void SetCaptionBox(QWidget* caption_box, QWidget* control) {
  // Set before the old interface is dropped, because Factory tests for this property when the next
  // one is made.
  caption_box->setProperty(kCaptionFor, QVariant::fromValue<QObject*>(control));
  // Qt may have made the box's interface already (setting its text does); make it anew.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(caption_box))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  if (auto* edit = qobject_cast<QLineEdit*>(caption_box)) {
    // The name is copied from the text as it stands now, so the box needs its text before this
    // call.
    control->setAccessibleName(WithoutAmpersands(edit->text()));
  }
}

}  // namespace quillory
