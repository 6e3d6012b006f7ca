// Moving into the trash as the freedesktop.org Trash specification lays it out: a record in
// info/ created with O_EXCL (which reserves the name), then one rename of the entry from the
// directory that was resolved and judged into files/. The home trash takes what lies on its file
// system; anything else goes to the trash of its own volume.
#include "storage/trash_move.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/anchored_path.hpp"
#include "platform/fd.hpp"
#include "platform/path_gate.hpp"
#include "platform/text.hpp"
#include "storage/trash_folders.hpp"

namespace velmora::storage::trash_move {

namespace {

constexpr int kMaxNameTries = 10000;
constexpr std::string_view kRecordSuffix = ".trashinfo";
// A trashed name and its record both have to fit in one directory entry.
constexpr size_t kMaxTrashName = NAME_MAX - kRecordSuffix.size();
// An "extension" longer than this is a long name with a dot in it, not an extension.
constexpr size_t kMaxKeptExtension = 64;

// Path= value: bytes outside the unreserved set and "/" escaped as %XX.
std::string escape_path(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string_view("/-_.~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string deletion_date() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return buf;
}

bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  if (renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the no-replace flag: the record already reserved the name.
  struct stat st {};
  if (fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(from_dir, from, to_dir, to);
}

// Record, then rename, into a trash that is held; EEXIST from a name already taken moves on to
// the next name.
Status move_into(const trash_folders::TrashFolders& trash, const platform::anchored::Resolved& object,
                 const std::string& failed, bool* other_fs) {
  *other_fs = false;
  const int files_fd = trash.files.fd();
  const int info_fd = trash.info.fd();
  const std::string record_body =
      "[Trash Info]\nPath=" + escape_path(object.canonical) + "\nDeletionDate=" + deletion_date() + "\n";
  for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
    const std::string name = trash_name(object.name, attempt);
    const std::string record = name + std::string(kRecordSuffix);
    platform::UniqueFd fd(
        openat(info_fd, record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return fail(failed + std::strerror(errno));
    }
    bool written = write_all(fd.get(), record_body);
    int write_err = errno;
    fd.reset();
    if (!written) {
      unlinkat(info_fd, record.c_str(), 0);
      return fail(failed + std::strerror(write_err));
    }
    if (!object.still_same()) {
      unlinkat(info_fd, record.c_str(), 0);
      return fail(failed + "'" + platform::text::lossy_utf8(object.canonical) +
                  "' changed before it could be moved");
    }
    if (rename_no_replace(object.parent.get(), object.name.c_str(), files_fd, name.c_str()) == 0)
      return ok_status();
    int err = errno;
    unlinkat(info_fd, record.c_str(), 0);
    if (err == EEXIST || err == ENOTEMPTY) continue;  // an entry without a record holds the name
    *other_fs = err == EXDEV;
    return fail(failed + std::strerror(err));
  }
  return fail(failed + "no free name in the trash");
}

// Cuts `text` to at most `size` bytes, not inside a UTF-8 sequence.
std::string cut_utf8(const std::string& text, size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

}  // namespace

std::string trash_name(const std::string& base, int attempt) {
  const std::string counter = attempt == 1 ? std::string() : "." + std::to_string(attempt);
  auto dot = base.find('.', 1);
  std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
  if (base.size() + counter.size() <= kMaxTrashName) {
    return ext.empty() ? base + counter : base.substr(0, dot) + counter + ext;
  }
  // Too long for the trash with its record: the stem gives way, the extension stays.
  if (ext.size() > kMaxKeptExtension) {
    auto last = base.rfind('.');
    ext = last != std::string::npos && last > 0 && base.size() - last <= kMaxKeptExtension ? base.substr(last)
                                                                                           : std::string();
  }
  const std::string stem = base.substr(0, base.size() - ext.size());
  return cut_utf8(stem, kMaxTrashName - counter.size() - ext.size()) + counter + ext;
}

Status move_resolved_to_trash(const platform::path_gate::Gate& gate,
                              const platform::anchored::Resolved& object, const std::string& path,
                              const trash_folders::TrashFolders& home) {
  const std::string failed = "Failed to move '" + path + "' to trash: ";
  if (object.name.empty()) return fail(failed + "the root cannot be trashed");
  if (!object.exists()) return fail("Path does not exist: " + path);
  // The trash's own folders and records are not put into it.
  if (home.holds(object)) return fail(trash_folders::in_trash_text(path));
  if (!home.files.present || !home.info.present) return fail(failed + "the trash folders could not be made");

  if (object.object->st_dev == home.files.dir.st.st_dev) {
    bool other_fs = false;
    auto moved = move_into(home, object, failed, &other_fs);
    if (!other_fs) return moved;
  }
  // A rename cannot leave its file system, and copying would act on the path again: the item
  // goes to the trash of its own volume.
  const std::string none = failed + "no trash folder on the file system of '" + path + "'";
  auto volume = trash_folders::open_volume_trash(gate, object);
  if (!volume) return fail(none);
  if (volume->holds(object)) return fail(trash_folders::in_trash_text(path));
  bool other_fs = false;
  auto moved = move_into(*volume, object, failed, &other_fs);
  if (other_fs) return fail(none);
  return moved;
}

Status move_resolved_to_trash(const platform::anchored::Resolved& object, const std::string& path) {
  const auto gate = platform::path_gate::Gate::real();
  auto home = trash_folders::open_home_trash(gate, true);
  if (!home) return fail(home.error());
  return move_resolved_to_trash(gate, object, path, *home);
}

Status move_to_trash(const std::string& path) {
  const auto gate = platform::path_gate::Gate::real();
  bool missing = false;
  auto object = platform::path_gate::resolve_for_removal(gate, path, &missing);
  if (missing) return fail("Path does not exist: " + path);
  if (!object) return fail(object.error());
  auto home = trash_folders::open_home_trash(gate, true);
  if (!home) return fail(home.error());
  return move_resolved_to_trash(gate, *object, path, *home);
}

}  // namespace velmora::storage::trash_move
