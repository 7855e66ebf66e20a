// The settings hive's text without Qt: what quillory-table reads and writes must mean to it
// what it means to the program.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/HiveText.h"

namespace quillory {
namespace {

constexpr const char* kSection = "HKEY_CURRENT_USER\\Software\\Mervane\\Quillory";

// The Database value as the program would read it after parsing text; "<none>" when it is
// missing, "<no hive>" when the text is no hive.
std::string DatabaseIn(const std::string& text) {
  std::optional<Hive> hive = ParseHiveText(DecodeHiveBytes(text));
  if (!hive) return "<no hive>";
  const HiveValue* value = hive->FindValue(kSection, "Database");
  if (value == nullptr) return "<none>";
  return value->type == kHiveString ? value->text : "<type " + std::to_string(value->type) + ">";
}

TEST(HiveTextTest, FindsTheStoredFolderTheWayTheProgramReadsIt) {
  const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n";
  struct Case {
    const char* what;
    std::string text;
    std::string database;
  };
  const Case cases[] = {
      {"empty file", "", "<none>"},
      {"blank lines only", "\n \r\n", "<none>"},
      {"plain", head + "\"Database\"=\"/srv/a/\"\n", "/srv/a/"},
      {"CRLF and blanks", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\r\n"
                          "  \"Database\" = \"/a/\"  \r\n", "/a/"},
      {"letter case of key and name", "REGEDIT4\n[hkey_current_user\\SOFTWARE\\mervane\\quillory]\n"
                                      "\"DATABASE\"=\"/b/\"\n", "/b/"},
      {"escaped quote and backslash", head + "\"Database\"=\"/x\\\\y\\\"z/\"\n", "/x\\y\"z/"},
      {"stored empty", head + "\"Database\"=\"\"\n", ""},
      {"a later value wins", head + "\"Database\"=\"/1/\"\n\"Database\"=\"/2/\"\n", "/2/"},
      {"the key listed twice", head + "\"Database\"=\"/1/\"\n[HKEY_CURRENT_USER\\Other]\n" +
                                   head.substr(10) + "\"WndWidth\"=\"9\"\n", "/1/"},
      {"value removed", head + "\"Database\"=\"/1/\"\n\"Database\"=-\n", "<none>"},
      {"parent key removed", head + "\"Database\"=\"/1/\"\n[-HKEY_CURRENT_USER\\Software\\Mervane]\n",
       "<none>"},
      {"values under a removed key are ignored",
       "REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"Database\"=\"/1/\"\n", "<none>"},
      {"key removed, then listed again", head + "\"Database\"=\"/1/\"\n"
                                             "[-HKEY_CURRENT_USER\\Software\\Mervane]\n" +
                                             head.substr(10) + "\"WndWidth\"=\"9\"\n", "<none>"},
      {"hex(1) string with a continuation", head + "\"Database\"=hex(1):2f,61,\\\n  2f,00\n", "/a/"},
      {"dword", head + "\"Database\"=dword:0000000a\n", "<type 4>"},
      {"comment lines", "; made by hand\nREGEDIT4\n; none\n" + head.substr(10) +
                            ";\"Database\"=\"/no/\"\n", "<none>"},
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
  for (const Case& c : cases) EXPECT_EQ(DatabaseIn(c.text), c.database) << c.what;
}

TEST(HiveTextTest, WrittenTextReadsBackUnchanged) {
  Hive hive;
  HiveValue text{"Database", kHiveString, "/home/\xC3\xA9mile \"q\"\\x/", 0, ""};
  HiveValue lines{"Notes", kHiveString, std::string("a\nb\0c", 5), 0, ""};
  HiveValue number{"Flags", kHiveDword, "", 0xDEADBEEF, ""};
  HiveValue other{"Path", 2, "", 0, "hex(2):41,00"};
  HiveValue default_value{"", kHiveString, "d", 0, ""};
  for (const HiveValue& v : {text, lines, number, other, default_value}) hive.Set(kSection, v);
  hive.Create("HKEY_CURRENT_USER\\Empty");

  const std::string written = FormatHiveText(hive);
  EXPECT_NE(written.find("\"Flags\"=dword:deadbeef\n"), std::string::npos) << written;
  EXPECT_NE(written.find("@=\"d\"\n"), std::string::npos) << written;
  std::optional<Hive> back = ParseHiveText(written);
  ASSERT_TRUE(back.has_value()) << written;
  EXPECT_EQ(FormatHiveText(*back), written);
  for (const HiveValue& v : {text, lines, number, other, default_value}) {
    const HiveValue* read = back->FindValue(kSection, v.name);
    ASSERT_NE(read, nullptr) << v.name;
    EXPECT_EQ(read->type, v.type) << v.name;
    EXPECT_EQ(read->text, v.text) << v.name;
    EXPECT_EQ(read->dword, v.dword) << v.name;
  }
  EXPECT_TRUE(back->Exists("HKEY_CURRENT_USER\\Empty"));
  EXPECT_TRUE(back->Exists("hkey_current_user\\software\\MERVANE"));  // a key above a listed one
  EXPECT_FALSE(back->Exists("HKEY_CURRENT_USER\\Software\\Merv"));
}

TEST(HiveTextTest, RemovedKeysAndValuesAreNotWrittenBack) {
  std::optional<Hive> hive = ParseHiveText(
      "REGEDIT4\n[HKEY_CURRENT_USER\\A\\B]\n\"x\"=\"1\"\n[HKEY_CURRENT_USER\\C]\n\"y\"=\"2\"\n"
      "\"z\"=\"3\"\n\"Y\"=-\n[-HKEY_CURRENT_USER\\A]\n");
  ASSERT_TRUE(hive.has_value());
  EXPECT_EQ(FormatHiveText(*hive), "REGEDIT4\n\n[HKEY_CURRENT_USER\\C]\n\"z\"=\"3\"\n");
  EXPECT_FALSE(hive->Exists("HKEY_CURRENT_USER\\A"));
}

}  // namespace
}  // namespace quillory
