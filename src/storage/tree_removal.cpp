#include "storage/tree_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/directory.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmora::storage::tree_removal {
namespace {

using platform::anchored::Identity;
using platform::anchored::identity_of;

size_t default_open_budget() {
  struct rlimit rl {};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 256;
  return std::clamp<size_t>(static_cast<size_t>(rl.rlim_cur) / 4, 4, 256);
}

bool is_mount_root(int fd) {
  struct statx stx {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &stx) != 0) return false;
  return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// One directory on the way down. Its files are handled while it is read; the names of its
// subdirectories wait here. `fd` is closed while the level is closed to spare descriptors.
struct Frame {
  platform::UniqueFd fd;
  std::string name;  // in the level above
  Identity id;
  std::vector<std::string> dirs;
};

enum class Mode { remove, measure };

std::atomic<const TreeRemovalHooks*> g_command_hooks{nullptr};

class TreeWalk {
 public:
  TreeWalk(Mode mode, const TreeRemovalHooks* hooks, const std::string& shown)
      : mode_(mode), hooks_(hooks), shown_(shown), buf_(new char[platform::DirReader::kBufferSize]) {
    max_open_ = hooks && hooks->max_open_dirs ? hooks->max_open_dirs : default_open_budget();
  }

  // Works below the directory `name` of `parent` whose metadata is `top`.
  // With `check_top`, the directory opened must be the object `top` describes.
  Status run(int parent, const std::string& name, const struct stat& top, bool check_top) {
    top_parent_ = parent;
    dev_ = top.st_dev;
    auto entered = enter(parent, name, check_top ? &top : nullptr);
    if (!entered) return entered;
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (f.dirs.empty()) {
        if (auto left = leave(); !left) return left;
        continue;
      }
      std::string next = std::move(f.dirs.back());
      f.dirs.pop_back();
      if (auto r = enter(f.fd.get(), next, nullptr); !r) {
        if (mode_ == Mode::measure) continue;  // counted what could be read
        return r;
      }
    }
    return ok_status();
  }

  TreeSize size() const { return size_; }

 private:
  // The path of `name` below the current level, for messages and hooks only.
  std::string path_of(std::string_view name) const {
    std::string out = shown_;
    for (size_t i = 1; i < stack_.size(); ++i) out = platform::join_path(out, stack_[i].name);
    if (!stack_.empty() && !name.empty()) out = platform::join_path(out, name);
    return out;
  }

  static Failure failure_at(int err, const std::string& path) {
    return fail(std::string(std::strerror(err)) + " ('" + platform::text::lossy_utf8(path) + "')");
  }
  Failure failure(int err, std::string_view name) const { return failure_at(err, path_of(name)); }

  static Failure changed(const std::string& path) {
    return fail("'" + platform::text::lossy_utf8(path) + "' changed before it could be removed");
  }

  // Closes the highest open level that is not the current one.
  bool evict() {
    if (lowest_open_ + 1 >= stack_.size()) return false;
    stack_[lowest_open_].fd.reset();
    ++lowest_open_;
    return true;
  }

  platform::UniqueFd open_dir(int parent, const char* name) {
    for (;;) {
      platform::UniqueFd fd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (fd.valid() || (errno != EMFILE && errno != ENFILE) || !evict()) return fd;
    }
  }

