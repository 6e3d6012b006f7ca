#include "core/answer_parts.hpp"

#include <algorithm>

namespace velmora::bridge {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

struct Located {
  std::size_t open = kNone;  // the list's brackets
  std::size_t close = kNone;
  std::size_t key_start = kNone;  // its member name's quoted text, when it is a member
  std::size_t key_end = kNone;
};

// One pass over the text that knows at every byte whether it is inside a string and how deep;
// calls `found` with each list that is a member of the top-level object.
template <class Found>
void member_lists(std::string_view json, Found found) {
  std::size_t depth = 0;
  bool in_string = false;
  bool expect_key = false;
  std::size_t key_start = kNone, key_end = kNone, list_open = kNone;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (depth == 1 && expect_key) {
          key_end = i + 1;
          expect_key = false;
        }
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        if (depth == 1 && expect_key) key_start = i;
        break;
      case '{':
      case '[':
        ++depth;
        if (depth == 1) expect_key = c == '{';
        if (depth == 2 && c == '[') list_open = i;
        break;
      case '}':
      case ']':
        if (depth == 2 && c == ']' && list_open != kNone) {
          found(Located{list_open, i, key_start, key_end});
          list_open = kNone;
        }
        if (depth > 0) --depth;
        break;
      case ',':
        if (depth == 1) expect_key = true;
        break;
      default: break;
    }
  }
}

Located largest_list(std::string_view json) {
  Located best;
  if (json.front() == '[') {
    best.open = 0;
    best.close = json.size() - 1;
    return best;
  }
  member_lists(json, [&](const Located& list) {
    if (best.open == kNone || list.close - list.open > best.close - best.open) best = list;
  });
  return best;
}

// Cuts the elements between `open` and `close` at the first top-level comma at least `part_bytes`
// past the start of each part.
std::vector<std::string> cut_list(std::string_view json, std::size_t open, std::size_t close, std::size_t part_bytes) {
  std::vector<std::string> parts;
  std::size_t start = open + 1;
  while (start < close) {
    const std::size_t wanted = std::min(close, start + part_bytes);
    std::size_t depth = 0;
    bool in_string = false;
    std::size_t cut = close;
    for (std::size_t i = start; i < close; ++i) {
      const char c = json[i];
      if (in_string) {
        if (c == '\\') ++i;
        else if (c == '"') in_string = false;
        continue;
      }
      if (c == '"') in_string = true;
      else if (c == '[' || c == '{') ++depth;
      else if ((c == ']' || c == '}') && depth > 0) --depth;
      else if (c == ',' && depth == 0 && i >= wanted) {
        cut = i;
        break;
      }
    }
    std::string part;
    part.reserve(cut - start + 2);
    part += '[';
    part.append(json.substr(start, cut - start));
    part += ']';
    parts.push_back(std::move(part));
    start = cut + 1;
  }
  return parts;
}

}  // namespace

std::optional<SplitAnswer> split_answer(std::string_view json, std::size_t part_bytes) {
  part_bytes = std::max<std::size_t>(part_bytes, 1);
  if (json.size() <= part_bytes || (json.front() != '[' && json.front() != '{')) return std::nullopt;
  const Located list = largest_list(json);
  if (list.open == kNone || list.close - list.open <= part_bytes) return std::nullopt;
  if (list.open > 0 && list.key_start == kNone) return std::nullopt;  // a member with no name: not our output

  SplitAnswer split;
  split.key = list.open == 0 ? "null" : std::string(json.substr(list.key_start, list.key_end - list.key_start));
  split.frame.reserve(json.size() - (list.close - list.open) + 1);
  split.frame.append(json.substr(0, list.open + 1));
  split.frame.append(json.substr(list.close));
  split.parts = cut_list(json, list.open, list.close, part_bytes);
  split.list_at = list.open;
  return split;
}

std::string join_answer(const SplitAnswer& split) {
  std::size_t size = split.frame.size();
  for (const std::string& part : split.parts) size += part.size() - 1;
  std::string whole;
  whole.reserve(size);
  whole.append(split.frame, 0, split.list_at + 1);
  for (std::size_t i = 0; i < split.parts.size(); ++i) {
    const std::string& part = split.parts[i];
    if (i > 0) whole += ',';
    whole.append(part, 1, part.size() - 2);  // without its brackets
  }
  whole.append(split.frame, split.list_at + 1);
  return whole;
}

PartWriter::PartWriter(std::size_t part_bytes) : part_bytes_(std::max<std::size_t>(part_bytes, 1)) {}

void PartWriter::add(std::string_view element) {
  if (current_.empty()) {
    // Reserved once per part, so appending never moves a part of a megabyte.
    current_.reserve(part_bytes_ + std::max<std::size_t>(element.size(), part_bytes_ / 8) + 2);
    current_ += '[';
  } else {
    current_ += ',';
  }
  current_.append(element);
  if (current_.size() >= part_bytes_) {
    current_ += ']';
    parts_.push_back(std::move(current_));
    current_.clear();
  }
}

std::vector<std::string> PartWriter::finish() {
  if (!current_.empty()) {
    current_ += ']';
    parts_.push_back(std::move(current_));
    current_.clear();
  }
  return std::move(parts_);
}

std::optional<SplitAnswer> frame_answer(std::string frame, std::string_view key, std::vector<std::string> parts) {
  std::size_t at = kNone;
  if (key == "null") {
    if (frame == "[]") at = 0;
  } else if (!frame.empty() && frame.front() == '{') {
    member_lists(frame, [&](const Located& list) {
      if (at == kNone && list.close == list.open + 1 && list.key_start != kNone &&
          std::string_view(frame).substr(list.key_start, list.key_end - list.key_start) == key)
        at = list.open;
    });
  }
  if (at == kNone) return std::nullopt;
  SplitAnswer split;
  split.key = std::string(key);
  split.frame = std::move(frame);
  split.parts = std::move(parts);
  split.list_at = at;
  return split;
}

}  // namespace velmora::bridge
