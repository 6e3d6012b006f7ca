#include "maintenance/leftovers.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "maintenance/applications.hpp"
#include "platform/directory.hpp"
#include "platform/fd.hpp"
#include "platform/paths.hpp"
#include "platform/home.hpp"
#include "platform/text.hpp"
#include "storage/tree_removal.hpp"

namespace velmora::maintenance::apps {

namespace {

// Entries of the configuration, cache, data and state folders that belong to the desktop or to
// the user rather than to one application. Offering them as leftovers (preselected) would invite
// the user to trash their trash, their menus or their keyrings.
constexpr std::string_view kDesktopEntries[] = {
    "Trash",         "applications", "autostart",          "icons",           "mime",
    "fonts",         "themes",       "sounds",             "desktop-directories", "menus",
    "keyrings",      "gvfs-metadata", "recently-used.xbel", "user-dirs.dirs",  "user-dirs.locale",
    "mimeapps.list", "dconf",        "gtk-2.0",            "gtk-3.0",         "gtk-4.0",
    "pulse",         "systemd",      "xdg-desktop-portal", "nautilus",        "gnome-session",
    "evolution-data-server", "tracker3", "flatpak",        "snap",
};

// Velmora's own history, web data and cache.
constexpr std::string_view kOwnEntries[] = {"com.velmora.utility"};

bool is_left_out_name(std::string_view name) {
  for (std::string_view n : kDesktopEntries)
    if (name == n) return true;
  for (std::string_view n : kOwnEntries)
    if (name == n) return true;
  return false;
}

struct Identity {
  dev_t dev;
  ino_t ino;
  bool operator==(const Identity&) const = default;
};

// A folder and every folder above it, by identity, walking ".." on the real tree: whatever the
// path text says (links, XDG_DATA_HOME pointing into another folder, a bind mount), removing any
// of these would remove the folder too. Nothing when the folder does not exist.
void add_folder_and_ancestors(const std::optional<std::string>& path, std::vector<Identity>& out) {
  if (!path) return;
  platform::UniqueFd dir(open(path->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!dir || fstat(dir.get(), &st) != 0) return;
  for (;;) {
    const Identity here{st.st_dev, st.st_ino};
    if (std::find(out.begin(), out.end(), here) == out.end()) out.push_back(here);
    platform::UniqueFd parent(openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat up {};
    if (!parent || fstat(parent.get(), &up) != 0) return;
    if (Identity{up.st_dev, up.st_ino} == here) return;  // the root is its own parent
    dir = std::move(parent);
    st = up;
  }
}

// What must never be offered, by identity: the trash the trash view lists and Velmora's own data
// folder, and every folder that holds either of them.
std::vector<Identity> held_identities() {
  std::vector<Identity> held;
  add_folder_and_ancestors(platform::user_trash_directory(), held);
  if (auto data = platform::user_data_directory()) {
    for (std::string_view own : kOwnEntries) add_folder_and_ancestors(platform::join_path(*data, own), held);
  }
  return held;
}

// Judged on what the entry leads to: a link to the trash holds it as much as the trash does.
bool holds_ours(const std::vector<Identity>& held, int dir_fd, const std::string& name) {
  struct stat st {};
  if (fstatat(dir_fd, name.c_str(), &st, 0) != 0) return false;
  return std::find(held.begin(), held.end(), Identity{st.st_dev, st.st_ino}) != held.end();
}

}  // namespace

std::vector<maintenance::AppLeftoverCandidate> scan_application_leftovers(
    const std::optional<std::string>& filter, const std::optional<std::string>& home,
    const InstalledAppsSource& installed) {
  if (!home) return {};
  // No entry name holds a NUL byte, so such a filter keeps nothing.
  if (filter && platform::text::contains_nul(*filter)) return {};

  std::unordered_set<std::string> names, ids;
  for (const auto& app : installed()) {
    names.insert(platform::text::to_lower(app.name));
    ids.insert(platform::text::to_lower(app.id));
  }
  const std::optional<std::string> wanted =
      filter ? std::optional(platform::text::to_lower(*filter)) : std::nullopt;
  const std::vector<Identity> held = held_identities();

  struct Folder {
    const char* rel;
    const char* label;
  };
  static constexpr Folder kFolders[] = {{".config", "Configuration"},
                                        {".cache", "Cache"},
                                        {".local/share", "Application Data"},
                                        {".local/state", "State"}};

  std::vector<maintenance::AppLeftoverCandidate> groups;
  std::unordered_map<std::string, size_t> group_of;  // exact (case-sensitive) name -> index
  for (const Folder& folder : kFolders) {
    const std::string dir_path = platform::join_path(*home, folder.rel);
    platform::Directory dir(dir_path);
    std::string_view entry;
    unsigned char type;
    while (dir.next(entry, type)) {
      std::string raw_name(entry);
      if (raw_name.empty() || raw_name.front() == '.') continue;  // also "." and ".."
      if (is_left_out_name(raw_name)) continue;
      std::string name = platform::text::lossy_utf8(raw_name);
      if (wanted && platform::text::to_lower(name).find(*wanted) == std::string::npos) continue;
      if (holds_ours(held, dir.fd(), raw_name)) continue;

      const std::string path = platform::join_path(dir_path, raw_name);
      struct stat st {};
      if (stat(path.c_str(), &st) != 0) continue;
      uint64_t size = 0, files = 1;
      if (S_ISDIR(st.st_mode)) {
        auto total = storage::tree_removal::measure_path(path, storage::tree_removal::Start::followed);
        size = total.bytes;
        files = total.files;
      } else {
        size = static_cast<uint64_t>(st.st_size);
      }
      if (size == 0) continue;

      auto [it, fresh] = group_of.try_emplace(name, groups.size());
      if (fresh) {
        maintenance::AppLeftoverCandidate group;
        group.app_name = name;
        group.app_id = name;
        groups.push_back(std::move(group));
      }
      maintenance::AppLeftoverItem item;
      item.path = platform::text::lossy_utf8(path);
      item.category = folder.label;
      item.size_bytes = size;
      item.size_readable = platform::text::format_bytes(size);
      item.file_count = files;
      item.is_selected = true;
      groups[it->second].items.push_back(std::move(item));
    }
  }

  for (auto& group : groups) {
    std::string lower = platform::text::to_lower(group.app_name);
    group.is_app_installed = names.count(lower) != 0 || ids.count(lower) != 0;
    for (const auto& item : group.items) group.total_size_bytes += item.size_bytes;
    group.total_size_readable = platform::text::format_bytes(group.total_size_bytes);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return a.total_size_bytes > b.total_size_bytes;
  });
  return groups;
}

std::vector<maintenance::AppLeftoverCandidate> scan_application_leftovers(const std::optional<std::string>& filter) {
  return scan_application_leftovers(filter, platform::home_directory(),
                                    [] { return scan_installed_applications(); });
}

}  // namespace velmora::maintenance::apps
