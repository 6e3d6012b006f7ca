/*
 * Walks four fixed folders under the home directory and groups their visible entries by name, so
 * that one program's configuration, cache, data and state end up in one candidate. The names and
 * ids of installed apps are gathered before the walk. Afterwards each group is totalled and
 * checked against them: a match is flagged, not dropped. The groups are returned largest first.
 */
#include "services/leftovers.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "services/apps.hpp"
#include "services/filesystem.hpp"
#include "services/home.hpp"
#include "services/walker.hpp"
#include "util/text.hpp"

namespace velmora::services::apps {

std::vector<models::AppLeftoverCandidate> scan_application_leftovers(
    const std::optional<std::string>& filter, const std::optional<std::string>& home,
    const InstalledAppsSource& installed) {
  if (!home) return {};
  // No entry name holds a NUL byte, so such a filter keeps nothing.
  if (filter && text::contains_nul(*filter)) return {};

  std::unordered_set<std::string> names, ids;
  for (const auto& app : installed()) {
    names.insert(text::to_lower(app.name));
    ids.insert(text::to_lower(app.id));
  }
  const std::optional<std::string> wanted = filter ? std::optional(text::to_lower(*filter)) : std::nullopt;

  struct Folder {
    const char* rel;
    const char* label;
  };
  static constexpr Folder kFolders[] = {{".config", "Configuration"},
                                        {".cache", "Cache"},
                                        {".local/share", "Application Data"},
                                        {".local/state", "State"}};

  std::vector<models::AppLeftoverCandidate> groups;
  std::unordered_map<std::string, size_t> group_of;  // exact (case-sensitive) name -> index
  for (const Folder& folder : kFolders) {
    const std::string dir_path = walker::join_path(*home, folder.rel);
    DIR* dir = opendir(dir_path.c_str());
    if (!dir) continue;
    while (dirent* entry = readdir(dir)) {
      std::string raw_name = entry->d_name;
      if (raw_name.empty() || raw_name.front() == '.') continue;  // also "." and ".."
      // Filtering and grouping use the converted text, while the path below keeps the raw bytes so
      // that stat still finds the entry.
      std::string name = text::lossy_utf8(raw_name);
      if (wanted && text::to_lower(name).find(*wanted) == std::string::npos) continue;

      const std::string path = walker::join_path(dir_path, raw_name);
      struct stat st {};
      // stat follows links, so a link is judged by its target and a dangling one is skipped.
      if (stat(path.c_str(), &st) != 0) continue;
      uint64_t size = 0, files = 1;
      if (S_ISDIR(st.st_mode)) {
        auto total = filesystem::get_dir_size_and_count(path);
        size = total.bytes;
        files = total.files;
      } else {
        size = static_cast<uint64_t>(st.st_size);
      }
      // Checked before the group is made, so each group holds at least one item.
      if (size == 0) continue;

      // The map holds indexes because push_back may move the groups. If "foo" is first met in
      // .config as group 0, meeting it again in .cache gives fresh = false and index 0, and the
      // item joins that group.
      auto [it, fresh] = group_of.try_emplace(name, groups.size());
      if (fresh) {
        models::AppLeftoverCandidate group;
        group.app_name = name;
        group.app_id = name;
        groups.push_back(std::move(group));
      }
      models::AppLeftoverItem item;
      item.path = text::lossy_utf8(path);
      item.category = folder.label;
      item.size_bytes = size;
      item.size_readable = filesystem::format_bytes(size);
      item.file_count = files;
      item.is_selected = true;
      groups[it->second].items.push_back(std::move(item));
    }
    closedir(dir);
  }

  for (auto& group : groups) {
    std::string lower = text::to_lower(group.app_name);
    // The whole lowercased name has to match: a folder "Foo" matches an app named "foo", but
    // "foo-data" does not.
    group.is_app_installed = names.count(lower) != 0 || ids.count(lower) != 0;
    for (const auto& item : group.items) group.total_size_bytes += item.size_bytes;
    group.total_size_readable = filesystem::format_bytes(group.total_size_bytes);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return a.total_size_bytes > b.total_size_bytes;
  });
  return groups;
}

std::vector<models::AppLeftoverCandidate> scan_application_leftovers(const std::optional<std::string>& filter) {
  return scan_application_leftovers(filter, home_directory(),
                                    [] { return scan_installed_applications(); });
}

}  // namespace velmora::services::apps
