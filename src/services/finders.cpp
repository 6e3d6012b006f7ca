#include "services/finders.hpp"

#include <sys/stat.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <optional>
#include <queue>
#include <string_view>

#include "services/filesystem.hpp"
#include "services/walker.hpp"
#include "util/text.hpp"

namespace velmora::services::finders {
namespace {

using models::file::LargeFileItem;
using models::file::LargeFolderItem;
using walker::Entry;
using walker::Type;
using walker::Walker;

bool is_hidden_name(std::string_view name) { return name.size() > 1 && name.front() == '.'; }

// Last path component; the whole text when there is none (as for "/").
std::string_view last_component(std::string_view path) {
  std::string_view p = path;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  size_t slash = p.rfind('/');
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  return name.empty() ? path : name;
}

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

// A found file before it becomes a record: only the files that make the cut get a path.
struct Found {
  uint64_t size;
  uint64_t seq;  // walk order
  LargeFileItem item;
};

// Larger first; equal sizes in walk order.
struct Ahead {
  bool operator()(const Found& a, const Found& b) const {
    return a.size != b.size ? a.size > b.size : a.seq < b.seq;
  }
};

}  // namespace

std::vector<LargeFileItem> find_large_files(const std::string& target, uint64_t min_size, uint64_t limit) {
  // A NUL byte would cut the path short at the system call: it names nothing that exists.
  if (limit == 0 || text::contains_nul(target)) return {};
  // The best `limit` so far, the weakest on top: memory follows the limit, not the tree.
  std::priority_queue<Found, std::vector<Found>, Ahead> best;
  uint64_t seq = 0;

  Walker walk(target);
  while (const Entry* e = walk.next()) {
    if (e->is_error()) continue;
    // Hidden names count below the target only: a hidden folder chosen as the target is searched.
    if (e->depth() > 0 && is_hidden_name(e->name())) {
      if (e->type() == Type::directory) walk.skip_subtree();
      continue;
    }
    if (e->type() != Type::regular) continue;
    const struct statx* st = e->stat();
    if (!st || !(st->stx_mask & STATX_SIZE)) continue;
    uint64_t size = st->stx_size;
    uint64_t order = seq++;
    if (size < min_size) continue;
    if (best.size() == limit && !Ahead{}(Found{size, order, {}}, best.top())) continue;

    LargeFileItem item;
    item.path = e->path();
    item.name = std::string(e->depth() == 0 ? last_component(item.path) : e->name());
    item.size = size;
    item.modified = modified_seconds(*st);
    item.category = std::string(filesystem::get_file_category(extension_of(item.name), false));
    item.readable_size = filesystem::format_bytes(size);
    best.push(Found{size, order, std::move(item)});
    if (best.size() > limit) best.pop();
  }

  std::vector<LargeFileItem> out(best.size());
  for (size_t i = out.size(); i-- > 0;) {
    out[i] = std::move(const_cast<Found&>(best.top()).item);
    best.pop();
  }
  return out;
}

std::vector<LargeFolderItem> find_large_folders(const std::string& target, uint64_t limit) {
  if (limit == 0 || text::contains_nul(target)) return {};
  std::vector<LargeFolderItem> folders;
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
    folders.push_back(std::move(item));
  }

  // Each folder is measured by its own task; the list keeps the read order.
  tbb::parallel_for(
      tbb::blocked_range<size_t>(0, folders.size(), 1),
      [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i != r.end(); ++i) {
          filesystem::DirTotal t = filesystem::get_dir_size_and_count(folders[i].path);
          folders[i].size = t.bytes;
          folders[i].file_count = t.files;
          folders[i].folder_count = t.dirs;
          folders[i].readable_size = filesystem::format_bytes(t.bytes);
        }
      },
      tbb::simple_partitioner());

  std::stable_sort(folders.begin(), folders.end(),
                   [](const LargeFolderItem& a, const LargeFolderItem& b) { return a.size > b.size; });
  if (folders.size() > limit) folders.resize(limit);
  return folders;
}

}  // namespace velmora::services::finders
