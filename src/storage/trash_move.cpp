// Moving into the home trash as the freedesktop.org Trash specification lays it out: a record
// in info/ created with O_EXCL (which reserves the name), then one rename of the entry from the
// directory that was resolved and judged into files/.
#include "storage/trash_move.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/anchored_path.hpp"
#include "platform/paths.hpp"
#include "platform/home.hpp"
#include "platform/path_gate.hpp"
#include "platform/text.hpp"

namespace velmora::storage::trash_move {

namespace {

constexpr int kMaxNameTries = 10000;

// The name an entry takes in the trash on the `attempt`-th try: "a.txt", "a.2.txt", "a.3.txt".
std::string trash_name(const std::string& base, int attempt) {
  if (attempt == 1) return base;
  const std::string n = std::to_string(attempt);
  auto dot = base.find('.', 1);
  if (dot == std::string::npos) return base + "." + n;
  return base.substr(0, dot) + "." + n + base.substr(dot);
}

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

// A trash subdirectory, created (mode 0700, no link followed on the way) when missing.
platform::anchored::Resolution trash_subdir(const std::string& root, const char* sub) {
  platform::anchored::Options opts;
  opts.create_missing = true;
  opts.create_mode = 0700;
  return platform::anchored::resolve(platform::join_path(platform::join_path(root, sub), "."), opts);
}

int open_resolved_dir(const platform::anchored::Resolved& dir) {
  int fd = dir.name.empty() ? fcntl(dir.parent.get(), F_DUPFD_CLOEXEC, 0)
                            : openat(dir.parent.get(), dir.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || platform::anchored::identity_of(st) != dir.identity()) {
    close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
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

}  // namespace

Status move_resolved_to_trash(const platform::anchored::Resolved& object, const std::string& path) {
  const std::string failed = "Failed to move '" + path + "' to trash: ";
  auto root = user_trash_directory();
  if (!root) return fail(failed + "there is no home directory for the trash");
  if (object.name.empty()) return fail(failed + "the root cannot be trashed");

  auto files = trash_subdir(*root, "files");
  if (!files) return fail(failed + files.failure().refusal(platform::join_path(*root, "files")));
  auto info = trash_subdir(*root, "info");
  if (!info) return fail(failed + info.failure().refusal(platform::join_path(*root, "info")));
  platform::UniqueFd files_fd(open_resolved_dir(*files));
  platform::UniqueFd info_fd(open_resolved_dir(*info));
  if (!files_fd.valid() || !info_fd.valid()) return fail(failed + std::strerror(errno));

  // A rename cannot leave its file system, and copying would act on the path again.
  const std::string other_fs = failed + "'" + text::lossy_utf8(object.canonical) +
                               "' is on another file system than the trash '" + text::lossy_utf8(files->canonical) +
                               "'";
  if (object.object->st_dev != files->object->st_dev) return fail(other_fs);

  const std::string record_body =
      "[Trash Info]\nPath=" + escape_path(object.canonical) + "\nDeletionDate=" + deletion_date() + "\n";
  for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
    const std::string name = trash_name(object.name, attempt);
    const std::string record = name + ".trashinfo";
    int fd = openat(info_fd.get(), record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fail(failed + std::strerror(errno));
    }
    bool written = write_all(fd, record_body);
    int write_err = errno;
    close(fd);
    if (!written) {
      unlinkat(info_fd.get(), record.c_str(), 0);
      return fail(failed + std::strerror(write_err));
    }
    if (!object.still_same()) {
      unlinkat(info_fd.get(), record.c_str(), 0);
      return fail(failed + "'" + text::lossy_utf8(object.canonical) + "' changed before it could be moved");
    }
    if (rename_no_replace(object.parent.get(), object.name.c_str(), files_fd.get(), name.c_str()) == 0) {
      return ok_status();
    }
    int err = errno;
    unlinkat(info_fd.get(), record.c_str(), 0);
    if (err == EEXIST || err == ENOTEMPTY) continue;  // an entry without a record holds the name
    if (err == EXDEV) return fail(other_fs);
    return fail(failed + std::strerror(err));
  }
  return fail(failed + "no free name in the trash");
}

Status move_to_trash(const std::string& path) {
  const auto gate = platform::path_gate::Gate::real();
  bool missing = false;
  auto object = platform::path_gate::resolve_for_removal(gate, path, &missing);
  if (missing) return fail("Path does not exist: " + path);
  if (!object) return fail(object.error());
  return move_resolved_to_trash(*object, path);
}

}  // namespace velmora::storage::trash_move
