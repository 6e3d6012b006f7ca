#pragma once
// Moving a path into the trash (the freedesktop.org layout): after the existence check and the
// safety gate, a record in info/ reserves the name, then one rename moves the entry. Items on
// another file system than the home trash go to the trash of their own volume.
#include <string>

#include "platform/anchored_path.hpp"
#include "platform/path_gate.hpp"
#include "platform/result.hpp"
#include "storage/trash_folders.hpp"

namespace velmora::storage::trash_move {

// Existence check, the safety gate, then the freedesktop trash.
Status move_to_trash(const std::string& path);

// Moves an object that was resolved and judged into the trash: a record created with O_EXCL,
// then one rename from the held parent. `path` is the text the caller received, for messages.
// `home` is the home trash held for this command (made when missing).
Status move_resolved_to_trash(const platform::path_gate::Gate& gate,
                              const platform::anchored::Resolved& object, const std::string& path,
                              const trash_folders::TrashFolders& home);
// The same with the home trash held for this one move.
Status move_resolved_to_trash(const platform::anchored::Resolved& object, const std::string& path);

// The name an entry takes in the trash on the `attempt`-th try ("a.txt", "a.2.txt", "a.3.txt"),
// shortened (the extension kept, UTF-8 not cut inside a character) so that it and its record
// fit in one directory entry.
std::string trash_name(const std::string& base, int attempt);

}  // namespace velmora::storage::trash_move
