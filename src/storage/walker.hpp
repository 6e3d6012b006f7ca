#pragma once
// A depth-first directory walk on file descriptors (openat + getdents64 + statx), shared by the
// scans and directory totals.
//
// Order and rules:
//  - the root comes first (unless min_depth is 1), then every directory's entries in the order
//    the file system returns them, each directory before its contents;
//  - a root that is a symbolic link is followed; links below the root are never followed;
//  - entries deeper than max_depth are not reported and directories at max_depth are not opened;
//  - skip_subtree() after a directory entry prunes everything below it;
//  - a directory that cannot be opened or read, or an entry that vanished before its type could
//    be read, comes out as an error entry (is_error()), which callers skip.
//
// Nothing is allocated per entry: an entry is a view (directory fd + name) valid until the next
// call to next(). Paths and metadata are built only when a caller asks for them.
//
//   Walker w(root, {.min_depth = 1});
//   while (const Entry* e = w.next()) {
//     if (e->is_error()) continue;
//     if (e->type() == Type::directory && should_prune(*e)) w.skip_subtree();
//     if (e->type() == Type::regular) if (auto* st = e->stat()) total += st->stx_size;
//   }
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/order_key.hpp"

namespace velmora::storage::walker {

// An entry's own type; links are not followed (the root's type is its target's).
enum class Type : uint8_t { regular, directory, symlink, other };

// Type of a file mode, and of a getdents d_type (DT_UNKNOWN gives `other`: stat to learn it).
inline Type type_of_mode(uint32_t mode) {
  if (S_ISREG(mode)) return Type::regular;
  if (S_ISDIR(mode)) return Type::directory;
  if (S_ISLNK(mode)) return Type::symlink;
  return Type::other;
}
inline Type type_of_dtype(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return Type::regular;
    case DT_DIR: return Type::directory;
    case DT_LNK: return Type::symlink;
    default: return Type::other;
  }
}

struct Options {
  uint32_t min_depth = 0;  // 1 leaves the root out
  uint32_t max_depth = std::numeric_limits<uint32_t>::max();
};

class Entry {
 public:
  // The directory holding the entry; for the root it is AT_FDCWD and name() is the root path.
  int dir_fd() const { return dir_fd_; }
  // NUL-terminated, so `name().data()` can go to the *at() calls.
  std::string_view name() const { return name_; }
  uint32_t depth() const { return depth_; }
  bool is_error() const { return error_ != 0; }
  int error() const { return error_; }  // errno of an error entry
  Type type() const { return type_; }

  // statx of the entry (no link followed, except at the root), read on first use and cached;
  // nullptr when it cannot be read. STATX_BASIC_STATS is asked for.
  const struct statx* stat() const;

  // Full path: the root text joined with the names down to this entry.
  std::string path() const;
  // Path of the directory holding the entry (the root text itself for depth-1 entries).
  const std::string& parent_path() const { return *parent_path_; }

 private:
  friend class Walker;
  int dir_fd_ = AT_FDCWD;
  std::string_view name_;
  uint32_t depth_ = 0;
  int error_ = 0;
  Type type_ = Type::other;
  const std::string* parent_path_ = nullptr;
  mutable bool stat_tried_ = false;
  mutable bool stat_ok_ = false;
  mutable struct statx stx_ {};
};

class Walker {
 public:
  explicit Walker(std::string root, Options options = {});
  ~Walker();
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // The next entry, or nullptr when the walk is over.
  const Entry* next();
  // Do not descend into the directory last returned by next(); no effect for other entries.
  void skip_subtree() { descend_ = false; }

 private:
  struct Frame;
  bool open_pending_directory();

  std::string root_;
  std::string empty_;
  Options options_;
  Entry entry_;
  bool started_ = false;
  bool descend_ = false;  // the last entry is a directory to open before reading on
  std::vector<std::unique_ptr<Frame>> stack_;
  std::vector<std::unique_ptr<Frame>> spare_;  // closed frames kept for their buffers
};

struct DirTotal {
  uint64_t bytes = 0;
  uint64_t files = 0;
  uint64_t dirs = 0;
};

// Regular files (apparent size) and directories below `dir`; links are not followed below the
// start, unreadable parts are skipped.
DirTotal get_dir_size_and_count(const std::string& dir);

}  // namespace velmora::storage::walker
