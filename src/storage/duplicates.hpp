#pragma once
// The duplicate finder: files below a directory whose contents are identical, found in three
// narrowing stages (size, partial hash, full hash) so that most files are never read.
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/records.hpp"
#include "platform/result.hpp"

namespace velmora::storage::duplicates {

inline constexpr uint64_t kDefaultMinDuplicateSize = 1024;

// A file the walk kept, with the size and identity the walk saw (ino 0: identity unknown).
struct SizedFile {
  std::string path;
  uint64_t size = 0;
  uint64_t dev = 0;
  uint64_t ino = 0;
};

// Files of identical content, as indices into the list given to group_identical_files,
// ascending (walk order).
struct IdenticalFiles {
  uint64_t size = 0;
  std::string hash;
  std::vector<size_t> members;
};

// The size, partial-hash and full-hash stages over files listed in walk order. Only files that
// share their size are opened, only those that also share their partial hash are read whole.
// A file listed under several names (same dev and ino) counts once, under its first name: it
// is not its own duplicate. Groups come ordered by their first member.
std::vector<IdenticalFiles> group_identical_files(const std::vector<SizedFile>& files);

// The walk stage of find_duplicate_files: the regular files below `root` (whose stat, links
// followed, is `root_st`) of at least `min_size` bytes and not empty, in walk order, the user's
// trash folder left out.
std::vector<SizedFile> list_sized_files(const std::string& root, const struct stat& root_st, uint64_t min_size);

// Groups of identical files below `root` (followed when it is a link; links below it are not),
// the largest reclaimable size first, equal sizes in walk order. Files smaller than `min_size`
// and empty files are left out; a file reached under several names counts once, under the
// first. Fails with "Directory does not exist: <root>" when the root cannot be read.
Result<std::vector<storage::DuplicateGroup>> find_duplicate_files(const std::string& root,
                                                                      uint64_t min_size);

}  // namespace velmora::storage::duplicates
