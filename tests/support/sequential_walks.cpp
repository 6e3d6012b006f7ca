/*
 * Collects large files, large folders and sized files with plain walks on the calling thread. The
 * two file searches share the same trash check and skip entries whose size was not reported. Large
 * files pass through a bounded queue that holds the best seen so far, while large folders are all
 * measured, then sorted and cut. Equal sizes keep the order in which the walk met them.
 */
#include "support/sequential_walks.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <optional>
#include <queue>
#include <string_view>

#include "storage/scan_accounting.hpp"
#include "storage/finders.hpp"
#include "storage/walker.hpp"
#include "platform/text.hpp"

namespace velmora::test {
namespace {

using storage::LargeFileItem;
using storage::LargeFolderItem;
using storage::walker::Entry;
using storage::walker::Type;
using storage::walker::Walker;

// Trailing slashes are dropped first, so "/a/b//" gives "b". For "/" nothing follows the slash,
// and the path itself is returned.
std::string_view last_component(std::string_view path) {
  std::string_view p = path;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  size_t slash = p.rfind('/');
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  return name.empty() ? path : name;
}

// "a.tar.gz" gives "gz", while ".bashrc" and "notes." give an empty extension, as does one that is
// not valid UTF-8.
std::string_view extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view ext = name.substr(dot + 1);
  return platform::text::is_valid_utf8(ext) ? ext : std::string_view{};
}

// Matches by device and inode, so the path by which the walk got there does not matter. The root
// is exempt: a walk started in the trash folder goes ahead.
bool is_trash(const storage::finders::TrashFolder& trash, const Entry& e) {
  if (!trash.known || e.depth() == 0 || e.type() != Type::directory) return false;
  const struct statx* st = e.stat();
  return st && makedev(st->stx_dev_major, st->stx_dev_minor) == trash.dev && st->stx_ino == trash.ino;
}

struct Found {
  uint64_t size;
  uint64_t seq;
  LargeFileItem item;
};
// As the queue's comparator this puts the worst entry on top: the smallest size and, among equals,
// the one met last.
struct Ahead {
  bool operator()(const Found& a, const Found& b) const { return a.size != b.size ? a.size > b.size : a.seq < b.seq; }
};

}  // namespace

// Returning early for a limit of 0 also keeps best.top() from being called on an empty queue
// below.
std::vector<LargeFileItem> sequential_large_files(const std::string& target, uint64_t min_size, uint64_t limit) {
  if (limit == 0 || platform::text::contains_nul(target)) return {};
  const auto trash = storage::finders::TrashFolder::of_user();
  std::priority_queue<Found, std::vector<Found>, Ahead> best;
  uint64_t seq = 0;
  Walker walk(target);
  while (const Entry* e = walk.next()) {
    if (e->is_error()) continue;
    // A hidden directory needs its subtree skipped as well, or the walk would go on to its
    // contents.
    if (e->depth() > 0 && e->name().size() > 1 && e->name()[0] == '.') {
      if (e->type() == Type::directory) walk.skip_subtree();
      continue;
    }
    if (is_trash(trash, *e)) {
      walk.skip_subtree();
      continue;
    }
    if (e->type() != Type::regular) continue;
    const struct statx* st = e->stat();
    if (!st || !(st->stx_mask & STATX_SIZE)) continue;
    uint64_t size = st->stx_size;
    uint64_t order = seq++;
    if (size < min_size) continue;
    // Skips building an item that would be popped at once. With limit 2 and sizes 10 and 5 held,
    // another 5 is turned away as the later one, while a 6 enters and pushes out the old 5.
    if (best.size() == limit && !Ahead{}(Found{size, order, {}}, best.top())) continue;
    LargeFileItem item;
    item.path = e->path();
    item.name = std::string(e->depth() == 0 ? last_component(item.path) : e->name());
    item.size = size;
    if ((st->stx_mask & STATX_MTIME) && st->stx_mtime.tv_sec >= 0) item.modified = st->stx_mtime.tv_sec;
    item.category = std::string(storage::scan_accounting::get_file_category(extension_of(item.name), false));
    item.readable_size = platform::text::format_bytes(size);
    best.push(Found{size, order, std::move(item)});
    if (best.size() > limit) best.pop();
  }
  std::vector<LargeFileItem> out(best.size());
  // The queue yields the worst first, so the result is filled from the back and ends up largest
  // first.
  for (size_t i = out.size(); i-- > 0;) {
    // top() is const, hence the cast. Moving the item out leaves size and seq intact, which are
    // all that pop() compares.
    out[i] = std::move(const_cast<Found&>(best.top()).item);
    best.pop();
  }
  return out;
}

std::vector<LargeFolderItem> sequential_large_folders(const std::string& target, uint64_t limit) {
  if (limit == 0 || platform::text::contains_nul(target)) return {};
  std::vector<LargeFolderItem> folders;
  Walker walk(target, {.min_depth = 1, .max_depth = 1});
  while (const Entry* e = walk.next()) {
    if (e->is_error() || e->name().starts_with('.')) continue;
    bool is_dir = e->type() == Type::directory;
    if (e->type() == Type::symlink) {
      struct stat st {};
      // Flag 0 follows the link, so a link to a directory counts as a folder. A broken link fails
      // here and is dropped.
      is_dir = ::fstatat(e->dir_fd(), e->name().data(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (!is_dir) continue;
    LargeFolderItem item;
    item.path = e->path();
    item.name = std::string(e->name());
    storage::walker::DirTotal t = storage::walker::get_dir_size_and_count(item.path);
    item.size = t.bytes;
    item.file_count = t.files;
    item.folder_count = t.dirs;
    item.readable_size = platform::text::format_bytes(t.bytes);
    folders.push_back(std::move(item));
  }
  std::stable_sort(folders.begin(), folders.end(),
                   [](const LargeFolderItem& a, const LargeFolderItem& b) { return a.size > b.size; });
  // The cut has to wait for the sort, since any folder, even the last one met, may be the largest.
  if (folders.size() > limit) folders.resize(limit);
  return folders;
}

std::vector<storage::duplicates::SizedFile> sequential_sized_files(const std::string& root, uint64_t min_size) {
  const auto trash = storage::finders::TrashFolder::of_user();
  std::vector<storage::duplicates::SizedFile> files;
  Walker walk(root);
  while (const Entry* e = walk.next()) {
    if (e->is_error()) continue;
    if (is_trash(trash, *e)) {
      walk.skip_subtree();
      continue;
    }
    if (e->type() != Type::regular) continue;
    const struct statx* st = e->stat();
    if (!st || !(st->stx_mask & STATX_SIZE)) continue;
    uint64_t size = st->stx_size;
    // Empty files are left out even when min_size is 0. Hidden files are kept here, unlike in
    // sequential_large_files.
    if (size == 0 || size < min_size) continue;
    // Major number in the high 32 bits, minor in the low: 8 and 1 give 0x800000001.
    uint64_t dev = (static_cast<uint64_t>(st->stx_dev_major) << 32) | st->stx_dev_minor;
    files.push_back(storage::duplicates::SizedFile{e->path(), size, dev, st->stx_ino});
  }
  return files;
}

}  // namespace velmora::test
