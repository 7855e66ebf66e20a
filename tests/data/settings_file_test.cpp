// The settings file's protocol without Qt, as the program and quillory-table first-run share it:
// the lock beside the file, and the permissions a replaced file keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <fstream>

#include "data/SettingsFile.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string HostName() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

// The lock is had in a home that has no settings folder yet (a first start), and a lock left by
// a process that has ended, or one older than any save takes, is taken over at once; each is
// gone once released.
TEST(SettingsLock, IsHadInAFreshHomeAndTakesOverStaleLocks) {
  const std::string folder = testing::MakeTempFolder();
  struct Case {
    const char* what;
    std::string settings;
    std::string left_behind;  // the lock file's text found there, or none
    bool aged;
  };
  const Case cases[] = {
      {"no settings folder yet", folder + "fresh/quillory/registry.reg", "", false},
      {"a lock of an ended process", folder + "ended.reg",
       "999999999\nquillory\n" + HostName() + "\n", false},
      {"a lock older than any save", folder + "old.reg",
       std::to_string(::getpid()) + "\nquillory\n" + HostName() + "\n", true},
  };
  for (const Case& c : cases) {
    const std::string lock_file = c.settings + ".lock";
    if (!c.left_behind.empty()) {
      std::ofstream(lock_file) << c.left_behind;
      if (c.aged) {
        const struct utimbuf old { ::time(nullptr) - 60, ::time(nullptr) - 60 };
        ASSERT_EQ(::utime(lock_file.c_str(), &old), 0);
      }
    }
    const auto began = std::chrono::steady_clock::now();
    {
      const SettingsLock lock(c.settings, "quillory-table");
      EXPECT_TRUE(lock.Held()) << c.what;
      EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1)) << c.what;
      std::ifstream in(lock_file);
      std::string pid;
      std::getline(in, pid);
      EXPECT_EQ(pid, std::to_string(::getpid())) << c.what;
    }
    EXPECT_FALSE(Exists(lock_file)) << c.what << ": the lock file stays behind";
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A replaced settings file keeps the permissions its user gave it; a new one gets the umask's.
TEST(SettingsFile, AReplacedFileKeepsItsPermissions) {
  const std::string folder = testing::MakeTempFolder();
  const mode_t old_mask = ::umask(022);
  Hive hive;
  HiveValue value;
  value.name = std::string(kDatabaseValue);
  value.text = "/srv/addresses/";
  hive.Set(SettingsSectionPath(), value);
  WriteSettingsFile(folder + "new.reg", hive);
  EXPECT_EQ(ModeOf(folder + "new.reg"), 0644u);
  ASSERT_EQ(::chmod((folder + "new.reg").c_str(), 0600), 0);
  WriteSettingsFile(folder + "new.reg", hive);
  EXPECT_EQ(ModeOf(folder + "new.reg"), 0600u);
  ::umask(old_mask);
  const SettingsFileContents read = ReadSettingsFile(folder + "new.reg");
  ASSERT_EQ(read.state, SettingsFileState::kRead);
  const HiveValue* stored =
      read.hive.FindValue("HKEY_CURRENT_USER\\Software\\Mervane\\Quillory", "Database");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->text, "/srv/addresses/");
}

// A settings file that is a link (a home whose dotfiles live in a repository) stays a link: the
// file it names gets the new text, wherever that file is, and the link is left as it is.
TEST(SettingsFile, ALinkIsFollowedToTheFileItNames) {
  const std::string folder = testing::MakeTempFolder();
  ASSERT_EQ(::mkdir((folder + "dotfiles").c_str(), 0755), 0);
  { std::ofstream(folder + "dotfiles/registry.reg") << "REGEDIT4\n"; }
  ASSERT_EQ(::mkdir((folder + "config").c_str(), 0755), 0);
  const std::string link = folder + "config/registry.reg";
  ASSERT_EQ(::symlink("../dotfiles/registry.reg", link.c_str()), 0);
  Hive hive;
  HiveValue value;
  value.name = std::string(kDatabaseValue);
  value.text = "/srv/addresses/";
  hive.Set(SettingsSectionPath(), value);
  ASSERT_TRUE(CanWriteSettingsFile(link));
  WriteSettingsFile(link, hive);
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  const SettingsFileContents read = ReadSettingsFile(folder + "dotfiles/registry.reg");
  ASSERT_EQ(read.state, SettingsFileState::kRead);
  EXPECT_NE(read.hive.FindValue("HKEY_CURRENT_USER\\Software\\Mervane\\Quillory", "Database"),
            nullptr);
}

}  // namespace
}  // namespace quillory
