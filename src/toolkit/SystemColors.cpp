#include "toolkit/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <array>

#include "data/AppError.h"
#include "toolkit/Registry.h"

namespace quillory {

namespace {

// The system colours by index (the low byte of a system colour constant, the index of its value
// name in kSystemColorValueNames): the palette role that stands in for the colour when the
// per-user store has no value for it. This platform keeps no colour scheme of its own, so the
// desktop palette is the scheme: the title bar is the palette's highlight, an inactive one its dark
// grey.
struct SystemColorEntry {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

constexpr std::array<SystemColorEntry, 25> kSystemColors = {{
    {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Mid},
    {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::Dark},
    {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Base},
    {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::WindowText},
    {QPalette::Active, QPalette::Text},
    {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Mid},
    {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Dark},
    {QPalette::Disabled, QPalette::Text},
    {QPalette::Active, QPalette::ButtonText},
    {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Light},
    {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::Midlight},
    {QPalette::Active, QPalette::ToolTipText},
    {QPalette::Active, QPalette::ToolTipBase},
}};

static_assert(kSystemColors.size() == kSystemColorValueNames.size());

const SystemColorEntry* FindByName(const QString& value_name) {
  for (std::size_t i = 0; i < kSystemColors.size(); ++i) {
    if (value_name.compare(QLatin1String(kSystemColorValueNames[i]), Qt::CaseInsensitive) == 0) {
      return &kSystemColors[i];
    }
  }
  return nullptr;
}

QColor PaletteColor(const SystemColorEntry& entry) {
  const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette(Qt::lightGray);
  // Reduced to 8 bits a channel, as a colour read from the store's text would be.
  const QColor color = palette.color(entry.group, entry.role);
  return QColor(color.red(), color.green(), color.blue());
}

QString ColorText(const QColor& color) {
  return QStringLiteral("%1 %2 %3").arg(color.red()).arg(color.green()).arg(color.blue());
}

// The colour a text "R G B" names, as the desktop reads a scheme: blank-separated numbers, low 8
// bits of each, missing ones 0. False when a part is not a number.
bool ColorFromText(const QString& text, QColor* color) {
  const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  int channels[3] = {0, 0, 0};
  for (int i = 0; i < 3 && i < parts.size(); ++i) {
    bool ok = false;
    channels[i] = static_cast<int>(parts[i].toUInt(&ok) & 0xFF);
    if (!ok) return false;
  }
  *color = QColor(channels[0], channels[1], channels[2]);
  return true;
}

}  // namespace

QString SystemColorText(const QString& value_name) {
  {
    Registry registry;
    if (registry.OpenKeyReadOnly(QStringLiteral("Control Panel\\Colors")) &&
        registry.ValueExists(value_name)) {
      QString text = registry.ReadString(value_name);
      if (!text.isEmpty()) return text;
    }
  }
  return PaletteColorText(value_name);
}

QString PaletteColorText(const QString& value_name) {
  const SystemColorEntry* entry = FindByName(value_name);
  return entry ? ColorText(PaletteColor(*entry)) : QString();
}

QColor ResolveColor(TColor color) {
  if ((color & 0xFF000000u) != kSystemColorFlag) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  }
  const std::uint32_t index = color & 0x00FFFFFFu;
  if (index >= kSystemColors.size()) return QColor(Qt::black);
  const SystemColorEntry& entry = kSystemColors[index];
  // Drawing never fails: a colour the store holds in a form it cannot read is drawn in the
  // palette's colour instead.
  try {
    QColor resolved;
    if (ColorFromText(SystemColorText(QLatin1String(kSystemColorValueNames[index])), &resolved))
      return resolved;
  } catch (const AppError&) {
  }
  return PaletteColor(entry);
}

}  // namespace quillory