  // Opens a subdirectory and pushes it, handling its files on the way; a link or file found
  // there instead is removed itself.
  Status enter(int parent, const std::string& name, const struct stat* expected) {
    if (hooks_ && hooks_->before_entering) {
      hooks_->before_entering(stack_.empty() ? shown_ : platform::join_path(path_of(""), name));
    }
    platform::UniqueFd fd = open_dir(parent, name.c_str());
    if (!fd.valid()) {
      int err = errno;
      if (err == ENOENT) return ok_status();
      if (err == ELOOP || err == ENOTDIR) {
        if (mode_ == Mode::measure) return ok_status();
        if (expected) return changed(shown_);
        if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return ok_status();
        return failure(errno, name);
      }
      return failure(err, name);
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return failure(errno, name);
    if (expected && identity_of(st) != identity_of(*expected)) return changed(shown_);
    if (st.st_dev != dev_ || is_mount_root(fd.get())) {
      if (mode_ == Mode::measure) return ok_status();
      return fail("'" + platform::text::lossy_utf8(path_of(name)) + "' is on another file system");
    }
    Frame frame;
    frame.fd = std::move(fd);
    frame.name = name;
    frame.id = identity_of(st);
    stack_.push_back(std::move(frame));
    if (stack_.size() - lowest_open_ > max_open_) evict();
    return read_level();
  }

  // Reads the current level: files go (or are counted) at once, subdirectories are kept.
  Status read_level() {
    Frame& f = stack_.back();
    const int dir = f.fd.get();
    platform::DirReader reader(dir, buf_.get());
    std::string_view name;
    unsigned char type = DT_UNKNOWN;
    while (reader.next(name, type)) {
      struct stat st {};
      bool have_stat = false;
      if (type == DT_UNKNOWN) {
        if (fstatat(dir, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
          if (errno == ENOENT) continue;
          if (mode_ == Mode::measure) continue;
          return failure(errno, name);
        }
        have_stat = true;
        type = IFTODT(st.st_mode);
      }
      if (type == DT_DIR) {
        f.dirs.emplace_back(name);
        continue;
      }
      if (mode_ == Mode::measure) {
        // Links and special files free nothing beyond their entry; a file whose length cannot
        // be read still counts, with no bytes.
        if (type != DT_REG) continue;
        if (!have_stat && fstatat(dir, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) st.st_size = 0;
        ++size_.files;
        if (S_ISREG(st.st_mode) && st.st_size > 0) size_.bytes += static_cast<uint64_t>(st.st_size);
        continue;
      }
      if (unlinkat(dir, name.data(), 0) == 0 || errno == ENOENT) continue;
      // It became a directory since it was listed (some systems answer EPERM for one).
      if (errno == EISDIR || errno == EPERM) {
        f.dirs.emplace_back(name);
        continue;
      }
      return failure(errno, name);
    }
    if (reader.error() != 0 && mode_ == Mode::remove) return failure(reader.error(), "");
    return ok_status();
  }

  // Pops the current level and removes it from the level above, which is taken again through
  // ".." when it was closed.
  Status leave() {
    Frame done = std::move(stack_.back());
    stack_.pop_back();
    int parent = top_parent_;
    if (!stack_.empty()) {
      Frame& above = stack_.back();
      if (!above.fd.valid()) {
        platform::UniqueFd up(openat(done.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!up.valid() || fstat(up.get(), &st) != 0 || identity_of(st) != above.id) {
          int err = up.valid() ? 0 : errno;
          if (mode_ == Mode::measure) {
            stack_.clear();
            return ok_status();
          }
          if (err != 0) return failure(err, "");
          return fail("'" + platform::text::lossy_utf8(path_of("")) +
                      "' was moved while it was being removed");
        }
        above.fd = std::move(up);
        lowest_open_ = stack_.size() - 1;
      }
      parent = above.fd.get();
    }
    done.fd.reset();
    if (lowest_open_ > stack_.size()) lowest_open_ = stack_.size();
    if (mode_ == Mode::measure) return ok_status();
    const std::string path = path_of(done.name);
    if (hooks_ && hooks_->before_removing) hooks_->before_removing(path);
    // The name is checked again at the last moment: what was emptied is what goes, never a
    // directory that was put in its place after its contents were removed.
    struct stat now {};
    if (fstatat(parent, done.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return ok_status();
      return failure_at(errno, path);
    }
    if (identity_of(now) != done.id || !S_ISDIR(now.st_mode)) return changed(path);
    if (unlinkat(parent, done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return ok_status();
    return failure_at(errno, path);
  }

  Mode mode_;
  const TreeRemovalHooks* hooks_;
  std::string shown_;
  std::unique_ptr<char[]> buf_;
  std::vector<Frame> stack_;
  size_t lowest_open_ = 0;  // levels below this index are closed
  size_t max_open_ = 256;
  int top_parent_ = -1;
  dev_t dev_ = 0;
  TreeSize size_;
};

// Removes `name` in the held `parent`. With `expected`, the entry must still be that object (else
// nothing is removed). `shown` is the path used in messages.
Status remove_tree_at(int parent, const std::string& name, const std::string& shown,
                      std::optional<platform::anchored::Identity> expected, const TreeRemovalHooks& hooks) {
  struct stat st {};
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT && !expected) return ok_status();
    return fail(std::string(std::strerror(errno)) + " ('" + platform::text::lossy_utf8(shown) + "')");
  }
  if (expected && identity_of(st) != *expected) {
    return fail("'" + platform::text::lossy_utf8(shown) + "' changed before it could be removed");
  }
  if (!S_ISDIR(st.st_mode)) {
    if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return ok_status();
    return fail(std::string(std::strerror(errno)) + " ('" + platform::text::lossy_utf8(shown) + "')");
  }
  TreeWalk walk(Mode::remove, &hooks, shown);
  return walk.run(parent, name, st, expected.has_value());
}

}  // namespace

Status remove_directory_tree(const std::string& path, const TreeRemovalHooks& hooks) {
  auto resolved = platform::anchored::resolve(path);
  if (!resolved) return fail(resolved.failure().refusal(path));
  if (!resolved->exists()) return ok_status();
  if (resolved->name.empty()) return fail("Cannot perform operations directly on root filesystem (/)");
  return remove_tree_at(resolved->parent.get(), resolved->name, path, std::nullopt, hooks);
}

Status remove_resolved(const platform::anchored::Resolved& object, bool* directory) {
  const std::string shown = object.canonical;
  if (directory) *directory = object.is_directory();
  if (!object.exists() || object.name.empty() || !object.still_same()) {
    return fail("'" + platform::text::lossy_utf8(shown) + "' changed before it could be removed");
  }
  if (object.is_directory()) {
    static const TreeRemovalHooks none;
    const TreeRemovalHooks* hooks = g_command_hooks.load(std::memory_order_acquire);
    return remove_tree_at(object.parent.get(), object.name, shown, object.identity(), hooks ? *hooks : none);
  }
  if (unlinkat(object.parent.get(), object.name.c_str(), 0) == 0) return ok_status();
  return fail(std::strerror(errno));
}

void set_command_hooks(const TreeRemovalHooks* hooks) { g_command_hooks.store(hooks, std::memory_order_release); }

// A link counts by its own length, a file by its length, a directory by the regular files below
// it; nothing when the object is missing.
static TreeSize measure_object(const platform::anchored::Resolved& object) {
  if (!object.exists()) return {};
  const struct stat& st = *object.object;
  if (!S_ISDIR(st.st_mode)) {
    TreeSize one;
    one.bytes = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    one.files = S_ISREG(st.st_mode) ? 1 : 0;
    return one;
  }
  if (object.name.empty()) return {};  // "/" is never removed, so it frees nothing
  TreeWalk walk(Mode::measure, nullptr, object.canonical);
  walk.run(object.parent.get(), object.name, st, true);
  return walk.size();
}

uint64_t measure_resolved(const platform::anchored::Resolved& object) { return measure_object(object).bytes; }

TreeSize measure_path(const std::string& path, Start start) {
  if (path.empty() || platform::text::contains_nul(path)) return {};
  std::string absolute = path;
  if (path.front() != '/') {
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    if (!cwd) return {};
    absolute = platform::join_path(cwd.get(), path);
  }
  platform::anchored::Options options;
  options.follow_final = start == Start::followed;
  // The path comes from a listing of ours, byte for byte: no name is looked up by its shown text.
  options.match_shown_names = false;
  auto object = platform::anchored::resolve(absolute, options);
  if (!object) return {};
  return measure_object(*object);
}

}  // namespace velmora::storage::tree_removal
