#pragma once
// Permanent removal of a directory tree on file descriptors: every directory is opened below its
// parent without following a link, so a link met anywhere (even one swapped in while we work)
// is removed itself and never entered, and nothing on another file system is touched.
//
// Memory grows with the depth only: a directory's files are removed while it is read, and only
// the names of its subdirectories wait their turn. Deep trees do not need a descriptor per
// level: the upper levels are closed when descriptors run short and taken again through ".." of
// the level below, checked against the identity they had.
//
// A directory goes only while its name still refers to the directory that was emptied: one put
// in its place meanwhile (even an empty one) is left alone and the removal fails.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/anchored_path.hpp"
#include "platform/result.hpp"

namespace velmora::storage::tree_removal {

struct TreeRemovalHooks {
  // Called with a directory's path just before it is opened; lets tests change the tree under
  // the removal.
  std::function<void(const std::string& dir_path)> before_entering;
  // Called with a directory's path once everything below it is gone, just before the directory
  // itself is removed.
  std::function<void(const std::string& dir_path)> before_removing;
  // At most this many directory descriptors are held at once (0: chosen from the open-file
  // limit).
  size_t max_open_dirs = 0;
};

// Removes the directory `path` and everything below it. A link at `path` itself is removed as a
// link. Stops at the first entry that cannot be removed (or lies on another file system) and
// answers why; what was removed before stays removed.
Status remove_directory_tree(const std::string& path, const TreeRemovalHooks& hooks = {});

// Removes a resolved object for good: a directory with its tree, anything else (a link
// included) as itself, after checking that the name still refers to what was resolved.
// `directory` tells which of the two it was, for the caller's message.
Status remove_resolved(const platform::anchored::Resolved& object, bool* directory = nullptr);

// Hooks for the removals that commands start (they pass none of their own), so that tests can
// change the tree under a command at a chosen moment. The program never sets any; `hooks` must
// outlive its use, and nullptr clears it.
void set_command_hooks(const TreeRemovalHooks* hooks);

// The one measure of totals (cleanup candidates and what a cleanup frees, trash items, leftovers):
// the same descriptor-bounded walk as the removal, so it stays exact however deep the tree and
// however few descriptors the process may open, and it counts only the file system the
// directory lies on (what lies on another one is not removed, so it is not counted).
struct TreeSize {
  uint64_t bytes = 0;  // regular files by their length; any other object by its own length
  uint64_t files = 0;  // regular files (the object itself when it is one)
};

// What removing a resolved object frees: a link by its own length, a file by its length, a
// directory by the regular files below it; nothing when the object is missing.
uint64_t measure_resolved(const platform::anchored::Resolved& object);

// Which object of a path is measured when the path is a symbolic link.
enum class Start {
  itself,    // the link, by its own length (what removing the path frees)
  followed,  // where it leads, as stat() sees it
};
// The object at `path` (a relative path is taken from the working directory); nothing when it
// cannot be resolved.
TreeSize measure_path(const std::string& path, Start start = Start::itself);

}  // namespace velmora::storage::tree_removal
