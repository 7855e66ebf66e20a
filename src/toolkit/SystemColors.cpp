#include "toolkit/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <array>

#include "data/AppError.h"
#include "toolkit/Registry.h"

namespace quillory {

namespace {

// The system colours by index (the low byte of a system colour constant): the value name the
// per-user store keeps the colour under, and the palette role that stands in for it when the store
// has no such value. This platform keeps no colour scheme of its own, so the desktop palette is
// the scheme: the title bar is the palette's highlight, an inactive one its dark grey.
struct SystemColorEntry {
  const char* value_name;
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

constexpr std::array<SystemColorEntry, 25> kSystemColors = {{
    {"Scrollbar", QPalette::Active, QPalette::Button},
    {"Background", QPalette::Active, QPalette::Mid},
    {"ActiveTitle", QPalette::Active, QPalette::Highlight},
    {"InactiveTitle", QPalette::Active, QPalette::Dark},
    {"Menu", QPalette::Active, QPalette::Window},
    {"Window", QPalette::Active, QPalette::Base},
    {"WindowFrame", QPalette::Active, QPalette::Shadow},
    {"MenuText", QPalette::Active, QPalette::WindowText},
    {"WindowText", QPalette::Active, QPalette::Text},
    {"TitleText", QPalette::Active, QPalette::HighlightedText},
    {"ActiveBorder", QPalette::Active, QPalette::Window},
    {"InactiveBorder", QPalette::Active, QPalette::Window},
    {"AppWorkspace", QPalette::Active, QPalette::Mid},
    {"Highlight", QPalette::Active, QPalette::Highlight},
    {"HighlightText", QPalette::Active, QPalette::HighlightedText},
    {"ButtonFace", QPalette::Active, QPalette::Button},
    {"ButtonShadow", QPalette::Active, QPalette::Dark},
    {"GrayText", QPalette::Disabled, QPalette::Text},
    {"ButtonText", QPalette::Active, QPalette::ButtonText},
    {"InactiveTitleText", QPalette::Active, QPalette::Window},
    {"ButtonHilight", QPalette::Active, QPalette::Light},
    {"ButtonDkShadow", QPalette::Active, QPalette::Shadow},
    {"ButtonLight", QPalette::Active, QPalette::Midlight},
    {"InfoText", QPalette::Active, QPalette::ToolTipText},
    {"InfoWindow", QPalette::Active, QPalette::ToolTipBase},
}};

constexpr TColor kSystemColorFlag = 0x80000000;

const SystemColorEntry* FindByName(const QString& value_name) {
  for (const SystemColorEntry& entry : kSystemColors) {
    if (value_name.compare(QLatin1String(entry.value_name), Qt::CaseInsensitive) == 0) {
      return &entry;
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
    if (ColorFromText(SystemColorText(QLatin1String(entry.value_name)), &resolved)) return resolved;
  } catch (const AppError&) {
  }
  return PaletteColor(entry);
}

}  // namespace quillory
