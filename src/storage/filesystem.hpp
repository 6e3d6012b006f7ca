#pragma once
// Small stateless helpers shared by the storage, maintenance and monitoring features.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_gate.hpp"
#include "platform/result.hpp"

namespace velmora::storage::filesystem {

// "1023 B", "1.0 KB", "1024.0 KB", "1.00 GB", "16777216.00 TB" (steps of 1024).
std::string format_bytes(uint64_t bytes);

// The gate before deleting or trashing a user-chosen path. Ok, or the refusal text. The
// destructive commands judge what they resolved themselves (path_gate.hpp); this is the same
// judgement for a path text.
Status is_safe_path(const std::string& path);

// Category by extension (without the dot); "Folder" whenever is_dir.
std::string_view get_file_category(std::string_view extension, bool is_dir);

struct DirTotal {
  uint64_t bytes = 0;
  uint64_t files = 0;
  uint64_t dirs = 0;
};

// Regular files (apparent size) and directories below `dir`; links are not followed below the
// start, unreadable parts are skipped.
DirTotal get_dir_size_and_count(const std::string& dir);

namespace detail {
// is_safe_path with its inputs given: the protected locations in order, the home directory and
// the accounts whose homes are refused.
Status judge_path(const std::string& path, const std::vector<std::string>& protected_locations,
                  const std::optional<std::string>& home, const std::vector<Account>& accounts = {});
}  // namespace detail

}  // namespace velmora::storage::filesystem

namespace velmora::maintenance::trash {

// Existence check, the safety gate, then the freedesktop trash.
Status move_to_trash(const std::string& path);

// Moves an object that was resolved and judged into the user's trash: a record created with
// O_EXCL, then one rename from the held parent. `path` is the text the caller received, for
// messages.
Status move_resolved_to_trash(const platform::anchored::Resolved& object, const std::string& path);

}  // namespace velmora::maintenance::trash
