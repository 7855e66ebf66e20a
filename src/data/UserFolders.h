#pragma once

#include <string>

namespace quillory {

// Where a user's own files live, by the XDG base directory rules, so that the program and
// quillory-table agree on them.

// The folder an installed program keeps the user's table in: "$XDG_DATA_HOME/quillory/", or
// "~/.local/share/quillory/" when XDG_DATA_HOME is not set or not an absolute path (a relative
// value is ignored, for every XDG variable). Ends in "/".
std::string UserDataFolder();

// The folder of the user's configuration: "$XDG_CONFIG_HOME/quillory/", or "~/.config/quillory/"
// (the settings file lies there: SettingsFile.h). Ends in "/".
std::string UserConfigFolder();

}  // namespace quillory
