#pragma once
// A large list answer goes to the page in parts. Handing the page one answer of tens of megabytes
// holds the window's main loop while WebKit copies it, and then the page's thread while it parses
// it (a 200,000-entry folder listing is about 38 MB: some 140 ms and 200 ms). The answer is cut
// into a frame (the answer with its largest list emptied) and parts of that list, each a JSON array
// of whole elements, so the page parses one part per task and the window draws between them.
// Pure logic, so it is tested without a display.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bridge {

inline constexpr std::size_t kAnswerPartBytes = std::size_t{4} << 20;

struct SplitAnswer {
  // JSON text: the name of the top-level object's member that holds the list, or null when the
  // answer is the list itself.
  std::string key;
  std::string frame;               // the answer with that list emptied
  std::vector<std::string> parts;  // the list's elements in order, as JSON arrays of at least part_bytes
};

// Splits the serialiser's compact JSON text when its largest list (the whole answer, or a member
// of the top-level object) is longer than `part_bytes`; nothing otherwise.
std::optional<SplitAnswer> split_answer(std::string_view json, std::size_t part_bytes = kAnswerPartBytes);

}  // namespace velmora::bridge
