#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::text {

// Bytes that are not valid UTF-8 are replaced by U+FFFD (one per maximal invalid subpart).
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Lines split at every LF; a CR right before the LF goes with it; a last line without LF counts;
// no empty line is produced after a final LF.
std::vector<std::string> split_lines(std::string_view content);

// Full Unicode lower-case mapping (e.g. "İ" becomes "i̇"), input made valid UTF-8 first.
std::string to_lower(std::string_view utf8);

// Number of Unicode code points (input assumed valid UTF-8).
size_t code_points(std::string_view utf8);

bool contains_nul(std::string_view s);

// "1023 B", "1.0 KB", "1024.0 KB", "1.00 GB", "16777216.00 TB" (steps of 1024).
std::string format_bytes(uint64_t bytes);

}  // namespace velmora::text
