/*
 * Lists, restores and empties a trash made of two folders: `files` holds the trashed entries and
 * `info` holds a text record for each, named after the entry plus ".trashinfo". That shared name
 * is the only tie between the two, so the code derives one path from the other's name. Listing
 * copes with a missing record, while restoring needs one with a usable path. Restoring and
 * emptying deal with the entry first and its record last, so a failure in between leaves the
 * record in place.
 */
#include "services/trash.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "services/child_entries.hpp"
#include "services/filesystem.hpp"
#include "services/home.hpp"
#include "services/tree_removal.hpp"
#include "util/regular_file.hpp"
#include "util/text.hpp"

namespace velmora::services::trash {
namespace {

constexpr std::string_view kRecordSuffix = ".trashinfo";
constexpr const char* kNoRestorePath = "Could not find original restoration path for this item";

// Follows links, so a dangling link counts as missing; for a trashed one, restoring reports that
// the item does not exist.
bool exists_followed(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// A link counts by its own size (removing it frees nothing more); a directory by its tree; any
// other entry by its length; 0 when it cannot be read.
uint64_t measure_entry(const std::string& path, bool* is_dir) {
  struct stat followed {};
  bool followed_ok = stat(path.c_str(), &followed) == 0;
  // For a link this describes the target, although the size returned below is the link's own: a
  // link to a directory gives true together with the few bytes of the link itself.
  if (is_dir) *is_dir = followed_ok && S_ISDIR(followed.st_mode);
  struct stat own {};
  if (lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
    return own.st_size > 0 ? static_cast<uint64_t>(own.st_size) : 0;
  }
  if (!followed_ok) return 0;
  if (S_ISDIR(followed.st_mode)) return filesystem::get_dir_size_and_count(path).bytes;
  return followed.st_size > 0 ? static_cast<uint64_t>(followed.st_size) : 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The id is appended to the trash folders, so a slash or ".." could make it name something outside
// them.
bool is_plain_file_name(const std::string& id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         !text::contains_nul(id);
}

// Creates the directory and every missing ancestor; failures show up later at the rename.
void create_directories(const std::string& dir) {
  if (dir.empty()) return;
  // Starting at 1 keeps the leading slash from giving an empty prefix. For "/a/b" this creates
  // "/a" at pos 2 and "/a/b" at pos 4.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos == dir.size() || dir[pos] == '/') {
      std::string prefix = dir.substr(0, pos);
      if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return;
    }
  }
}

std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// One rename that never replaces an existing entry.
Status move_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return ok_status();
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without the no-replace flag: check, then rename (a small window remains).
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) err = EEXIST;
    else if (rename(from.c_str(), to.c_str()) == 0) return ok_status();
    else err = errno;
  }
  if (err == EEXIST) return fail("Restore target '" + text::lossy_utf8(to) + "' already exists");
  return fail(std::string("Failed to restore file: ") + std::strerror(err));
}

}  // namespace

TrashDirs trash_dirs_at(const std::string& trash_root) {
  return TrashDirs{child_path(trash_root, "files"), child_path(trash_root, "info")};
}

TrashDirs get_user_trash_dirs() {
  auto root = user_trash_directory();
  return trash_dirs_at(root ? *root : std::string("/home/.local/share/Trash"));
}

