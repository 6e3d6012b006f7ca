#include "services/nofollow_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::services::nofollow_removal {
namespace {

Failure errno_failure(int err) { return fail(std::strerror(err)); }

bool is_dot_or_dotdot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int open_dir_nofollow(int dir_fd, const char* name) {
  return openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// One directory being emptied: its stream, and where it lives so it can be removed afterwards.
struct Frame {
  DIR* dir = nullptr;
  std::string name;  // name inside the parent frame (or inside the caller's dir_fd)
};

// Empties and removes the directory `name` of `dir_fd` (already known to be a directory, not a
// link). Iterative, so deep trees cannot exhaust the stack; one descriptor per open level.
Status remove_tree_at(int dir_fd, const char* name) {
  int root_fd = open_dir_nofollow(dir_fd, name);
  if (root_fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) {
      // Replaced by a file or a link since it was looked at: remove that entry itself.
      if (unlinkat(dir_fd, name, 0) != 0) return errno_failure(errno);
      return ok_status();
    }
    return errno_failure(errno);
  }
  struct stat root_st {};
  if (fstat(root_fd, &root_st) != 0) {
    int err = errno;
    close(root_fd);
    return errno_failure(err);
  }
  DIR* root_dir = fdopendir(root_fd);
  if (!root_dir) {
    int err = errno;
    close(root_fd);
    return errno_failure(err);
  }

  int first_error = 0;
  auto note = [&](int err) {
    if (first_error == 0) first_error = err;
  };

  std::vector<Frame> stack;
  stack.push_back(Frame{root_dir, name});
  while (!stack.empty()) {
    Frame& top = stack.back();
    int top_fd = dirfd(top.dir);
    errno = 0;
    struct dirent* entry = readdir(top.dir);
    if (!entry) {
      if (errno != 0) note(errno);
      std::string done = std::move(top.name);
      closedir(top.dir);
      stack.pop_back();
      int parent_fd = stack.empty() ? dir_fd : dirfd(stack.back().dir);
      if (unlinkat(parent_fd, done.c_str(), AT_REMOVEDIR) != 0) note(errno);
      continue;
    }
    const char* child = entry->d_name;
    if (is_dot_or_dotdot(child)) continue;

    bool maybe_dir = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
    if (!maybe_dir) {
      if (unlinkat(top_fd, child, 0) == 0) continue;
      if (errno != EISDIR) {
        note(errno);
        continue;
      }
      // The type changed under us; treat it as the directory it now is.
    }
    int child_fd = open_dir_nofollow(top_fd, child);
    if (child_fd < 0) {
      if (errno == ENOTDIR || errno == ELOOP) {
        if (unlinkat(top_fd, child, 0) != 0) note(errno);
      } else if (errno != ENOENT) {
        // Unreadable: it can still go when it happens to be empty.
        int err = errno;
        if (unlinkat(top_fd, child, AT_REMOVEDIR) != 0) note(err);
      }
      continue;
    }
    struct stat child_st {};
    if (fstat(child_fd, &child_st) != 0 || child_st.st_dev != root_st.st_dev) {
      // Another file system is mounted here: leave it alone (its mount point stays too).
      close(child_fd);
      note(EXDEV);
      continue;
    }
    DIR* child_dir = fdopendir(child_fd);
    if (!child_dir) {
      note(errno);
      close(child_fd);
      continue;
    }
    stack.push_back(Frame{child_dir, child});
  }
  if (first_error != 0) return errno_failure(first_error);
  return ok_status();
}

}  // namespace

Status remove_entry_at(int dir_fd, const char* name) {
  struct stat st {};
  if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_failure(errno);
  if (S_ISDIR(st.st_mode)) return remove_tree_at(dir_fd, name);
  if (unlinkat(dir_fd, name, 0) == 0) return ok_status();
  if (errno == EISDIR) return remove_tree_at(dir_fd, name);
  return errno_failure(errno);
}

Status remove_path(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return errno_failure(ENOENT);

  auto slash = p.rfind('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (name == "." || name == "..") {
    char resolved[PATH_MAX];
    if (!realpath(p.c_str(), resolved)) return errno_failure(errno);
    p = resolved;
    slash = p.rfind('/');
    name = p.substr(slash + 1);
  }
  if (p == "/") return errno_failure(EBUSY);

  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return errno_failure(errno);
  Status status = remove_entry_at(parent_fd, name.c_str());
  close(parent_fd);
  return status;
}

}  // namespace velmora::services::nofollow_removal
