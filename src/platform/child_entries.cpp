/*
 * Lists one directory level by path and builds the paths of its entries, without looking at what
 * the entries are.
 */
#include "platform/child_entries.hpp"

#include <dirent.h>

#include "storage/walker.hpp"

namespace velmora::platform {

std::string child_path(const std::string& dir, std::string_view name) { return storage::walker::join_path(dir, name); }

std::vector<std::string> list_child_names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A directory that cannot be opened looks like an empty one to the caller.
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  closedir(d);
  return names;
}

}  // namespace velmora::platform
