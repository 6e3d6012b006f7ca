#pragma once
// The steps the anchored resolver is made of, each on its own so that each can be tried alone:
// a walk stands in one held directory (an O_PATH descriptor) and knows the real names and
// identities from "/" down to it; it takes the next component of the path, spells it as the
// entry it names, opens that entry without following a link at it, follows a link itself
// (counting hops), enters a directory, and takes ".." on the real tree. A walk ends holding
// the parent of the object plus the object's name.
#include <sys/stat.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anchored_path.hpp"
#include "platform/fd.hpp"
#include "platform/result.hpp"

namespace velmora::platform::anchored {

// Opens one name below `dir` as an O_PATH descriptor, never following a link at it (a link
// comes back as itself, and the walk reads it). Where the kernel has openat2 the open also
// refuses magic links outright.
UniqueFd open_one(int dir, const char* name, int extra_flags = 0);

// One name still to walk; `typed` when it comes from the path text rather than from a link.
struct Component {
  std::string name;
  bool typed = false;
};

// An entry opened by the walk, with its own metadata (no link followed).
struct Entry {
  UniqueFd fd;
  struct stat st {};
};

class Walk {
 public:
  // Stands at "/" with the components of `path` (absolute, checked by the caller) to walk.
  static Result<Walk, Failure> start(std::string_view path);

  // The next component, or nothing when the path is walked.
  std::optional<Component> take();
  // Whether a component is still to walk; the one just taken is the last when none is.
  bool done() const { return pending_.empty(); }

  // The name `component` stands for in the held directory: a typed component holding U+FFFD
  // (with `match_shown`) is the one entry shown as that text. A name longer than any file
  // system allows names nothing.
  Result<std::string, Failure> spell(const Component& component, bool match_shown) const;

  // Opens `name` in the held directory. Nothing when it is missing and `last` (a missing
  // object is not a failure). With `create`, a missing directory on the way is made first and
  // then must be a directory.
  Result<std::optional<Entry>, Failure> open_entry(const std::string& name, bool last, const Options& options) const;

  // Follows the link `link` met as `name`: its target's components come next, from "/" when
  // the target is absolute. Fails past kMaxLinkHops links in one resolution.
  Result<Unit, Failure> follow_link(const Entry& link, const std::string& name);

  // Stands in `dir`, the directory `name` in the held one.
  void enter(std::string name, Entry dir);

  // ".." on the real tree: the held directory's parent, refused when it is not the directory
  // the walk came through (the held one was moved meanwhile). ".." of "/" is "/".
  Result<Unit, Failure> up();

  // Ends with the object `name` in the held directory (`object` its metadata, none when it is
  // missing).
  Resolved end_at(std::string name, std::optional<struct stat> object);
  // Ends on the held directory itself (the path ended on ".", ".." or "/"): the object is that
  // directory, and its parent is taken from the real tree and checked.
  Result<Resolved, Failure> end_here();

  // A failure at the place reached, with the name that was tried there.
  Failure failure(int error, std::string_view next = {}) const;

  // "/" and the real names down to the held directory.
  std::string canonical() const;
  int dir() const { return dir_.get(); }

 private:
  struct Below {
    std::string name;
    Identity id;
  };

  Walk() = default;
  std::vector<std::string> names() const;
  // The held directory's parent on the real tree, checked against the one the walk came through.
  Result<UniqueFd, Failure> checked_parent() const;

  UniqueFd root_;
  struct stat root_st_ {};
  UniqueFd dir_;
  std::vector<Below> below_;  // the directories below "/" that `dir_` lies in, in order
  std::deque<Component> pending_;
  int hops_ = 0;
};

}  // namespace velmora::platform::anchored
