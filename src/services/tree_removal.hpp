#pragma once
// Permanent removal of a directory tree on file descriptors: every directory is opened below its
// parent without following a link, so a link met anywhere (even one swapped in while we work)
// is removed itself and never entered, and nothing on another file system is touched.
#include <functional>
#include <string>

#include "util/result.hpp"

namespace velmora::services::filesystem {

struct TreeRemovalHooks {
  // Called with a directory's path just before it is opened; lets tests change the tree under
  // the removal.
  std::function<void(const std::string& dir_path)> before_entering;
};

// Removes the directory `path` and everything below it. A link at `path` itself is removed as a
// link. Stops at the first entry that cannot be removed (or lies on another file system) and
// answers why; what was removed before stays removed.
Status remove_directory_tree(const std::string& path, const TreeRemovalHooks& hooks = {});

}  // namespace velmora::services::filesystem
