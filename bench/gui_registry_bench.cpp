// The settings file with many keys: start-up's reads (one key opened, the window's five settings
// read) and close's writes (the five written, the file read again, merged and replaced), on a
// hive of 20,000 keys (or the number given) of three values each. The target is under 1 s for
// each; a parse that is quadratic in the keys takes minutes here.
// Usage: gui_registry_bench [KEYS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/Registry.h"

namespace {

using quillory::Registry;

const QString kKey = QStringLiteral("\\Software\\Mervane\\");
const QString kSection = QStringLiteral("Quillory");

QByteArray LargeHive(int keys) {
  QByteArray text = "REGEDIT4\n";
  for (int i = 0; i < keys; ++i) {
    text += "\n[HKEY_CURRENT_USER\\Software\\Vendor" + QByteArray::number(i % 97) + "\\Product" +
            QByteArray::number(i) + "]\n\"Name\"=\"value " + QByteArray::number(i) +
            "\"\n\"Count\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') +
            "\n\"Path\"=\"/home/user/folder " + QByteArray::number(i) + "/\"\n";
  }
  // The program's own key comes last, where a linear search finds it slowest.
  text +=
      "\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"WndWidth\"=\"600\"\n"
      "\"WndHeight\"=\"258\"\n\"LeftPos\"=\"10\"\n\"TopPos\"=\"20\"\n\"Database\"=\"/data/\"\n";
  return text;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int keys = argc > 1 ? std::atoi(argv[1]) : 20000;
  QTemporaryDir dir;
  const QString hive = dir.filePath(QStringLiteral("registry.reg"));
  qputenv("QUILLORY_REGISTRY", hive.toUtf8());
  QFile file(hive);
  if (!file.open(QIODevice::WriteOnly) || file.write(LargeHive(keys)) < 0) return 1;
  file.close();
  const QStringList names = {QStringLiteral("LeftPos"), QStringLiteral("TopPos"),
                             QStringLiteral("WndWidth"), QStringLiteral("WndHeight")};
  std::vector<double> start_ms, close_ms;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer clock;
    clock.start();
    {
      Registry settings;
      settings.OpenKey(kKey, true);
      int sum = 0;
      for (const QString& name : names) sum += settings.ReadInteger(kSection, name, 0);
      if (settings.ReadString(kSection, QStringLiteral("Database"), QString()).isEmpty() ||
          sum != 888) {
        std::fprintf(stderr, "the settings did not read back\n");
        return 1;
      }
      settings.CloseKey();
    }
    start_ms.push_back(clock.nsecsElapsed() / 1e6);
    clock.restart();
    {
      Registry settings;
      settings.OpenKey(kKey, true);
      for (const QString& name : names) settings.WriteInteger(kSection, name, 100 + run);
      settings.WriteString(kSection, QStringLiteral("Database"), QStringLiteral("/data/"));
      settings.CloseKey();
    }
    close_ms.push_back(clock.nsecsElapsed() / 1e6);
    // Put the values back for the next start's check.
    Registry settings;
    settings.OpenKey(kKey, true);
    settings.WriteInteger(kSection, names[0], 10);
    settings.WriteInteger(kSection, names[1], 20);
    settings.WriteInteger(kSection, names[2], 600);
    settings.WriteInteger(kSection, names[3], 258);
    settings.CloseKey();
  }
  const double start = Median(start_ms), close = Median(close_ms);
  std::printf("settings file of %d keys (%lld bytes)\n", keys,
              static_cast<long long>(QFile(hive).size()));
  std::printf("start-up reads: %8.1f ms (median of 5; target < 1000 ms)\n", start);
  std::printf("close writes:   %8.1f ms (median of 5; target < 1000 ms)\n", close);
  return start < 1000 && close < 1000 ? 0 : 2;
}
