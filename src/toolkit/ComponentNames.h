#pragma once

#include <QObject>
#include <initializer_list>
#include <utility>

namespace quillory {

// Gives each component its name as objectName, so that tests, accessibility tools and style
// sheets find a window's parts by the names the code uses for them ("SpinEdit7").
inline void NameComponents(std::initializer_list<std::pair<QObject*, const char*>> components) {
  for (const auto& [object, name] : components) object->setObjectName(QLatin1String(name));
}

}  // namespace quillory
