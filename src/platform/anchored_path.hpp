#pragma once
// One resolution of an absolute path for everything that removes or moves: the walk goes from
// "/" one component at a time on O_PATH descriptors, follows links itself (with a hop limit),
// takes ".." on the real tree, and ends holding the parent directory of the object. What the
// gate judges (the canonical text and the identities met on the way) and what the operation
// acts on (the held parent plus the final name) are then the same thing, whatever happens to
// the path text afterwards. No step builds or hands the kernel a path longer than one name, so
// resolved forms beyond PATH_MAX are fine.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include <optional>
#include <string>
#include <vector>

#include "platform/fd.hpp"
#include "platform/result.hpp"

namespace velmora::platform::anchored {

// Which object a name refers to; two names with one identity are one object (a bind mount of
// a directory shares the identity of its source).
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};

inline Identity identity_of(const struct stat& st) { return Identity{st.st_dev, st.st_ino}; }

struct Options {
  // Follow a link in the last component too (as stat() would); by default the object is the
  // link itself. Trailing slashes never make a link the object's target.
  bool follow_final = false;
  // A missing directory on the way is created (mkdirat, then opened without following a
  // link); used for the parents of a restore target and for the trash directories.
  bool create_missing = false;
  mode_t create_mode = 0777;
  // With follow_final: a path written with a trailing slash must end at a directory.
  bool trailing_slash_needs_directory = false;
  // A component of the path text that holds U+FFFD names the one entry shown as that text (see
  // shown_names.hpp); several such entries refuse the path. Components read from a link are
  // always taken byte for byte.
  bool match_shown_names = true;
};

struct Resolved {
  UniqueFd parent;                  // O_PATH descriptor of the directory holding the object
  std::string name;                 // the object's name in it; empty for "/" itself
  std::string canonical;            // "/" and the real names down to the object (raw bytes)
  std::vector<Identity> ancestors;  // "/" first, the parent last (empty for "/")
  std::optional<struct stat> object;  // its own metadata (no link followed); none when missing

  bool exists() const { return object.has_value(); }
  Identity identity() const { return object ? identity_of(*object) : Identity{}; }
  bool is_directory() const { return object && S_ISDIR(object->st_mode); }
  bool is_link() const { return object && S_ISLNK(object->st_mode); }
  // Whether the name in the held parent still refers to the object that was resolved.
  bool still_same() const;
};

// Why a resolution stopped. `missing` covers a missing component on the way and a component
// on the way that is not a directory (the path names nothing); a missing last component is not
// a failure (the result has no object). A component that fits several entries by its shown text
// fails with kSeveralEntries.
inline constexpr int kSeveralEntries = ENOTUNIQ;

struct Failure {
  int error = 0;      // errno
  std::string where;  // canonical text reached when it failed
  bool missing() const;
  // The refusal text for the path as the caller received it.
  std::string refusal(const std::string& path) const;
};

using Resolution = Result<Resolved, Failure>;

constexpr int kMaxLinkHops = 40;

// Resolves an absolute path; a relative one fails with EINVAL ("is not absolute").
Resolution resolve(const std::string& path, const Options& options = {});

// The entry `name` inside an already resolved directory, without another walk.
Resolution child_of(const Resolved& dir, const std::string& name);

// Texts of the refusals that callers show as they are.
std::string not_absolute_text(const std::string& path);

}  // namespace velmora::platform::anchored
