#pragma once
// Making the folders a path needs (a restore's parents, the trash's own folders) without ever
// creating one where the gate refuses: the deepest folder that exists is found on the real tree
// and the first folder to be made below it is judged (its text and the identities above it), then
// each missing folder is made with mkdirat on the descriptor just judged and entered without
// following a link. A link met where a folder is to be made, dangling or not, is a refusal.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/anchored_path.hpp"
#include "platform/fd.hpp"
#include "platform/path_gate.hpp"

namespace velmora::platform::path_gate {

// A directory that was reached on the real tree and judged, held open for the *at() calls.
struct HeldDir {
  UniqueFd fd;                                          // O_RDONLY|O_DIRECTORY
  std::string canonical;                                // the real names down to it
  std::vector<platform::anchored::Identity> ancestors;  // "/" first, its parent last
  struct stat st {};
  platform::anchored::Identity identity() const { return platform::anchored::identity_of(st); }
  // `name` in this directory as the resolver would give it (the parent held, its own metadata
  // read without following a link), for the gate and the removal.
  platform::anchored::Resolution child(const std::string& name) const;
};

struct DirFailure {
  int error = 0;     // errno; 0 when the gate (or a link on the way) refused
  std::string text;  // the refusal, or where the system error happened
};

// The directory `path` (absolute; links on the way to folders that exist are followed, as the
// resolver does), with the missing ones made with `mode`. Nothing is made when the gate refuses
// the first folder to be made.
struct DirOutcome {
  bool ok = false;
  HeldDir dir;
  DirFailure failure;
};
DirOutcome make_judged_dirs(const Gate& gate, const std::string& path, mode_t mode);

// Opens a resolved directory for reading, checking that it is still the object resolved.
UniqueFd open_resolved_directory(const platform::anchored::Resolved& dir);

}  // namespace velmora::platform::path_gate
