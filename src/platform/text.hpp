#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::platform::text {

// Bytes that are not valid UTF-8 are replaced by U+FFFD (one per maximal invalid subpart).
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Lines split at every LF; a CR right before the LF goes with it; a last line without LF counts;
// no empty line is produced after a final LF.
std::vector<std::string> split_lines(std::string_view content);

// Full Unicode lower-case mapping (e.g. "İ" becomes "i̇"), input made valid UTF-8 first.
std::string to_lower(std::string_view utf8);

// `items` ordered by their lower-cased `name` (full Unicode folding); equal names keep their order.
// Each name is folded once, not once per comparison.
template <class T>
std::vector<T> sorted_by_folded_name(std::vector<T> items) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(to_lower(items[i].name), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
  return sorted;
}

bool contains_nul(std::string_view s);

// "1023 B", "1.0 KB", "1024.0 KB", "1.00 GB", "16777216.00 TB" (steps of 1024).
std::string format_bytes(uint64_t bytes);

}  // namespace velmora::platform::text
