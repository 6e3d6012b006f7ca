#pragma once
// Permanent removal that never follows a symbolic link: a link is removed itself, a directory is
// emptied through file descriptors (openat with O_NOFOLLOW, unlinkat) so that a link met inside
// the tree, or one swapped in while the removal runs, is unlinked rather than entered. The walk
// does not cross into another file system; a mount point below the tree makes the removal fail.
#include <string>

#include "util/result.hpp"

namespace velmora::services::nofollow_removal {

// Removes the entry `name` of the directory open as `dir_fd`: a directory with its whole tree,
// anything else as a single entry. On failure the text is the system's description of the first
// error met; whatever could be removed is gone, the rest stays.
Status remove_entry_at(int dir_fd, const char* name);

// The same for a path. The last component is never followed; the components before it are.
// Trailing slashes are ignored, so "link/" removes the link. A last component "." or ".." is
// resolved first, so the directory it names is the one removed.
Status remove_path(const std::string& path);

}  // namespace velmora::services::nofollow_removal
