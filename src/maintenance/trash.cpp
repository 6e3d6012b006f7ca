#include "maintenance/trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/anchored_path.hpp"
#include "platform/directory.hpp"
#include "platform/home.hpp"
#include "platform/judged_dirs.hpp"
#include "platform/path_gate.hpp"
#include "platform/paths.hpp"
#include "platform/regular_file.hpp"
#include "platform/text.hpp"
#include "storage/trash_folders.hpp"
#include "storage/tree_removal.hpp"
#include "storage/walker.hpp"

namespace velmora::maintenance::trash {
namespace {

constexpr std::string_view kRecordSuffix = ".trashinfo";
constexpr const char* kNoRestorePath = "Could not find original restoration path for this item";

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
         !platform::text::contains_nul(id);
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
  if (err == EEXIST) return fail("Restore target '" + platform::text::lossy_utf8(shown) + "' already exists");
  return fail(std::string("Failed to restore file: ") + std::strerror(err));
}

bool is_regular_at(int dir_fd, const std::string& name) {
  struct stat st {};
  return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool is_gone_at(int dir_fd, const std::string& name) {
  struct stat st {};
  return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// The restore target in its folder, the missing folders made where the gate allows it (judged
// before anything is made, never through a link), the target itself judged too.
Result<platform::anchored::Resolved> restore_target(const platform::path_gate::Gate& gate,
                                                    const std::string& target) {
  auto parent = platform::parent_path(target);
  const std::string name = platform::last_component(target);
  if (!parent || parent->empty()) return fail(kNoRestorePath);
  auto made = platform::path_gate::make_judged_dirs(gate, *parent, 0777);
  if (!made.ok) {
    const int err = made.failure.error;
    if (err == 0) return fail(made.failure.text);
    if (err == ENOENT || err == ENOTDIR || err == EACCES || err == EROFS || err == ENOSPC) {
      return fail(std::string("Failed to restore file: ") + std::strerror(err));
    }
    return fail(platform::anchored::Failure{err, made.failure.text}.refusal(target));
  }
  auto to = made.dir.child(name);
  if (!to) return fail(to.failure().refusal(target));
  if (auto v = gate.judge(*to); !v) return fail(v.error());
  return std::move(*to);
}

}  // namespace

TrashDirs trash_dirs_at(const std::string& trash_root) {
  return TrashDirs{trash_root, platform::join_path(trash_root, "files"),
                   platform::join_path(trash_root, "info")};
}

// The directories of user_trash_directory(), or of "/home/.local/share/Trash" when there is no
// home directory. Touches nothing on disk.
static TrashDirs get_user_trash_dirs() { return trash_dirs_at(storage::trash_folders::home_trash_text()); }

TrashInfo parse_trash_info(std::string_view content) {
  TrashInfo info;
  for (const auto& line : platform::text::split_lines(content)) {
    std::string_view l = line;
    if (l.starts_with("Path=")) info.path = std::string(l.substr(5));
    else if (l.starts_with("DeletionDate=")) info.deletion_date = std::string(l.substr(13));
  }
  return info;
}

// Reads the record `name` of a held info directory: only a regular file (never through a link)
// of at most 1 MiB holding valid UTF-8; otherwise absent.
static std::optional<TrashInfo> read_trash_info(int dir_fd, const std::string& name) {
  // Whoever can write the trash can put a link, a FIFO or a device node under a record's name;
  // only the regular file itself is read.
  auto record = platform::regular_file::read(dir_fd, name);
  if (!record || !platform::text::is_valid_utf8(record->bytes)) return std::nullopt;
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
  if (out.empty() || out.front() != '/' || platform::text::contains_nul(out)) return std::nullopt;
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

Result<maintenance::TrashOverview> get_trash_overview(const TrashDirs& dirs) {
  const auto gate = platform::path_gate::Gate::real();
  auto trash = storage::trash_folders::open_trash_at(gate, dirs.root, false);
  if (!trash) return fail(trash.error());
  maintenance::TrashOverview overview;
  if (trash->files.present) {
    for (const auto& name : platform::list_names_at(trash->files.fd())) {
      maintenance::TrashItem item;
      item.id = name;
      item.name = name;
      item.trash_path = platform::join_path(dirs.files, name);
      item.size_bytes = measure_entry(item.trash_path, &item.is_dir);
      item.size_readable = platform::text::format_bytes(item.size_bytes);
      std::optional<TrashInfo> info;
      if (trash->info.present) info = read_trash_info(trash->info.fd(), name + std::string(kRecordSuffix));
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
  overview.total_readable = platform::text::format_bytes(overview.total_bytes);
  return overview;
}

Result<maintenance::TrashOverview> get_trash_overview() { return get_trash_overview(get_user_trash_dirs()); }

Status restore_item_from_trash(const TrashDirs& dirs, const std::string& trash_id) {
  const std::string not_found = "Trashed item '" + platform::text::lossy_utf8(trash_id) + "' does not exist";
  if (!is_plain_file_name(trash_id)) return fail(not_found);
  const auto gate = platform::path_gate::Gate::real();
  auto trash = storage::trash_folders::open_trash_at(gate, dirs.root, false);
  if (!trash) return fail(trash.error());
  // The entry itself, a link too (a trashed link is put back as the link it was).
  struct stat entry {};
  if (!trash->files.present ||
      fstatat(trash->files.fd(), trash_id.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(not_found);
  }

  const std::string record = trash_id + std::string(kRecordSuffix);
  std::optional<TrashInfo> info;
  if (trash->info.present) info = read_trash_info(trash->info.fd(), record);
  if (!info || !info->path || info->path->empty()) return fail(kNoRestorePath);
  auto target = decode_restore_path(*info->path);
  if (!target) return fail(kNoRestorePath);

  auto to = restore_target(gate, *target);
  if (!to) return fail(to.error());
  if (to->exists())
    return fail("Restore target '" + platform::text::lossy_utf8(*target) + "' already exists");
  if (auto moved = move_no_replace(trash->files.fd(), trash_id, *to, *target); !moved) return moved;
  if (is_regular_at(trash->info.fd(), record)) unlinkat(trash->info.fd(), record.c_str(), 0);
  return ok_status();
}

Status restore_item_from_trash(const std::string& trash_id) {
  return restore_item_from_trash(get_user_trash_dirs(), trash_id);
}

Result<uint64_t> empty_all_trash(const TrashDirs& dirs) {
  const auto gate = platform::path_gate::Gate::real();
  auto trash = storage::trash_folders::open_trash_at(gate, dirs.root, false);
  if (!trash) return fail(trash.error());
  uint64_t freed = 0;
  if (trash->files.present) {
    for (const auto& name : platform::list_names_at(trash->files.fd())) {
      // Each entry as delete takes it: judged, then removed from the held folder (a link
      // itself, a directory without following any link inside).
      auto entry = trash->files.dir.child(name);
      if (!entry || !entry->exists() || !gate.judge(*entry)) continue;
      uint64_t size = storage::tree_removal::measure_resolved(*entry);
      if (storage::tree_removal::remove_resolved(*entry)) freed += size;
    }
  }
  // Only records go, and only once their entry is gone, so what could not be removed can still
  // be restored later; whatever else lies in info/ is not ours to remove.
  if (trash->info.present) {
    for (const auto& name : platform::list_names_at(trash->info.fd())) {
      std::string_view n = name;
      if (n.size() <= kRecordSuffix.size() || !n.ends_with(kRecordSuffix)) continue;
      if (!is_regular_at(trash->info.fd(), name)) continue;
      const std::string entry_name(n.substr(0, n.size() - kRecordSuffix.size()));
      if (trash->files.present && !is_gone_at(trash->files.fd(), entry_name)) continue;
      unlinkat(trash->info.fd(), name.c_str(), 0);
    }
  }
  return freed;
}

Result<uint64_t> empty_all_trash() { return empty_all_trash(get_user_trash_dirs()); }

}  // namespace velmora::maintenance::trash
