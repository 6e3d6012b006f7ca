#pragma once
// Moving a path into the user's trash (the freedesktop.org layout): after the existence check and
// the safety gate, a record in info/ reserves the name, then one rename moves the entry.
#include <string>

#include "platform/anchored_path.hpp"
#include "platform/result.hpp"

namespace velmora::storage::trash_move {

// Existence check, the safety gate, then the freedesktop trash.
Status move_to_trash(const std::string& path);

// Moves an object that was resolved and judged into the user's trash: a record created with
// O_EXCL, then one rename from the held parent. `path` is the text the caller received, for
// messages.
Status move_resolved_to_trash(const platform::anchored::Resolved& object, const std::string& path);

}  // namespace velmora::storage::trash_move
