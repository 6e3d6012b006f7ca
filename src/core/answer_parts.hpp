#pragma once
// A large list answer goes to the page in parts. Handing the page one answer of tens of megabytes
// holds the window's main loop while WebKit copies it, and then the page's thread while it parses
// it (a 200,000-entry folder listing is about 38 MB: some 140 ms and 200 ms). The answer is cut
// into a frame (the answer with its largest list emptied) and parts of that list, each a JSON array
// of whole elements, so the page parses one part per task and the window draws between them.
// A command that knows its list writes the parts element by element (PartWriter), so the whole
// text never exists; any other answer is cut after the fact (split_answer).
// Pure logic, so it is tested without a display.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bridge {

// Small enough that the page parses one part well inside a frame, large enough that the round
// trips for a 38 MB listing stay a few dozen.
inline constexpr std::size_t kAnswerPartBytes = std::size_t{1} << 20;

struct SplitAnswer {
  // JSON text: the name of the top-level object's member that holds the list, or null when the
  // answer is the list itself.
  std::string key;
  std::string frame;               // the answer with that list emptied
  std::vector<std::string> parts;  // the list's elements in order, as JSON arrays of at least part_bytes
  std::size_t list_at = 0;         // where the emptied list's "[" is in the frame
};

// Splits the serialiser's compact JSON text when its largest list (the whole answer, or a member
// of the top-level object) is longer than `part_bytes`; nothing otherwise.
std::optional<SplitAnswer> split_answer(std::string_view json, std::size_t part_bytes = kAnswerPartBytes);

// The whole answer's text again (for a caller that takes one text).
std::string join_answer(const SplitAnswer& split);

// Collects a list's elements, each one compact JSON text, into parts of at least `part_bytes`.
class PartWriter {
 public:
  explicit PartWriter(std::size_t part_bytes = kAnswerPartBytes);
  void add(std::string_view element);
  // The parts, the last one closed; none for an empty list.
  std::vector<std::string> finish();

 private:
  std::size_t part_bytes_;
  std::string current_;
  std::vector<std::string> parts_;
};

// Puts written parts with the frame they belong to: `frame` is the compact JSON text of the answer
// with the list emptied, `key` the JSON text of the member's name (null: the frame is the list).
// Nothing when the frame holds no such empty list at its top level.
std::optional<SplitAnswer> frame_answer(std::string frame, std::string_view key, std::vector<std::string> parts);

}  // namespace velmora::bridge
