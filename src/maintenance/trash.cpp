#include "maintenance/trash.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/anchored_path.hpp"
#include "platform/directory.hpp"
#include "platform/paths.hpp"
#include "platform/home.hpp"
#include "platform/path_gate.hpp"
#include "storage/tree_removal.hpp"
#include "platform/regular_file.hpp"
#include "platform/text.hpp"

namespace velmora::maintenance::trash {
namespace {

constexpr std::string_view kRecordSuffix = ".trashinfo";
constexpr const char* kNoRestorePath = "Could not find original restoration path for this item";

bool exists_followed(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// A link counts by its own size (removing it frees nothing more); a directory by its tree; any
// other entry by its length; 0 when it cannot be read.
uint64_t measure_entry(const std::string& path, bool* is_dir) {
  struct stat followed {};
  bool followed_ok = stat(path.c_str(), &followed) == 0;
  if (is_dir) *is_dir = followed_ok && S_ISDIR(followed.st_mode);
  return storage::tree_removal::measure_path(path).bytes;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_plain_file_name(const std::string& id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         !text::contains_nul(id);
}

// One rename that never replaces an existing entry, between held directories.
Status move_no_replace(int from_dir, const std::string& from, const platform::anchored::Resolved& to,
                       const std::string& shown) {
  const char* to_name = to.name.c_str();
  if (renameat2(from_dir, from.c_str(), to.parent.get(), to_name, RENAME_NOREPLACE) == 0) return ok_status();
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without the no-replace flag: check, then rename (a small window remains).
    struct stat st {};
    if (fstatat(to.parent.get(), to_name, &st, AT_SYMLINK_NOFOLLOW) == 0) err = EEXIST;
    else if (renameat(from_dir, from.c_str(), to.parent.get(), to_name) == 0) return ok_status();
    else err = errno;
  }
  if (err == EEXIST) return fail("Restore target '" + text::lossy_utf8(shown) + "' already exists");
  return fail(std::string("Failed to restore file: ") + std::strerror(err));
}

// A trash directory as a held, judged-free directory (the trash is where entries are anyway).
std::optional<platform::anchored::Resolved> held_dir(const std::string& dir) {
  platform::anchored::Options opts;
  opts.follow_final = true;
  auto r = platform::anchored::resolve(dir, opts);
  if (!r || !r->is_directory()) return std::nullopt;
  return std::move(*r);
}

// Removes a record file (never a directory, never through a link) of the info directory.
void unlinkat_record(const std::string& info_dir, const std::string& record) {
  auto info = held_dir(info_dir);
  if (!info) return;
  auto r = platform::anchored::child_of(*info, record);
  if (r && r->exists() && !r->is_directory()) unlinkat(r->parent.get(), r->name.c_str(), 0);
}

// The restore target resolved with its missing parents created (without following links);
// refused when the gate refuses the place.
Result<platform::anchored::Resolved> restore_target(const std::string& target) {
  const auto gate = platform::path_gate::Gate::real();
  // Judge before creating anything: where the walk got to when a parent is missing.
  auto probe = platform::anchored::resolve(target);
  if (probe && probe->exists()) return std::move(*probe);  // taken: the caller says so
  if (!probe) {
    if (!probe.failure().missing()) return fail(probe.failure().refusal(target));
    if (auto v = gate.judge_text(text::lossy_utf8(probe.failure().where)); !v) return fail(v.error());
  } else if (auto v = gate.judge(*probe); !v) {
    return fail(v.error());
  }
  platform::anchored::Options create;
  create.create_missing = true;
  auto resolved = platform::anchored::resolve(target, create);
  if (!resolved) {
    int err = resolved.failure().error;
    if (err == ENOENT || err == ENOTDIR || err == EACCES || err == EROFS || err == ENOSPC) {
      return fail(std::string("Failed to restore file: ") + std::strerror(err));
    }
    return fail(resolved.failure().refusal(target));
  }
  if (auto v = gate.judge(*resolved); !v) return fail(v.error());
  return std::move(*resolved);
}

}  // namespace

TrashDirs trash_dirs_at(const std::string& trash_root) {
  return TrashDirs{platform::join_path(trash_root, "files"), platform::join_path(trash_root, "info")};
}

TrashDirs get_user_trash_dirs() {
  auto root = user_trash_directory();
  return trash_dirs_at(root ? *root : std::string("/home/.local/share/Trash"));
}

TrashInfo parse_trash_info(std::string_view content) {
  TrashInfo info;
  for (const auto& line : text::split_lines(content)) {
    std::string_view l = line;
    if (l.starts_with("Path=")) info.path = std::string(l.substr(5));
    else if (l.starts_with("DeletionDate=")) info.deletion_date = std::string(l.substr(13));
  }
  return info;
}

std::optional<TrashInfo> read_trash_info(const std::string& record_path) {
  // Whoever can write the trash can put a link, a FIFO or a device node under a record's name;
  // only the regular file itself is read.
  auto record = regular_file::read(AT_FDCWD, record_path);
  if (!record || !text::is_valid_utf8(record->bytes)) return std::nullopt;
  return parse_trash_info(record->bytes);
}

std::optional<std::string> decode_restore_path(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '%' && i + 2 < stored.size()) {
      int hi = hex_value(stored[i + 1]), lo = hex_value(stored[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(stored[i]);
  }
  if (out.empty() || out.front() != '/' || text::contains_nul(out)) return std::nullopt;
  size_t start = 1;
  while (start <= out.size()) {
    size_t end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    std::string_view component(out.data() + start, end - start);
    if (component == "." || component == "..") return std::nullopt;
    start = end + 1;
  }
  return out;
}

maintenance::TrashOverview get_trash_overview(const TrashDirs& dirs) {
  maintenance::TrashOverview overview;
  if (exists_followed(dirs.files)) {
    for (const auto& name : platform::list_names(dirs.files)) {
      maintenance::TrashItem item;
      item.id = name;
      item.name = name;
      item.trash_path = platform::join_path(dirs.files, name);
      item.size_bytes = measure_entry(item.trash_path, &item.is_dir);
      item.size_readable = text::format_bytes(item.size_bytes);
      auto info = read_trash_info(platform::join_path(dirs.info, name + std::string(kRecordSuffix)));
      if (info && info->path && !info->path->empty()) item.original_path = *info->path;
      else item.original_path = "Unknown (trashed " + name + ")";
      if (info) item.deletion_date = info->deletion_date;
      overview.total_bytes += item.size_bytes;
      overview.items.push_back(std::move(item));
    }
  }
  std::stable_sort(overview.items.begin(), overview.items.end(),
                   [](const auto& a, const auto& b) { return a.size_bytes > b.size_bytes; });
  overview.file_count = overview.items.size();
  overview.total_readable = text::format_bytes(overview.total_bytes);
  return overview;
}

maintenance::TrashOverview get_trash_overview() { return get_trash_overview(get_user_trash_dirs()); }

Status restore_item_from_trash(const TrashDirs& dirs, const std::string& trash_id) {
  const std::string not_found = "Trashed item '" + text::lossy_utf8(trash_id) + "' does not exist";
  if (!is_plain_file_name(trash_id)) return fail(not_found);
  const std::string entry = platform::join_path(dirs.files, trash_id);
  const std::string record = platform::join_path(dirs.info, trash_id + std::string(kRecordSuffix));
  if (!exists_followed(entry)) return fail(not_found);

  auto info = read_trash_info(record);
  if (!info || !info->path || info->path->empty()) return fail(kNoRestorePath);
  auto target = decode_restore_path(*info->path);
  if (!target) return fail(kNoRestorePath);

  auto files = held_dir(dirs.files);
  if (!files) return fail(not_found);
  auto entry_object = platform::anchored::child_of(*files, trash_id);
  if (!entry_object) return fail(not_found);
  auto to = restore_target(*target);
  if (!to) return fail(to.error());
  if (to->exists()) return fail("Restore target '" + text::lossy_utf8(*target) + "' already exists");
  if (auto moved = move_no_replace(entry_object->parent.get(), trash_id, *to, *target); !moved) return moved;
  unlinkat_record(dirs.info, trash_id + std::string(kRecordSuffix));
  return ok_status();
}

Status restore_item_from_trash(const std::string& trash_id) {
  return restore_item_from_trash(get_user_trash_dirs(), trash_id);
}

uint64_t empty_all_trash(const TrashDirs& dirs) {
  uint64_t freed = 0;
  auto files = held_dir(dirs.files);
  if (files) {
    // The gate still judges each entry: a trash put inside a protected place by XDG_DATA_HOME
    // is not emptied there.
    const auto gate = platform::path_gate::Gate::real();
    for (const auto& name : platform::list_names(dirs.files)) {
      auto entry = platform::anchored::child_of(*files, name);
      if (!entry || !entry->exists() || !gate.judge(*entry)) continue;
      uint64_t size = storage::tree_removal::measure_resolved(*entry);
      // A link is removed itself; a directory is emptied without following any link inside.
      if (storage::tree_removal::remove_resolved(*entry)) freed += size;
    }
  }
  // A record goes only once its entry is gone, so what could not be removed can still be
  // restored later.
  auto info = held_dir(dirs.info);
  if (info) {
    for (const auto& name : platform::list_names(dirs.info)) {
      std::string_view n = name;
      if (n.size() > kRecordSuffix.size() && n.ends_with(kRecordSuffix)) {
        std::string entry_name(n.substr(0, n.size() - kRecordSuffix.size()));
        if (files) {
          auto entry = platform::anchored::child_of(*files, entry_name);
          if (!entry || entry->exists()) continue;
        } else {
          struct stat st {};
          bool entry_gone = lstat(platform::join_path(dirs.files, entry_name).c_str(), &st) != 0 && errno == ENOENT;
          if (!entry_gone) continue;
        }
      }
      auto record = platform::anchored::child_of(*info, name);
      if (record && record->exists() && !record->is_directory()) {
        unlinkat(record->parent.get(), record->name.c_str(), 0);
      }
    }
  }
  return freed;
}

uint64_t empty_all_trash() { return empty_all_trash(get_user_trash_dirs()); }

}  // namespace velmora::maintenance::trash