TrashInfo parse_trash_info(std::string_view content) {
  TrashInfo info;
  // When a key is repeated the last line wins. The path is kept as stored, still percent-encoded;
  // only restoring decodes it.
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
    // Two hex digits must follow: "%20" gives 2 * 16 + 0 = 32, a space. A '%' without them is
    // copied unchanged.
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
  // The check runs on the decoded text, so "%2e%2e" is caught as well. In "/a/../b" the first
  // component is "a" (1 to 2), the next is ".." (3 to 5), and the path is rejected. Empty
  // components from doubled slashes pass.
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

models::TrashOverview get_trash_overview(const TrashDirs& dirs) {
  models::TrashOverview overview;
  if (exists_followed(dirs.files)) {
    for (const auto& name : list_child_names(dirs.files)) {
      models::TrashItem item;
      item.id = name;
      item.name = name;
      item.trash_path = child_path(dirs.files, name);
      item.size_bytes = measure_entry(item.trash_path, &item.is_dir);
      item.size_readable = filesystem::format_bytes(item.size_bytes);
      auto info = read_trash_info(child_path(dirs.info, name + std::string(kRecordSuffix)));
      // An entry without a usable record is still listed, but original_path then holds a
      // descriptive text, not a path.
      if (info && info->path && !info->path->empty()) item.original_path = *info->path;
      else item.original_path = "Unknown (trashed " + name + ")";
      if (info) item.deletion_date = info->deletion_date;
      overview.total_bytes += item.size_bytes;
      overview.items.push_back(std::move(item));
    }
  }
  // Stable, so entries of equal size keep the order in which the directory was read.
  std::stable_sort(overview.items.begin(), overview.items.end(),
                   [](const auto& a, const auto& b) { return a.size_bytes > b.size_bytes; });
  overview.file_count = overview.items.size();
  overview.total_readable = filesystem::format_bytes(overview.total_bytes);
  return overview;
}

models::TrashOverview get_trash_overview() { return get_trash_overview(get_user_trash_dirs()); }

Status restore_item_from_trash(const TrashDirs& dirs, const std::string& trash_id) {
  const std::string not_found = "Trashed item '" + text::lossy_utf8(trash_id) + "' does not exist";
  if (!is_plain_file_name(trash_id)) return fail(not_found);
  const std::string entry = child_path(dirs.files, trash_id);
  const std::string record = child_path(dirs.info, trash_id + std::string(kRecordSuffix));
  if (!exists_followed(entry)) return fail(not_found);

  auto info = read_trash_info(record);
  if (!info || !info->path || info->path->empty()) return fail(kNoRestorePath);
  auto target = decode_restore_path(*info->path);
  if (!target) return fail(kNoRestorePath);

  // Comes after the checks on the id and the record, so a restore they refuse creates no folders.
  create_directories(parent_of(*target));
  // This is a rename, not a copy: a target on another file system makes it fail, and both the
  // entry and its record stay in the trash.
  if (auto moved = move_no_replace(entry, *target); !moved) return moved;
  // The item is already back in place, so a failure to delete the record is not reported.
  unlink(record.c_str());
  return ok_status();
}

Status restore_item_from_trash(const std::string& trash_id) {
  return restore_item_from_trash(get_user_trash_dirs(), trash_id);
}

uint64_t empty_all_trash(const TrashDirs& dirs) {
  uint64_t freed = 0;
  if (exists_followed(dirs.files)) {
    for (const auto& name : list_child_names(dirs.files)) {
      const std::string entry = child_path(dirs.files, name);
      // Measured first, since nothing is left to measure after the removal. An entry whose removal
      // fails adds nothing to the total, even if part of it is gone.
      uint64_t size = measure_entry(entry, nullptr);
      // A link is removed itself; a directory is emptied without following any link inside.
      if (filesystem::remove_directory_tree(entry)) freed += size;
    }
  }
  // A record goes only once its entry is gone, so what could not be removed can still be
  // restored later.
  if (exists_followed(dirs.info)) {
    for (const auto& name : list_child_names(dirs.info)) {
      std::string_view n = name;
      // The name must be longer than the suffix, or a file called just ".trashinfo" would stand
      // for an entry with an empty name. Names that are not records skip the check and go straight
      // to unlink, which leaves subdirectories alone.
      if (n.size() > kRecordSuffix.size() && n.ends_with(kRecordSuffix)) {
        std::string entry = child_path(dirs.files, n.substr(0, n.size() - kRecordSuffix.size()));
        struct stat st {};
        // Only ENOENT proves that the entry is gone; after any other error the record is kept.
        // lstat makes a dangling link count as still present.
        bool entry_gone = lstat(entry.c_str(), &st) != 0 && errno == ENOENT;
        if (!entry_gone) continue;
      }
      unlink(child_path(dirs.info, name).c_str());
    }
  }
  return freed;
}

uint64_t empty_all_trash() { return empty_all_trash(get_user_trash_dirs()); }

}  // namespace velmora::services::trash
