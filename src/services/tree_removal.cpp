/*
 * Removes a directory tree depth first, using an explicit stack with one open descriptor per level
 * instead of recursion. `run` opens the parent of the starting path, `enter` opens a directory,
 * lists it completely and pushes a frame, and `leave` pops a finished frame and removes its
 * directory from the parent. Below that first parent, entries are reached by descriptor and single
 * name. An entry that has already vanished counts as removed; any other error ends the run, and
 * what was removed by then stays removed.
 */
#include "services/tree_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "services/walker.hpp"
#include "util/text.hpp"

namespace velmora::services::filesystem {
namespace {

struct Name {
  std::string name;
  bool maybe_dir = false;  // DT_DIR or unknown: try it as a directory first
};

struct Frame {
  int fd = -1;
  std::string name;  // in the parent directory
  std::string path;
  std::vector<Name> names;
  // Index of the next name to handle; the frame is finished when it equals names.size().
  size_t next = 0;
};

Failure failure(int err, const std::string& path) {
  return fail(std::string(std::strerror(err)) + " ('" + text::lossy_utf8(path) + "')");
}

// The names of an open directory, read in one go so that removing them does not disturb the
// reading.
Result<std::vector<Name>> read_names(int fd, const std::string& path) {
  // closedir closes the descriptor given to fdopendir, so the stream gets a copy and the caller's
  // fd stays open for the removals.
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return failure(errno, path);
  DIR* dir = fdopendir(copy);
  if (!dir) {
    int err = errno;
    close(copy);
    return failure(err, path);
  }
  // The copy shares its read position with fd, so the listing has to be set back to the start.
  rewinddir(dir);
  std::vector<Name> names;
  // readdir returns null both at the end and on an error; errno tells them apart only if it was
  // zero before the call.
  errno = 0;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.push_back({e->d_name, e->d_type == DT_DIR || e->d_type == DT_UNKNOWN});
    errno = 0;
  }
  int err = errno;
  closedir(dir);
  if (err != 0) return failure(err, path);
  return names;
}

bool is_mount_root(int fd) {
  struct statx stx {};
  // Catches bind mounts, which can have the same device number as the tree around them. If the
  // attribute cannot be read the answer is false, and the device comparison alone decides.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &stx) != 0) return false;
  return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

enum class Opened { directory, not_a_directory, gone };

// Opens `name` below `parent` as a directory of the device `dev`, never through a link.
Result<Opened> open_child_dir(int parent, const std::string& name, const std::string& path, dev_t dev,
                              int* out_fd) {
  int fd = walker::open_dir_nofollow(parent, name.c_str());
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return Opened::not_a_directory;
    if (errno == ENOENT) return Opened::gone;
    return failure(errno, path);
  }
  struct stat st {};
  // A failed fstat is treated like a foreign device, because a directory whose device is unknown
  // must not be emptied.
  if (fstat(fd, &st) != 0 || st.st_dev != dev || is_mount_root(fd)) {
    close(fd);
    return fail("'" + text::lossy_utf8(path) + "' is on another file system");
  }
  *out_fd = fd;
  return Opened::directory;
}

class Remover {
 public:
  Remover(const TreeRemovalHooks& hooks) : hooks_(hooks) {}
  // After an early error the stack still holds open frames; their descriptors are closed here, but
  // their directories are not removed.
  ~Remover() {
    for (auto& f : stack_) close(f.fd);
    if (top_parent_ >= 0) close(top_parent_);
  }

  Status run(const std::string& path) {
    std::string parent, name;
    if (!split(path, &parent, &name)) return failure(EINVAL, path);
    top_parent_ = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top_parent_ < 0) return failure(errno, path);

