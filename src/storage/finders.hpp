#pragma once
// What takes the most room below a directory: the largest regular files, and the first-level
// folders by the size of everything below them.
#include <cstdint>
#include <string>
#include <vector>

#include <string_view>
#include <sys/types.h>

#include "storage/records.hpp"
#include "storage/walker.hpp"

namespace velmora::storage::finders {

inline constexpr uint64_t kDefaultLargeFileMinSize = 52428800;  // 50 MiB
inline constexpr uint64_t kDefaultLargeFileLimit = 100;
inline constexpr uint64_t kDefaultLargeFolderLimit = 50;

// The user's trash folder (the one the trash view lists), by identity; the large-file and the
// duplicate finders leave it out below their target, so trashed copies are not offered again.
struct TrashFolder {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  static TrashFolder of_user();
  // Whether the directory entry `name` of `dirfd` (inode number `d_ino` as read) is it.
  bool is(int dirfd, std::string_view name, uint64_t d_ino) const;
};

// Regular files of at least `min_size` bytes below `target` (the target itself when it is a
// file), largest first, equal sizes in walk order, at most `limit`. Entries below the target
// whose name starts with "." (and is not ".") are left out with everything below them, and so is
// the user's trash folder; the target's own name is not judged. Links below the target are not followed. Unreadable parts
// only shrink the answer.
std::vector<storage::LargeFileItem> find_large_files(const std::string& target, uint64_t min_size,
                                                          uint64_t limit);

// The target's direct subdirectories (links to directories included, names starting with "."
// left out), each measured over its whole tree, largest first, equal sizes in read order, at
// most `limit`. A target that cannot be read gives the empty list.
std::vector<storage::LargeFolderItem> find_large_folders(const std::string& target, uint64_t limit);

// get_dir_size_and_count of every root, in one parallel walk (index for index).
std::vector<storage::walker::DirTotal> measure_trees(const std::vector<std::string>& roots);

}  // namespace velmora::storage::finders
