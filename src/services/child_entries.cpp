/*
 * Builds paths from a directory and a name, and lists what lies directly inside a directory, in
 * the unsorted order readdir gives.
 */
#include "services/child_entries.hpp"

#include <dirent.h>

namespace velmora::services {

std::string child_path(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::vector<std::string> list_child_names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // The caller cannot tell a directory that failed to open from an empty one.
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  closedir(d);
  return names;
}

}  // namespace velmora::services
