#pragma once
// The user's trash as the trash view sees it: listing, putting an entry back where it came from,
// and emptying for good. Moving a path into the trash is `move_to_trash` (storage/trash_move.hpp);
// both use the one trash directory of user_trash_directory().
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "maintenance/records.hpp"
#include "platform/result.hpp"

namespace velmora::maintenance::trash {

struct TrashDirs {
  std::string root;   // the trash folder that holds the two below
  std::string files;  // the trashed entries
  std::string info;   // one "<name>.trashinfo" record per entry
};

// The directories of the trash rooted at `trash_root`. Every command below holds the three
// folders once (storage/trash_folders.hpp) and refuses, changing nothing, when one is not the
// user's own; without folders of their own they act on the user's trash.
TrashDirs trash_dirs_at(const std::string& trash_root);

// The two keys a record is read for; the last line of each key wins.
struct TrashInfo {
  std::optional<std::string> path;           // "Path=" value as stored (escapes kept)
  std::optional<std::string> deletion_date;  // "DeletionDate=" value as stored
};

// Lines start at the first column, keys are case-sensitive, no header is needed.
TrashInfo parse_trash_info(std::string_view content);

// The restore target of a "Path=" value: %XX escapes decoded (a "%" without two hex digits stays
// as it is). Absent when the result is not an absolute path, has a "." or ".." component or
// holds a NUL byte, since such a target would not be the place the entry came from.
std::optional<std::string> decode_restore_path(std::string_view stored);

Result<maintenance::TrashOverview> get_trash_overview(const TrashDirs& dirs);
Result<maintenance::TrashOverview> get_trash_overview();

// Moves the entry `trash_id` back to its former place without replacing anything there.
Status restore_item_from_trash(const TrashDirs& dirs, const std::string& trash_id);
Status restore_item_from_trash(const std::string& trash_id);

// Removes every entry for good (links themselves, never their targets) and the records
// ("*.trashinfo" regular files) of the entries that are gone; nothing else in info/. Returns the
// bytes freed by the entries actually removed.
Result<uint64_t> empty_all_trash(const TrashDirs& dirs);
Result<uint64_t> empty_all_trash();

}  // namespace velmora::maintenance::trash
