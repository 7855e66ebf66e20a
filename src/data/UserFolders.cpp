#include "data/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quillory {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (home.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
      home = entry->pw_dir;
    }
  }
  return home.empty() ? std::string("/") : home;
}

// An XDG base folder: the variable's value when it is set to an absolute path, else the fallback
// below the home folder. A relative value is ignored, as the base directory rules say: it would
// name a different folder for every folder the program is started in.
std::string BaseFolder(const char* variable, const char* below_home) {
  std::string folder = Environment(variable);
  if (folder.empty() || folder.front() != '/') folder = HomeFolder() + below_home;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string UserDataFolder() { return BaseFolder("XDG_DATA_HOME", "/.local/share") + "/quillory/"; }

std::string UserConfigFolder() { return BaseFolder("XDG_CONFIG_HOME", "/.config") + "/quillory/"; }

}  // namespace quillory
