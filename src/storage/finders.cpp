#include "storage/finders.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/directory.hpp"
#include "platform/paths.hpp"
#include "platform/home.hpp"
#include "storage/parallel_walk.hpp"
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

bool is_hidden_name(std::string_view name) { return name.size() > 1 && name.front() == '.'; }

// The part after the last dot, unless that dot starts the name; empty when there is none or it
// is not valid UTF-8.
std::string_view extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view ext = name.substr(dot + 1);
  return text::is_valid_utf8(ext) ? ext : std::string_view{};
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
  item.readable_size = text::format_bytes(st.stx_size);
  return item;
}

// A found file before it becomes a record: only the files that make the cut get a path.
struct Found {
  uint64_t size;
  OrderKey key;  // walk order
  LargeFileItem item;
};

struct NoExtra {};

}  // namespace

TrashFolder TrashFolder::of_user() {
  TrashFolder t;
  auto dir = user_trash_directory();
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
  if (limit == 0 || text::contains_nul(target)) return {};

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
  using Job = storage::walker::DirJob<NoExtra>;
  struct Local {
    storage::scan_accounting::TopN<Found> best;
    std::unique_ptr<char[]> buffer{new char[platform::DirReader::kBufferSize]};
    explicit Local(size_t n) : best(n) {}
  };
  tbb::enumerable_thread_specific<Local> locals(keep);

  auto visit = [&](Job& job, const std::shared_ptr<storage::walker::DirNode>& self, auto& add) {
    Local& local = locals.local();
    platform::DirReader reader(self->fd, local.buffer.get());
    std::string_view name;
    unsigned char d_type;
    uint32_t index = 0;
    while (reader.next(name, d_type)) {
      const uint32_t i = index++;
      // Hidden names count below the target only: a hidden folder chosen as the target is searched.
      if (is_hidden_name(name)) continue;
      struct statx st;
      bool have_stat = false;
      Type type = storage::walker::type_of_dtype(d_type);
      if (d_type == DT_UNKNOWN) {
        if (statx(self->fd, name.data(), kStatFlags, kStatMask, &st) != 0) continue;  // vanished
        have_stat = true;
        type = storage::walker::type_of_mode(st.stx_mode);
      }
      if (type == Type::directory) {
        if (trash.is(self->fd, name, reader.ino())) continue;
        add(Job{self, std::string(name), platform::join_path(job.path, name), job.depth + 1,
                storage::walker::child_key(job.key, i), {}});
        continue;
      }
      if (type != Type::regular) continue;
      if (!have_stat && statx(self->fd, name.data(), kStatFlags, kStatMask, &st) != 0) continue;
      if (!(st.stx_mask & STATX_SIZE)) continue;
      const uint64_t size = st.stx_size;
      if (size < min_size || !local.best.may_admit(size)) continue;
      OrderKey key = storage::walker::child_key(job.key, i);
      if (!local.best.admits(size, key)) continue;
      local.best.push(Found{size, std::move(key), file_item(platform::join_path(job.path, name), std::string(name), st)});
    }
  };
  storage::walker::walk_parallel(Job{nullptr, {}, target, 0, {}, {}}, visit, [](Job&, int) {});

  storage::scan_accounting::TopN<Found> best(keep);
  for (auto& local : locals) best.merge(std::move(local.best));
  std::vector<LargeFileItem> out;
  for (auto& f : best.take_sorted()) out.push_back(std::move(f.item));
  return out;
}

std::vector<storage::walker::DirTotal> measure_trees(const std::vector<std::string>& roots) {
  struct Extra {
    size_t root = 0;
  };
  using Job = storage::walker::DirJob<Extra>;
  struct Counts {
    std::vector<storage::walker::DirTotal> totals;
    std::unique_ptr<char[]> buffer{new char[platform::DirReader::kBufferSize]};
  };
  const size_t n = roots.size();
  tbb::enumerable_thread_specific<Counts> counts;

  auto visit = [&](Job& job, const std::shared_ptr<storage::walker::DirNode>& self, auto& add) {
    Counts& c = counts.local();
    if (c.totals.size() != n) c.totals.resize(n);
    storage::walker::DirTotal& t = c.totals[job.extra.root];
    platform::DirReader reader(self->fd, c.buffer.get());
    std::string_view name;
    unsigned char d_type;
    while (reader.next(name, d_type)) {
      struct statx st;
      bool have_stat = false;
      if (d_type == DT_UNKNOWN) {
        if (statx(self->fd, name.data(), kStatFlags, STATX_TYPE | STATX_SIZE, &st) != 0) continue;
        have_stat = true;
        d_type = S_ISDIR(st.stx_mode) ? DT_DIR : S_ISREG(st.stx_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (d_type == DT_DIR) {
        ++t.dirs;
        add(Job{self, std::string(name), {}, job.depth + 1, {}, job.extra});
      } else if (d_type == DT_REG) {
        ++t.files;
        if (have_stat || statx(self->fd, name.data(), kStatFlags, STATX_SIZE, &st) == 0) t.bytes += st.stx_size;
      }
    }
  };
  std::vector<Job> jobs;
  jobs.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // A NUL byte would cut the path short at the system call and measure another directory.
    if (!text::contains_nul(roots[i])) jobs.push_back(Job{nullptr, {}, roots[i], 0, {}, Extra{i}});
  }
  storage::walker::walk_parallel(std::move(jobs), visit, [](Job&, int) {});

  std::vector<storage::walker::DirTotal> out(n);
  for (auto& c : counts) {
    for (size_t i = 0; i < c.totals.size(); ++i) {
      out[i].bytes += c.totals[i].bytes;
      out[i].files += c.totals[i].files;
      out[i].dirs += c.totals[i].dirs;
    }
  }
  return out;
}

std::vector<LargeFolderItem> find_large_folders(const std::string& target, uint64_t limit) {
  if (limit == 0 || text::contains_nul(target)) return {};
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
    folders[i].readable_size = text::format_bytes(totals[i].bytes);
  }

  std::stable_sort(folders.begin(), folders.end(),
                   [](const LargeFolderItem& a, const LargeFolderItem& b) { return a.size > b.size; });
  if (folders.size() > limit) folders.resize(limit);
  return folders;
}

}  // namespace velmora::storage::finders
