/*
 * Makes the missing folders of a path and returns the last one held open. make_judged_dirs() finds
 * the deepest existing folder, puts the first missing name before the gate, then goes down from a
 * held descriptor, making and opening one name at a time. Since each step works inside the folder
 * opened before it, a change to the path text's meaning does not divert later steps. A failure
 * carries either an errno with its place, or errno 0 with a refusal text.
 */
#include "platform/judged_dirs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmora::platform::path_gate {
namespace {

using platform::anchored::Identity;
using platform::anchored::Resolved;

// For [a, b, c] and n = 2 this gives "/a/b"; n = 0 gives "/".
std::string prefix_text(const std::vector<std::string>& comps, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += "/" + comps[i];
  return out.empty() ? "/" : out;
}

DirOutcome system_failure(int err, const std::string& where) {
  DirOutcome out;
  out.failure = DirFailure{err, where};
  return out;
}

DirOutcome refusal(std::string text) {
  DirOutcome out;
  out.failure = DirFailure{0, std::move(text)};
  return out;
}

std::string link_refusal(const std::string& where) {
  return "'" + text::lossy_utf8(where) + "' is a symbolic link; no folder is made through it";
}

}  // namespace

platform::anchored::Resolution HeldDir::child(const std::string& name) const {
  Resolved out;
  out.parent.reset(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!out.parent.valid()) return platform::anchored::Failure{errno, canonical};
  out.name = name;
  struct stat own {};
  // A missing name is a success with no object, so a caller can ask about something still to be
  // made.
  if (fstatat(fd.get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0)
    out.object = own;
  else if (errno != ENOENT)
    return platform::anchored::Failure{errno, canonical};
  out.ancestors = ancestors;
  out.ancestors.push_back(identity());
  out.canonical = platform::join_path(canonical, name);
  return out;
}

UniqueFd open_resolved_directory(const Resolved& dir) {
  // The resolver's descriptor is O_PATH and cannot be listed, so the folder is opened again by
  // name. "/" has an empty name and is its own holder, hence ".".
  UniqueFd fd(dir.name.empty() ? openat(dir.parent.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : openat(dir.parent.get(), dir.name.c_str(),
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return fd;
  struct stat st {};
  // The name may have been given to another folder since the resolution, so the identities must
  // agree. The errno set below outlives the closing of fd, because UniqueFd::reset() restores it.
  if (fstat(fd.get(), &st) != 0 || !dir.exists() || platform::anchored::identity_of(st) != dir.identity()) {
    errno = EAGAIN;
    return UniqueFd();
  }
  return fd;
}

DirOutcome make_judged_dirs(const Gate& gate, const std::string& path, mode_t mode) {
  // The texts given here are exact bytes (a record's Path=, the trash's own folders), never a
  // name the page was shown, so no component is matched by its shown text.
  platform::anchored::Options exact;
  exact.match_shown_names = false;
  platform::anchored::Options follow = exact;
  follow.follow_final = true;
  const std::vector<std::string> comps = platform::split_names(path);

  // The deepest folder that exists, walked one prefix at a time so that a dangling link is seen
  // as a link rather than as the place its text points to.
  std::optional<Resolved> deepest;
  // Index of the first component to make; comps.size() means that the whole path exists, so both
  // the judging and the making are skipped.
  size_t first_missing = comps.size();
  {
    auto whole = platform::anchored::resolve(path, follow);
    if (whole && whole->is_directory()) {
      deepest = std::move(*whole);
    } else {
      auto root = platform::anchored::resolve("/", follow);
      if (!root) return system_failure(root.failure().error, "/");
      deepest = std::move(*root);
      first_missing = 0;
      // For /a/b/c where just /a exists, i = 1 makes /a the deepest and sets first_missing to 1; i
      // = 2 finds nothing and stops, leaving b and c to make.
      for (size_t i = 1; i <= comps.size(); ++i) {
        const std::string prefix = prefix_text(comps, i);
        auto own = platform::anchored::resolve(prefix, exact);
        if (!own) return system_failure(own.failure().error, own.failure().where);
        if (!own->exists()) break;
        if (own->is_link()) {
          // The link is resolved again with following on: one that leads to a folder becomes the
          // deepest so far, while a dangling one is refused.
          auto led = platform::anchored::resolve(prefix, follow);
          if (!led || !led->exists()) return refusal(link_refusal(own->canonical));
          if (!led->is_directory()) return system_failure(ENOTDIR, led->canonical);
          deepest = std::move(*led);
        } else if (own->is_directory()) {
          deepest = std::move(*own);
        } else {
          return system_failure(ENOTDIR, own->canonical);
        }
        first_missing = i;
      }
    }
  }

  // Judge the first folder to be made where it would be made, before anything is made.
  if (first_missing < comps.size()) {
    // Below a folder that does not exist, "." and ".." name nothing, so the path fails before
    // anything is made.
    for (size_t i = first_missing; i < comps.size(); ++i) {
      if (comps[i] == "." || comps[i] == "..") return system_failure(ENOENT, path);
    }
    auto first = platform::anchored::child_of(*deepest, comps[first_missing]);
    if (!first) return system_failure(first.failure().error, first.failure().where);
    if (first->exists()) return system_failure(EAGAIN, first->canonical);  // appeared meanwhile
    // The later missing names all lie under this one, so the gate is asked once, for the topmost
    // new folder.
    if (auto v = gate.judge(*first); !v) return refusal(v.error());
  }

  DirOutcome out;
  HeldDir& held = out.dir;
  held.fd = open_resolved_directory(*deepest);
  if (!held.fd.valid()) return system_failure(errno, deepest->canonical);
  if (fstat(held.fd.get(), &held.st) != 0) return system_failure(errno, deepest->canonical);
  held.canonical = deepest->canonical;
  held.ancestors = deepest->ancestors;

  for (size_t i = first_missing; i < comps.size(); ++i) {
    const std::string& name = comps[i];
    if (name == ".") continue;
    const std::string where = platform::join_path(held.canonical, name);
    // EEXIST is accepted because another process may have made the folder first; the open below
    // then insists on a real directory.
    if (mkdirat(held.fd.get(), name.c_str(), mode) != 0 && errno != EEXIST)
      return system_failure(errno, where);
    UniqueFd next(openat(held.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      // Saved because fstatat may overwrite it. The open's errno does not reliably tell a link
      // from a plain file, so the type is looked up to choose the message.
      int err = errno;
      struct stat st {};
      if (fstatat(held.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return refusal(link_refusal(where));
      }
      return system_failure(err, where);
    }
    struct stat st {};
    if (fstat(next.get(), &st) != 0) return system_failure(errno, where);
    // Must come before fd and st are replaced, or the new folder would be recorded as its own
    // ancestor.
    held.ancestors.push_back(held.identity());
    held.fd = std::move(next);
    held.st = st;
    held.canonical = where;
  }
  out.ok = true;
  return out;
}

}  // namespace velmora::platform::path_gate
