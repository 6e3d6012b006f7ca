#pragma once
// A large list answer goes to the page in parts. Handing the page one answer of tens of megabytes
// holds the window's main loop while WebKit copies it, and then the page's thread while it parses
// it (a 200,000-entry folder listing is about 38 MB: some 140 ms and 200 ms). The answer is cut
// into a frame (the answer with its largest list emptied) and parts of that list, each a JSON array
// of whole elements, so the page parses one part per task and the window draws between them.
// The cut is made on the value, before it is text: each element is written once, on its own, and
// the whole text never exists. A command that knows its list writes the elements straight from
// its records (PartWriter, frame_answer), so not even a value of every element is made.
// Pure logic, so it is tested without a display.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"

namespace velmora::core::bridge {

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

// An answer as text: in parts when its largest list (the whole answer, or a member of the
// top-level object; the first of equals) is longer than `part_bytes` and fills more than one
// part, else whole. Either way the text is byte for byte the compact text of the value.
struct AnswerText {
  std::string whole;
  std::optional<SplitAnswer> split;
};
AnswerText cut_answer(Json value, std::size_t part_bytes = kAnswerPartBytes);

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

// Puts written parts with the frame they belong to: `frame` is the answer with the list emptied,
// `member` the name of the member that held it (none: the frame is the list). Nothing when the
// frame holds no such empty list at its top level.
std::optional<SplitAnswer> frame_answer(Json frame, std::optional<std::string_view> member,
                                        std::vector<std::string> parts);

}  // namespace velmora::core::bridge
