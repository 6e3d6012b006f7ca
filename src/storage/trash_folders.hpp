#pragma once
// The trash's own folders (Trash, Trash/files, Trash/info), found once per command and held open.
// Each must be a real directory of the user: not a link, not the home, not a protected place or
// a parent of one (judged by the gate, by identity too). Whoever can write next to the trash can
// put a link there, and emptying or restoring through it would act on whatever it leads to.
// Every trash operation then works on these descriptors, never on the texts again.
#include <string>

#include "platform/anchored_path.hpp"
#include "platform/judged_dirs.hpp"
#include "platform/path_gate.hpp"
#include "platform/result.hpp"

namespace velmora::storage::trash_folders {

// One held trash folder; `present` is false when it does not exist (and was not to be made).
struct Folder {
  bool present = false;
  std::string text;  // as the trash's text names it, for messages and listed paths
  platform::path_gate::HeldDir dir;
  int fd() const { return dir.fd.get(); }
};

struct TrashFolders {
  Folder root, files, info;
  // Whether `object` is one of the folders or lies inside one (by identity, not by text).
  bool holds(const platform::anchored::Resolved& object) const;
};

// The trash whose folder is `root_text`, the folder that holds it reached as the resolver
// reaches anything (links allowed there), the three folders themselves never through a link.
// With `create`, missing folders are made (0700) unless the gate refuses the place. A folder
// that is not the user's own gives "Trash folder '<p>' is not a folder of its own (<reason>)".
Result<TrashFolders> open_trash_at(const platform::path_gate::Gate& gate, const std::string& root_text,
                                   bool create);

// The trash both the move and the trash view use (user_trash_directory(), or the one below
// "/home" when there is no home directory).
std::string home_trash_text();
Result<TrashFolders> open_home_trash(const platform::path_gate::Gate& gate, bool create);

// The trash of the file system an object lies on when that is not the home trash's, as the
// freedesktop.org Trash specification lays it out: $topdir/.Trash/$uid when $topdir/.Trash is
// a real sticky directory, else $topdir/.Trash-$uid. Fails when neither can be used.
Result<TrashFolders> open_volume_trash(const platform::path_gate::Gate& gate,
                                       const platform::anchored::Resolved& object);

// The refusal of the destructive commands for the trash's own folders and what lies in them.
std::string in_trash_text(const std::string& path);

}  // namespace velmora::storage::trash_folders
