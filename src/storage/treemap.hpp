#pragma once
// The treemap hierarchy: a tree's nodes listed down to a depth, sized by what lies below them.
#include <cstdint>
#include <string>

#include "storage/records.hpp"
#include "platform/result.hpp"

namespace velmora::storage::treemap {

inline constexpr uint32_t kTreemapDepthLimit = 64;

// The node of `path` at `depth`: listed down to `max_depth`, measured whole at the limit.
// Directories are listed on all cores, with the answer of the plain depth-first listing.
// Never fails; whatever cannot be read is a zero-valued node.
storage::TreemapNode build_treemap(const std::string& path, uint32_t depth, uint32_t max_depth);

// Checks the target, then builds its tree ("Target path '<p>' does not exist" when missing).
// max_depth is clamped to kTreemapDepthLimit.
Result<storage::TreemapNode> get_treemap_data_task(const std::string& target, uint32_t max_depth);

}  // namespace velmora::storage::treemap
