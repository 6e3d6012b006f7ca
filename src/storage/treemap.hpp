#pragma once
// The treemap hierarchy: a tree's nodes listed down to a depth, sized by what lies below them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records.hpp"
#include "platform/result.hpp"

namespace velmora::storage::treemap {

inline constexpr uint32_t kTreemapDepthLimit = 64;

// Checks the target, then builds its tree ("Target path '<p>' does not exist" when missing).
// max_depth is clamped to kTreemapDepthLimit.
Result<storage::TreemapNode> get_treemap_data_task(const std::string& target, uint32_t max_depth);

// The pieces the listing is built from; the tests' sequential reference listing uses them too,
// so the two differ only in how they walk.

// The extension as the category table gets it: after the last dot, unchanged; none when the
// name has no dot, or the text is not valid UTF-8.
std::string_view raw_extension(std::string_view name);

// The names of `path` that are not hidden, in read order; a link to a directory is followed.
std::vector<std::string> visible_entries(const std::string& path);

// A listed node's value and count become its children's; empty children are dropped, the rest
// ordered largest first (equal values in read order).
void add_up(storage::TreemapNode& node);

}  // namespace velmora::storage::treemap
