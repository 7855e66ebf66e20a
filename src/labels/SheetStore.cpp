/*
 * Keeps the user's own sheets and one offset per print queue as text in a single section of the
 * settings. The sheets form a numbered list: a count, then a name and a geometry text for each
 * number. Saving or deleting one sheet reads the whole list, changes it in memory and writes it
 * all back. Nothing is cached, so a lookup reads the settings afresh.
 */
#include "labels/SheetStore.h"

#include <algorithm>

#include "toolkit/Registry.h"

namespace quillory {

namespace {

const QString kSettingsKeyName = SettingsName(kSettingsKey);
const QString kSection = SettingsName(kSettingsSection);
const QString kCustomCount = QStringLiteral("LabelSheetCustomCount");

QString NameValue(int i) { return QStringLiteral("LabelSheetCustomName%1").arg(i); }
QString SheetValue(int i) { return QStringLiteral("LabelSheetCustomSheet%1").arg(i); }
// The queue name is part of the value name, so PdfOffsetQueue() leads to "LabelSheetOffset PDF
// file".
QString OffsetValue(const QString& queue) {
  return QStringLiteral("LabelSheetOffset %1").arg(queue);
}

void WriteCustomSheets(const std::vector<CustomSheet>& sheets) {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  // Read before the new count overwrites it. With 5 sheets stored and 3 to write, numbers 4 and 5
  // are emptied below.
  const int old_count = std::max(0, settings.ReadInteger(kSection, kCustomCount, 0));
  settings.WriteInteger(kSection, kCustomCount, static_cast<int>(sheets.size()));
  for (size_t i = 0; i < sheets.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    settings.WriteString(kSection, NameValue(n), sheets[i].name);
    settings.WriteString(kSection, SheetValue(n),
                         QString::fromStdString(FormatSheetGeometry(sheets[i].geometry)));
  }
  // Values past the new end are emptied, so a shorter list leaves none behind to read back.
  for (int n = static_cast<int>(sheets.size()) + 1; n <= old_count; ++n) {
    settings.WriteString(kSection, NameValue(n), QString());
    settings.WriteString(kSection, SheetValue(n), QString());
  }
}

}  // namespace

std::vector<CustomSheet> ReadCustomSheets() {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  // A negative count reads as an empty list, and at most the first 1000 entries are read.
  const int count = std::clamp(settings.ReadInteger(kSection, kCustomCount, 0), 0, 1000);
  std::vector<CustomSheet> sheets;
  for (int n = 1; n <= count; ++n) {
    CustomSheet sheet;
    sheet.name = settings.ReadString(kSection, NameValue(n), QString()).trimmed();
    const QString text = settings.ReadString(kSection, SheetValue(n), QString());
    // A bad entry is skipped without ending the loop. The next write numbers the remaining sheets
    // from 1 again, which closes the gap.
    if (sheet.name.isEmpty() || !ParseSheetGeometry(text.toStdString(), &sheet.geometry)) continue;
    sheets.push_back(sheet);
  }
  return sheets;
}

void SaveCustomSheet(const CustomSheet& sheet) {
  std::vector<CustomSheet> sheets = ReadCustomSheets();
  auto same = std::find_if(sheets.begin(), sheets.end(), [&](const CustomSheet& s) {
    return s.name.compare(sheet.name, Qt::CaseInsensitive) == 0;
  });
  // Replacing in place keeps the sheet's position in the list and takes over the new spelling of
  // its name.
  if (same != sheets.end()) {
    *same = sheet;
  } else {
    sheets.push_back(sheet);
  }
  WriteCustomSheets(sheets);
}

void DeleteCustomSheet(const QString& name) {
  std::vector<CustomSheet> sheets = ReadCustomSheets();
  std::erase_if(
      sheets, [&](const CustomSheet& s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
  WriteCustomSheets(sheets);
}

std::optional<SheetGeometry> FindCustomSheet(const QString& name) {
  for (const CustomSheet& s : ReadCustomSheets()) {
    // Stored names are trimmed when read, so the wanted name is trimmed to match.
    if (s.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return s.geometry;
  }
  return std::nullopt;
}

PrinterOffset ReadPrinterOffset(const QString& queue) {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  const QString text = settings.ReadString(kSection, OffsetValue(queue), QString());
  PrinterOffset offset;
  // Returns a fresh zero offset, so a half-parsed pair cannot get out.
  if (!ParseMmPair(text.toStdString(), &offset.x, &offset.y)) return {};
  // A stored value beyond the offset's bounds is nonsense, not a printer's feed.
  if (std::abs(offset.x) > 20 || std::abs(offset.y) > 20) return {};
  return offset;
}

void SavePrinterOffset(const QString& queue, const PrinterOffset& offset) {
  Registry settings;
  settings.OpenKey(kSettingsKeyName, true);
  settings.WriteString(kSection, OffsetValue(queue),
                       QString::fromStdString(MmFigure(offset.x) + "," + MmFigure(offset.y)));
}

}  // namespace quillory
