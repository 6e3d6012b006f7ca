#include "storage/finders.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/paths.hpp"
#include "platform/home.hpp"
#include "storage/entry_source.hpp"
#include "storage/scan_accounting.hpp"
#include "storage/walker.hpp"
#include "platform/text.hpp"

namespace velmora::storage::finders {
namespace {

using storage::LargeFileItem;
using storage::LargeFolderItem;
using storage::walker::Entry;
using storage::walker::OrderKey;
using storage::walker::Type;
using storage::walker::Walker;

constexpr unsigned kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

// The part after the last dot, unless that dot starts the name; empty when there is none or it
// is not valid UTF-8.
std::string_view extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view ext = name.substr(dot + 1);
  return platform::text::is_valid_utf8(ext) ? ext : std::string_view{};
}

std::optional<int64_t> modified_seconds(const struct statx& st) {
  if (!(st.stx_mask & STATX_MTIME) || st.stx_mtime.tv_sec < 0) return std::nullopt;
  return st.stx_mtime.tv_sec;
}

LargeFileItem file_item(std::string path, std::string name, const struct statx& st) {
  LargeFileItem item;
  item.path = std::move(path);
  item.name = std::move(name);
  item.size = st.stx_size;
  item.modified = modified_seconds(st);
  item.category = std::string(storage::scan_accounting::get_file_category(extension_of(item.name), false));
  item.readable_size = platform::text::format_bytes(st.stx_size);
  return item;
}

// A found file before it becomes a record: only the files that make the cut get a path.
struct Found {
  uint64_t size;
  OrderKey key;  // walk order
  LargeFileItem item;
};

// The largest regular files of at least a size, each thread keeping its own best.
class LargestFiles {
 public:
  LargestFiles(size_t keep, uint64_t min_size) : keep_(keep), min_size_(min_size), locals_(keep) {}

  struct Visitor : storage::walker::VisitorBase {
    storage::scan_accounting::TopN<Found>& best;
    uint64_t min_size;

    void entry(storage::walker::ListedEntry& e) {
      if (e.type() != Type::regular) return;
      const struct statx* st = e.stat();
      if (!st || !(st->stx_mask & STATX_SIZE)) return;
      const uint64_t size = st->stx_size;
      if (size < min_size || !best.may_admit(size)) return;
      OrderKey key = e.key();
      if (!best.admits(size, key)) return;
      best.push(Found{size, std::move(key), file_item(e.path(), std::string(e.name()), *st)});
    }
  };
  Visitor enter(const storage::walker::SourceJob&) { return Visitor{{}, locals_.local(), min_size_}; }
  void failed(const storage::walker::SourceJob&, int) {}

  std::vector<Found> take_sorted() {
    storage::scan_accounting::TopN<Found> best(keep_);
    for (auto& local : locals_) best.merge(std::move(local));
    return best.take_sorted();
  }

 private:
  size_t keep_;
  uint64_t min_size_;
  tbb::enumerable_thread_specific<storage::scan_accounting::TopN<Found>> locals_;
};

// Files, bytes and folders below each root, counted by the tag of the root they are under.
class FolderTotals {
 public:
  explicit FolderTotals(size_t roots) : n_(roots) {}

  struct Visitor : storage::walker::VisitorBase {
    storage::walker::DirTotal& t;

    void entry(storage::walker::ListedEntry& e) {
      if (e.type() == Type::directory) {
        ++t.dirs;
      } else if (e.type() == Type::regular) {
        ++t.files;
        if (const struct statx* st = e.stat()) t.bytes += st->stx_size;
      }
    }
  };
  Visitor enter(const storage::walker::SourceJob& dir) {
    std::vector<storage::walker::DirTotal>& totals = locals_.local();
    if (totals.size() != n_) totals.resize(n_);
    return Visitor{{}, totals[dir.extra.tag]};
  }
  void failed(const storage::walker::SourceJob&, int) {}

  std::vector<storage::walker::DirTotal> totals() {
    std::vector<storage::walker::DirTotal> out(n_);
    for (auto& totals : locals_) {
      for (size_t i = 0; i < totals.size(); ++i) {
        out[i].bytes += totals[i].bytes;
        out[i].files += totals[i].files;
        out[i].dirs += totals[i].dirs;
      }
    }
    return out;
  }

 private:
  size_t n_;
  tbb::enumerable_thread_specific<std::vector<storage::walker::DirTotal>> locals_;
};

}  // namespace

