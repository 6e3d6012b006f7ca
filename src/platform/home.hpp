#pragma once
#include <optional>
#include <string>

namespace velmora::platform {

// The user's home directory: $HOME when set and non-empty, else the password database.
std::optional<std::string> home_directory();

// The home directory, or "/home" when there is none (default root of scans and the catalogue).
std::string home_or_default();

// The user's data folder: XDG_DATA_HOME when it is an absolute path, else <home>/.local/share.
std::optional<std::string> user_data_directory();

// The trash that both moving to the trash and the trash view use: $XDG_DATA_HOME/Trash when
// XDG_DATA_HOME is an absolute path, else <home>/.local/share/Trash.
std::optional<std::string> user_trash_directory();

}  // namespace velmora::platform
