#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/answer_parts.hpp"
#include "platform/json.hpp"
#include "platform/result.hpp"

namespace velmora {

// What one call answers: a JSON value that resolves the page's promise, or a plain error text
// that rejects it.
struct Answer {
  bool ok = true;
  std::string body;  // ok: serialized JSON; !ok: the error text itself
  // Given instead of body, only to a caller that takes parts (CommandContext::answer_part_bytes):
  // an answer whose list runs to more than one part, written part by part.
  std::optional<bridge::SplitAnswer> split;

  static Answer value(const Json& v) { return Answer{true, dump_json(v), std::nullopt}; }
  static Answer null() { return Answer{true, "null", std::nullopt}; }
  static Answer error(std::string message) { return Answer{false, std::move(message), std::nullopt}; }

  // A record (anything with to_json) or a failure text.
  template <class T>
  static Answer from(const Result<T>& r) {
    if (!r) return error(r.error());
    return value(to_json_value(*r));
  }
  static Answer from(const Status& s) { return s ? null() : error(s.error()); }

  // A record with a list that may run to megabytes (the member `key`): with `part_bytes` 0 one
  // text as from() gives it; else its elements are written one by one into parts, so neither the
  // whole text nor a tree of every element is ever made. An answer of one part is one text.
  template <class Record, class Item>
  static Answer with_list(Record record, std::vector<Item> Record::*list, std::string_view key,
                          std::size_t part_bytes) {
    if (part_bytes == 0) return value(to_json_value(record));
    std::vector<Item> items = std::move(record.*list);
    (record.*list).clear();
    bridge::PartWriter writer(part_bytes);
    for (Item& item : items) {
      writer.add(dump_json(to_json_value(item)));
      item = Item{};  // its text is written: its memory goes back now, not after the whole list
    }
    items = {};
    std::vector<std::string> parts = writer.finish();
    auto split = bridge::frame_answer(dump_json(to_json_value(record)), "\"" + std::string(key) + "\"",
                                      std::move(parts));
    if (!split) return error("the answer has no member " + std::string(key));
    if (split->parts.size() <= 1) return Answer{true, bridge::join_answer(*split), std::nullopt};
    Answer answer;
    answer.split = std::move(split);
    return answer;
  }

  // The answer's text, however it was given.
  std::string whole() const { return split ? bridge::join_answer(*split) : body; }

 private:
  template <class T>
  static Json to_json_value(const T& v) {
    if constexpr (std::is_same_v<T, Json>) return v;
    else return to_json(v);
  }
};

}  // namespace velmora