TrashFolder TrashFolder::of_user() {
  TrashFolder t;
  auto dir = platform::user_trash_directory();
  struct stat st {};
  if (dir && ::stat(dir->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    t.known = true;
    t.dev = st.st_dev;
    t.ino = st.st_ino;
  }
  return t;
}

bool TrashFolder::is(int dirfd, std::string_view name, uint64_t d_ino) const {
  // The inode number of the entry settles most names without a stat; the name catches a trash
  // folder that is a mount point (whose entry shows the inode under it).
  if (!known || (d_ino != ino && name != "Trash")) return false;
  struct statx st;
  if (statx(dirfd, name.data(), kStatFlags, STATX_INO, &st) != 0) return false;
  return makedev(st.stx_dev_major, st.stx_dev_minor) == dev && st.stx_ino == ino;
}

std::vector<LargeFileItem> find_large_files(const std::string& target, uint64_t min_size, uint64_t limit) {
  // A NUL byte would cut the path short at the system call: it names nothing that exists.
  if (limit == 0 || platform::text::contains_nul(target)) return {};

  struct statx root;
  if (statx(AT_FDCWD, target.c_str(), AT_NO_AUTOMOUNT, kStatMask, &root) != 0) return {};
  switch (storage::walker::type_of_mode(root.stx_mode)) {
    case Type::regular:
      if (!(root.stx_mask & STATX_SIZE) || root.stx_size < min_size) return {};
      return {file_item(target, platform::last_component(target), root)};
    case Type::directory: break;
    default: return {};
  }

  const TrashFolder trash = TrashFolder::of_user();
  const size_t keep = static_cast<size_t>(std::min<uint64_t>(limit, SIZE_MAX));
  LargestFiles sink(keep, min_size);
  std::vector<storage::walker::EntryRoot> roots;
  roots.push_back({target, 0, {}});
  // Hidden names count below the target only: a hidden folder chosen as the target is searched.
  storage::walker::list_entries(std::move(roots), {.skip_hidden = true, .trash = &trash}, sink);
  std::vector<LargeFileItem> out;
  for (auto& f : sink.take_sorted()) out.push_back(std::move(f.item));
  return out;
}

std::vector<storage::walker::DirTotal> measure_trees(const std::vector<std::string>& roots) {
  std::vector<storage::walker::EntryRoot> jobs;
  jobs.reserve(roots.size());
  for (size_t i = 0; i < roots.size(); ++i) {
    // A NUL byte would cut the path short at the system call and measure another directory.
    if (!platform::text::contains_nul(roots[i])) jobs.push_back({roots[i], i, {}});
  }
  FolderTotals sink(roots.size());
  storage::walker::list_entries(std::move(jobs), {.paths = false}, sink);
  return sink.totals();
}

std::vector<LargeFolderItem> find_large_folders(const std::string& target, uint64_t limit) {
  if (limit == 0 || platform::text::contains_nul(target)) return {};
  std::vector<LargeFolderItem> folders;
  std::vector<std::string> paths;
  Walker walk(target, {.min_depth = 1, .max_depth = 1});
  while (const Entry* e = walk.next()) {
    if (e->is_error() || e->name().starts_with('.')) continue;
    bool is_dir = e->type() == Type::directory;
    if (e->type() == Type::symlink) {
      // A link to a directory is measured through the link.
      struct stat st {};
      is_dir = ::fstatat(e->dir_fd(), e->name().data(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (!is_dir) continue;
    LargeFolderItem item;
    item.path = e->path();
    item.name = std::string(e->name());
    paths.push_back(item.path);
    folders.push_back(std::move(item));
  }

  // One walk over all of them, so a big folder is shared out like the rest; the list keeps the
  // read order.
  std::vector<storage::walker::DirTotal> totals = measure_trees(paths);
  for (size_t i = 0; i < folders.size(); ++i) {
    folders[i].size = totals[i].bytes;
    folders[i].file_count = totals[i].files;
    folders[i].folder_count = totals[i].dirs;
    folders[i].readable_size = platform::text::format_bytes(totals[i].bytes);
  }

  std::stable_sort(folders.begin(), folders.end(),
                   [](const LargeFolderItem& a, const LargeFolderItem& b) { return a.size > b.size; });
  if (folders.size() > limit) folders.resize(limit);
  return folders;
}

}  // namespace velmora::storage::finders
