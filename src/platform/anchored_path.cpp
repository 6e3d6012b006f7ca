#include "platform/anchored_path.hpp"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>

#include "platform/paths.hpp"
#include "platform/shown_names.hpp"
#include "platform/text.hpp"

namespace velmora::platform::anchored {

namespace {

bool have_openat2() {
  static const bool available = [] {
    struct open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    // Fails with ENOSYS on an old kernel, EPERM under some filters.
    UniqueFd probe(static_cast<int>(syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how)));
    return probe.valid();
  }();
  return available;
}

// Opens one name below `dir` as an O_PATH descriptor, never following a link at it (a link
// comes back as itself, and the walk reads it). Where the kernel has openat2 the open also
// refuses magic links outright.
UniqueFd open_one(int dir, const char* name, int extra_flags = 0) {
  const int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC | extra_flags;
  if (have_openat2()) {
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
    return UniqueFd(static_cast<int>(syscall(SYS_openat2, dir, name, &how, sizeof how)));
  }
  return UniqueFd(openat(dir, name, flags));
}

std::string join_canonical(const std::vector<std::string>& names) {
  if (names.empty()) return "/";
  std::string out;
  for (const auto& n : names) {
    out.push_back('/');
    out.append(n);
  }
  return out;
}

// One name still to walk; `typed` when it comes from the path text rather than from a link.
struct Component {
  std::string name;
  bool typed = false;
};

void push_components_front(std::deque<Component>& pending, std::string_view text, bool typed) {
  std::vector<std::string> parts = platform::split_names(text);
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_front(Component{std::move(*it), typed});
}

Failure failure(int err, const std::vector<std::string>& names, std::string_view next = {}) {
  std::string where = join_canonical(names);
  if (!next.empty()) where = join_path(where, next);
  return Failure{err, std::move(where)};
}

bool read_link(int link_fd, std::string* out) {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = readlinkat(link_fd, "", buf.data(), buf.size());
  if (n < 0) return false;
  if (static_cast<size_t>(n) >= buf.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  buf.resize(static_cast<size_t>(n));
  *out = std::move(buf);
  return true;
}

struct Step {
  std::string name;
  Identity id;
};

}  // namespace

bool Resolved::still_same() const {
  if (!object) return false;
  if (name.empty()) return true;
  struct stat now {};
  if (fstatat(parent.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return identity_of(now) == identity_of(*object) && (now.st_mode & S_IFMT) == (object->st_mode & S_IFMT);
}

bool Failure::missing() const { return error == ENOENT || error == ENOTDIR; }

std::string Failure::refusal(const std::string& path) const {
  const std::string shown = text::lossy_utf8(path);
  if (error == EINVAL) return not_absolute_text(path);
  if (error == kSeveralEntries) return shown_names::several_text(path);
  if (error == EAGAIN) return "Path '" + shown + "' changed while it was being resolved";
  if (error == ELOOP) {
    return "Path '" + shown + "' cannot be resolved: too many levels of symbolic links at '" +
           text::lossy_utf8(where) + "'";
  }
  return "Path '" + shown + "' cannot be resolved: " + std::strerror(error) + " at '" + text::lossy_utf8(where) +
         "'";
}

std::string not_absolute_text(const std::string& path) {
  return "Path '" + text::lossy_utf8(path) + "' is not absolute";
}

Resolution resolve(const std::string& path, const Options& options) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    return Failure{EINVAL, {}};
  }
  const bool trailing_slash = path.size() > 1 && path.back() == '/';

  UniqueFd root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return Failure{errno, "/"};
  struct stat root_st {};
  if (fstat(root.get(), &root_st) != 0) return Failure{errno, "/"};
  const Identity root_id = identity_of(root_st);

  UniqueFd cur(fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
  if (!cur.valid()) return Failure{errno, "/"};
  std::vector<Step> steps;  // the directories below "/" that `cur` lies in, in order
  auto names = [&] {
    std::vector<std::string> out;
    out.reserve(steps.size());
    for (const auto& s : steps) out.push_back(s.name);
    return out;
  };

  std::deque<Component> pending;
  push_components_front(pending, path, true);
  int hops = 0;

  Resolved out;
  bool have_final = false;

  while (!pending.empty()) {
    std::string comp = std::move(pending.front().name);
    const bool typed = pending.front().typed;
    pending.pop_front();
    if (comp == ".") continue;
    if (comp == "..") {
      if (steps.empty()) continue;  // ".." of "/" is "/"
      UniqueFd up = open_one(cur.get(), "..", O_DIRECTORY);
      if (!up.valid()) return failure(errno, names());
      struct stat st {};
      if (fstat(up.get(), &st) != 0) return failure(errno, names());
      const Identity expected = steps.size() >= 2 ? steps[steps.size() - 2].id : root_id;
      // The directory we stand in was moved since we entered it: its text no longer says
      // where it lies.
      if (identity_of(st) != expected) return failure(EAGAIN, names());
      steps.pop_back();
      cur = std::move(up);
      continue;
    }
    if (typed && options.match_shown_names && shown_names::holds_replacement(comp)) {
      shown_names::Lookup found = shown_names::find(cur.get(), comp);
      if (found.match == shown_names::Lookup::Match::several) return failure(kSeveralEntries, names(), comp);
      if (found.match == shown_names::Lookup::Match::one) comp = std::move(found.name);
    }
    // A name longer than any file system allows names nothing.
    if (comp.size() > NAME_MAX) return failure(ENOENT, names(), comp.substr(0, 32) + "...");
    const bool last = pending.empty();

    UniqueFd next = open_one(cur.get(), comp.c_str());
    bool created = false;
    if (!next.valid() && errno == ENOENT && !last && options.create_missing) {
      if (mkdirat(cur.get(), comp.c_str(), options.create_mode) != 0 && errno != EEXIST) {
        return failure(errno, names(), comp);
      }
      created = true;
      next = open_one(cur.get(), comp.c_str());
    }
    if (!next.valid()) {
      int err = errno;
      if (err == ENOENT && last) {
        out.parent = std::move(cur);
        out.name = comp;
        have_final = true;
        break;
      }
      return failure(err, names(), comp);
    }
    struct stat st {};
    if (fstat(next.get(), &st) != 0) return failure(errno, names(), comp);

    // What we just created is entered as a directory or not at all: a link put in its place
    // meanwhile is not followed.
    if (created && !S_ISDIR(st.st_mode)) return failure(EAGAIN, names(), comp);
    if (S_ISLNK(st.st_mode)) {
      if (last && !options.follow_final) {
        out.parent = std::move(cur);
        out.name = comp;
        out.object = st;
        have_final = true;
        break;
      }
      if (++hops > kMaxLinkHops) return failure(ELOOP, names(), comp);
      std::string target;
      if (!read_link(next.get(), &target)) return failure(errno, names(), comp);
      if (target.empty()) return failure(ENOENT, names(), comp);
      push_components_front(pending, target, false);
      if (target.front() == '/') {
        cur.reset(fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
        if (!cur.valid()) return failure(errno, {});
        steps.clear();
      }
      continue;
    }
    if (last) {
      out.parent = std::move(cur);
      out.name = comp;
      out.object = st;
      have_final = true;
      break;
    }
    if (!S_ISDIR(st.st_mode)) return failure(ENOTDIR, names(), comp);
    steps.push_back(Step{comp, identity_of(st)});
    cur = std::move(next);
  }

  if (!have_final) {
    // The walk ended on a directory reached by "." or ".." (or on "/"): the object is the
    // directory we stand in, and its parent is taken from the real tree and checked.
    if (steps.empty()) {
      out.object = root_st;
      out.name.clear();
      out.parent = std::move(cur);
      out.canonical = "/";
      return out;
    }
    UniqueFd up = open_one(cur.get(), "..", O_DIRECTORY);
    if (!up.valid()) return failure(errno, names());
    struct stat up_st {};
    if (fstat(up.get(), &up_st) != 0) return failure(errno, names());
    const Identity expected = steps.size() >= 2 ? steps[steps.size() - 2].id : root_id;
    if (identity_of(up_st) != expected) return failure(EAGAIN, names());
    struct stat self {};
    if (fstat(cur.get(), &self) != 0) return failure(errno, names());
    out.name = steps.back().name;
    steps.pop_back();
    out.parent = std::move(up);
    out.object = self;
  }

  if (options.follow_final && options.trailing_slash_needs_directory && trailing_slash && out.object &&
      !S_ISDIR(out.object->st_mode)) {
    std::vector<std::string> n = names();
    return failure(ENOTDIR, n, out.name);
  }

  out.ancestors.reserve(steps.size() + 1);
  out.ancestors.push_back(root_id);
  for (const auto& s : steps) out.ancestors.push_back(s.id);
  std::vector<std::string> n = names();
  n.push_back(out.name);
  out.canonical = join_canonical(n);
  return out;
}

Resolution child_of(const Resolved& dir, const std::string& name) {
  if (!dir.is_directory() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return Failure{ENOENT, dir.canonical};
  }
  Resolved out;
  if (dir.name.empty()) {
    out.parent.reset(fcntl(dir.parent.get(), F_DUPFD_CLOEXEC, 0));
  } else {
    out.parent = open_one(dir.parent.get(), dir.name.c_str(), O_DIRECTORY);
  }
  if (!out.parent.valid()) return Failure{errno, dir.canonical};
  struct stat st {};
  if (fstat(out.parent.get(), &st) != 0) return Failure{errno, dir.canonical};
  if (identity_of(st) != dir.identity()) return Failure{EAGAIN, dir.canonical};
  out.name = name;
  struct stat own {};
  if (fstatat(out.parent.get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) out.object = own;
  else if (errno != ENOENT) return Failure{errno, dir.canonical};
  out.ancestors = dir.ancestors;
  if (!dir.name.empty()) out.ancestors.push_back(dir.identity());
  out.canonical = join_path(dir.canonical, name);
  return out;
}

}  // namespace velmora::platform::anchored
