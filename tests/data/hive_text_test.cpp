// The settings hive's text without Qt: what quillory-table reads and writes must mean to it
// what it means to the program.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/HiveText.h"
#include "support/HiveCases.h"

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
  for (const testing::HiveCase& c : testing::DatabaseHiveCases()) {
    EXPECT_EQ(DatabaseIn(c.text), c.database) << c.what;
  }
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
