#pragma once

#include <string>

namespace quillory {

// Where a user's own files live, by the XDG base directory rules, so that the program and
// quillory-table agree on them.

// The folder an installed program keeps the user's table in: "$XDG_DATA_HOME/quillory/", or
// "~/.local/share/quillory/" when XDG_DATA_HOME is not set or not an absolute path (a relative
// value is ignored, for every XDG variable). Ends in "/".
std::string UserDataFolder();

// The settings hive file: $QUILLORY_REGISTRY when set (made absolute), else
// "$XDG_CONFIG_HOME/quillory/registry.reg", or "~/.config/quillory/registry.reg".
std::string SettingsFilePath();

}  // namespace quillory
