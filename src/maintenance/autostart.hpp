#pragma once
// Autostart entries: the desktop entries the session starts at login, from the user's folder and
// the system's, and switching one of the user's on or off by rewriting it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/records.hpp"
#include "platform/result.hpp"

namespace velmora::maintenance::autostart {

struct AutostartFolders {
  std::optional<std::string> user;  // <home>/.config/autostart; none without a home directory
  std::string system = "/etc/xdg/autostart";
};

// Entries of both folders, user first, sorted by lower-cased name (stable).
std::vector<maintenance::StartupItem> get_startup_items(const AutostartFolders& folders);
std::vector<maintenance::StartupItem> get_startup_items();

// One listed entry from a file's name and content (valid UTF-8); nullopt when it has no Exec.
// id, file_path and the source fields are left for the caller.
std::optional<maintenance::StartupItem> parse_startup_entry(std::string_view file_name,
                                                       std::string_view content);

// The toggle's rewrite of a file's content: every X-GNOME-Autostart-enabled= and Hidden= line
// (after leading blanks) set for `enable`, or both keys added to the entry group when neither is
// present. Every line keeps its line end (LF or CR LF) and the file its final one or the lack of
// it; added lines end like the file's first line.
std::string rewrite_autostart_content(std::string_view content, bool enable);

// Switches a direct .desktop / .desktop.disabled entry of `user_folder` on or off. The file is
// replaced atomically with its mode kept; enabling a ".desktop.disabled" entry also gives it its
// ".desktop" name, so that the listing reports it enabled.
Status toggle_startup_item(const std::string& path, bool enable,
                           const std::optional<std::string>& user_folder);
Status toggle_startup_item(const std::string& path, bool enable);

}  // namespace velmora::maintenance::autostart