    struct stat st {};
    if (fstatat(top_parent_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failure(errno, path);
    if (!S_ISDIR(st.st_mode)) return unlink_entry(top_parent_, name, path);
    // Must be set before the first enter, which compares the starting directory with it too.
    dev_ = st.st_dev;
    auto entered = enter(top_parent_, name, path);
    if (!entered) return fail(entered.error());
    // The start was replaced by a file or link, which enter has removed, or it vanished; nothing
    // is left to walk.
    if (*entered != Opened::directory) return ok_status();

    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (f.next == f.names.size()) {
        auto done = leave();
        if (!done) return done;
        continue;
      }
      // Copied, like fd below, because enter may grow stack_ and leave f dangling. Advancing next
      // here means that no name is tried twice.
      Name entry = f.names[f.next++];
      std::string entry_path = walker::join_path(f.path, entry.name);
      int fd = f.fd;
      if (!entry.maybe_dir) {
        if (unlinkat(fd, entry.name.c_str(), 0) == 0 || errno == ENOENT) continue;
        if (errno != EISDIR && errno != EPERM) return failure(errno, entry_path);
        // It became a directory since it was listed (or the system says EPERM for one).
      }
      // A plain file refused with EPERM also gets here: it does not open as a directory, and the
      // second unlink reports the error.
      auto r = enter(fd, entry.name, entry_path);
      if (!r) return fail(r.error());
    }
    return ok_status();
  }

 private:
  // "a/b/" → ("a", "b"); "x" → (".", "x"); names "." and ".." are resolved first.
  static bool split(const std::string& raw, std::string* parent, std::string* name) {
    std::string path = raw;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // "/" leaves an empty last part, resolves to itself and is refused below. With /x as the
    // current directory, "a/.." resolves to "/x" if a is a real directory in it, giving parent "/"
    // and name "x".
    if (last == "." || last == ".." || last.empty()) {
      std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
      if (!real) return false;
      path = real.get();
      slash = path.rfind('/');
      last = path.substr(slash + 1);
      if (last.empty()) return false;  // the root itself
    }
    *name = last;
    if (slash == std::string::npos) *parent = ".";
    else if (slash == 0) *parent = "/";
    else *parent = path.substr(0, slash);
    return true;
  }

  Status unlink_entry(int parent, const std::string& name, const std::string& path) {
    if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return ok_status();
    return failure(errno, path);
  }

  // Opens a directory and pushes it; a link or file found there instead is removed itself.
  Result<Opened> enter(int parent, const std::string& name, const std::string& path) {
    // Runs before the open, so it is also called for names that turn out not to be directories.
    if (hooks_.before_entering) hooks_.before_entering(path);
    int fd = -1;
    auto opened = open_child_dir(parent, name, path, dev_, &fd);
    if (!opened) return opened;
    if (*opened == Opened::not_a_directory) {
      auto removed = unlink_entry(parent, name, path);
      if (!removed) return fail(removed.error());
      return Opened::not_a_directory;
    }
    if (*opened == Opened::gone) return Opened::gone;
    Frame frame;
    frame.fd = fd;
    frame.name = name;
    frame.path = path;
    auto names = read_names(fd, path);
    if (!names) {
      // The frame is not on the stack yet, so the destructor would not close this descriptor.
      close(fd);
      return fail(names.error());
    }
    frame.names = std::move(*names);
    stack_.push_back(std::move(frame));
    return Opened::directory;
  }

  Status leave() {
    Frame done = std::move(stack_.back());
    stack_.pop_back();
    close(done.fd);
    int parent = stack_.empty() ? top_parent_ : stack_.back().fd;
    // A name added to the directory after it was listed makes this fail, and the run ends with
    // that error.
    if (unlinkat(parent, done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return ok_status();
    return failure(errno, done.path);
  }

  // Held by reference, so the hooks must outlive the Remover.
  const TreeRemovalHooks& hooks_;
  std::vector<Frame> stack_;
  int top_parent_ = -1;
  dev_t dev_ = 0;
};

}  // namespace

Status remove_directory_tree(const std::string& path, const TreeRemovalHooks& hooks) {
  Remover remover(hooks);
  return remover.run(path);
}

}  // namespace velmora::services::filesystem
