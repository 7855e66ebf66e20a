#pragma once
// Settings texts and the Database value each one holds, as both readers of the settings file
// must see it: the program's store (tests/toolkit/registry_test.cpp) and the Qt-free text that
// quillory-table reads (tests/data/hive_text_test.cpp). "<none>": no value; "<type 4>": a value
// of another type; "<no hive>": the text is no settings file at all.
#include <string>
#include <vector>

namespace quillory::testing {

struct HiveCase {
  const char* what;
  std::string text;
  std::string database;
};

inline std::vector<HiveCase> DatabaseHiveCases() {
  const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n";
  return {
      {"empty file", "", "<none>"},
      {"blank lines only", "\n \r\n", "<none>"},
      {"plain", head + "\"Database\"=\"/srv/a/\"\n", "/srv/a/"},
      {"CRLF and blanks",
       "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\r\n"
       "  \"Database\" = \"/a/\"  \r\n",
       "/a/"},
      {"letter case of key and name",
       "REGEDIT4\n[hkey_current_user\\SOFTWARE\\mervane\\quillory]\n"
       "\"DATABASE\"=\"/b/\"\n",
       "/b/"},
      {"escaped quote and backslash", head + "\"Database\"=\"/x\\\\y\\\"z/\"\n", "/x\\y\"z/"},
      {"stored empty", head + "\"Database\"=\"\"\n", ""},
      {"a later value wins", head + "\"Database\"=\"/1/\"\n\"Database\"=\"/2/\"\n", "/2/"},
      {"the key listed twice",
       head + "\"Database\"=\"/1/\"\n[HKEY_CURRENT_USER\\Other]\n" + head.substr(10) +
           "\"WndWidth\"=\"9\"\n",
       "/1/"},
      {"value removed", head + "\"Database\"=\"/1/\"\n\"Database\"=-\n", "<none>"},
      {"parent key removed",
       head + "\"Database\"=\"/1/\"\n[-HKEY_CURRENT_USER\\Software\\Mervane]\n", "<none>"},
      // A sibling whose name only begins with the removed key's can sort between that key and
      // the keys below it, in upper case ("MERVANED") or lower case ("mervane1").
      {"parent key removed past a sibling that sorts before its keys",
       "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Mervane1]\n" + head.substr(10) +
           "\"Database\"=\"/1/\"\n[-HKEY_CURRENT_USER\\Software\\Mervane]\n",
       "<none>"},
      {"parent key removed past a sibling that sorts after its keys",
       "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Mervaned]\n" + head.substr(10) +
           "\"Database\"=\"/1/\"\n[-HKEY_CURRENT_USER\\Software\\Mervane]\n",
       "<none>"},
      {"values under a removed key are ignored",
       "REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"Database\"=\"/1/\"\n",
       "<none>"},
      {"key removed, then listed again",
       head +
           "\"Database\"=\"/1/\"\n"
           "[-HKEY_CURRENT_USER\\Software\\Mervane]\n" +
           head.substr(10) + "\"WndWidth\"=\"9\"\n",
       "<none>"},
      {"hex(1) string with a continuation", head + "\"Database\"=hex(1):2f,61,\\\n  2f,00\n",
       "/a/"},
      {"dword", head + "\"Database\"=dword:0000000a\n", "<type 4>"},
      {"comment lines",
       "; made by hand\nREGEDIT4\n; none\n" + head.substr(10) + ";\"Database\"=\"/no/\"\n",
       "<none>"},
      {"byte order mark", "\xEF\xBB\xBF" + head + "\"Database\"=\"/\xC3\xA9/\"\n", "/\xC3\xA9/"},
      {"Windows-1252 file", head + "\"Database\"=\"/\xE9/\"\n", "/\xC3\xA9/"},
      {"no header", "[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n", "<no hive>"},
      {"comments only", "; nothing\n", "<no hive>"},
      {"value before any key", "REGEDIT4\n\"Database\"=\"/a/\"\n", "<no hive>"},
      {"unclosed quote", head + "\"Database\"=\"/a/\n", "<no hive>"},
      {"bad dword", head + "\"Database\"=dword:123456789\n", "<no hive>"},
      {"bad hex list", head + "\"Database\"=hex(1):2f,6\n", "<no hive>"},
      {"unclosed key", "REGEDIT4\n[HKEY_CURRENT_USER\n", "<no hive>"},
  };
}

}  // namespace quillory::testing
