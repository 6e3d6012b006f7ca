/*
 * Resolves an absolute path one component at a time through open directory descriptors, so that
 * the result is a held parent directory plus a name instead of a bare string. resolve drives a
 * Walk: it steps over ".", goes up on "..", follows links and enters directories until the last
 * component. child_of extends such a result by one name, and still_same tells later whether the
 * name still leads to the same object. Errors travel as a Failure with an errno-style code, which
 * refusal turns into text.
 */
#include "platform/anchored_path.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/anchored_walk.hpp"
#include "platform/paths.hpp"
#include "platform/shown_names.hpp"
#include "platform/text.hpp"

namespace velmora::platform::anchored {

bool Resolved::still_same() const {
  if (!object) return false;
  // With no name there is no directory entry that could have been replaced; the held descriptor
  // stands for the object.
  if (name.empty()) return true;
  struct stat now {};
  if (fstatat(parent.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // An inode number can be reused after a deletion, so the file type is compared too.
  return identity_of(now) == identity_of(*object) && (now.st_mode & S_IFMT) == (object->st_mode & S_IFMT);
}

// ENOTDIR counts as well: below a regular file nothing can exist.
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
  // System calls stop at the first NUL and would act on a shorter path than the one given.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    return Failure{EINVAL, {}};
  }
  // A lone "/" is the root itself, not a name with a slash after it.
  const bool trailing_slash = path.size() > 1 && path.back() == '/';
  auto started = Walk::start(path);
  if (!started) return started.failure();
  Walk& walk = *started;

  auto finish = [&](Resolved out) -> Resolution {
    // With both options set, a path such as "/a/file/" fails with ENOTDIR if it ends on a regular
    // file. A result without an object passes, as there is no type to check.
    if (options.follow_final && options.trailing_slash_needs_directory && trailing_slash && out.object &&
        !S_ISDIR(out.object->st_mode)) {
      return walk.failure(ENOTDIR, out.name);
    }
    return out;
  };

  while (auto component = walk.take()) {
    if (component->name == ".") continue;
    if (component->name == "..") {
      if (auto up = walk.up(); !up) return up.failure();
      continue;
    }
    auto name = walk.spell(*component, options.match_shown_names);
    if (!name) return name.failure();
    const bool last = walk.done();
    auto entry = walk.open_entry(*name, last, options);
    if (!entry) return entry.failure();
    // No entry is still a resolution: the parent and name are kept and the object stays unset.
    if (!*entry) return finish(walk.end_at(std::move(*name), std::nullopt));
    Entry& found = **entry;
    // A link in the middle is followed whatever the options say; only a final one may be left as
    // it is. After following, the loop goes on with what the walk then holds.
    if (S_ISLNK(found.st.st_mode) && (!last || options.follow_final)) {
      if (auto followed = walk.follow_link(found, *name); !followed) return followed.failure();
      continue;
    }
    // A final link that is not to be followed also ends here, described by its own stat.
    if (last) return finish(walk.end_at(std::move(*name), found.st));
    if (!S_ISDIR(found.st.st_mode)) return walk.failure(ENOTDIR, *name);
    walk.enter(std::move(*name), std::move(found));
  }
  // The path ended on ".", ".." or "/".
  auto here = walk.end_here();
  if (!here) return here.failure();
  return finish(std::move(*here));
}

Resolution child_of(const Resolved& dir, const std::string& name) {
  // The name must be a single real component; a slash or ".." would lead away from this directory.
  if (!dir.is_directory() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return Failure{ENOENT, dir.canonical};
  }
  Resolved out;
  if (dir.name.empty()) {
    // An empty name means the parent descriptor already is the directory. Duplicating it gives the
    // child a descriptor of its own, independent of the lifetime of dir.
    out.parent.reset(fcntl(dir.parent.get(), F_DUPFD_CLOEXEC, 0));
  } else {
    out.parent = open_one(dir.parent.get(), dir.name.c_str(), O_DIRECTORY);
  }
  if (!out.parent.valid()) return Failure{errno, dir.canonical};
  struct stat st {};
  if (fstat(out.parent.get(), &st) != 0) return Failure{errno, dir.canonical};
  // The directory was reopened by name and may have been replaced since it was resolved; a
  // different identity is reported as a change.
  if (identity_of(st) != dir.identity()) return Failure{EAGAIN, dir.canonical};
  out.name = name;
  struct stat own {};
  // A child that does not exist is a valid result with no object; other errors fail.
  if (fstatat(out.parent.get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) out.object = own;
  else if (errno != ENOENT) return Failure{errno, dir.canonical};
  out.ancestors = dir.ancestors;
  if (!dir.name.empty()) out.ancestors.push_back(dir.identity());
  out.canonical = join_path(dir.canonical, name);
  return out;
}

}  // namespace velmora::platform::anchored
