#pragma once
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

bool contains_nul(std::string_view s);

}  // namespace velmora::text
