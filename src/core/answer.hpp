#pragma once
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/answer_parts.hpp"
#include "platform/json.hpp"
#include "platform/result.hpp"

namespace velmora::core {

// What one call answers: a JSON value that resolves the page's promise, or a plain error text
// that rejects it.
struct Answer {
  bool ok = true;
  std::string body;  // ok: serialized JSON; !ok: the error text itself
  // Given instead of body, only to a caller that takes parts (CommandContext::answer_part_bytes):
  // an answer whose list runs to more than one part, written part by part.
  std::optional<bridge::SplitAnswer> split;
  // An answer with a list, not yet text: whoever gives it to the caller settles it (the
  // dispatcher, with the caller's part size), so a long list is cut as a value.
  std::optional<Json> unwritten;

  static Answer value(Json v) {
    if (may_need_parts(v)) return Answer{true, {}, std::nullopt, std::move(v)};
    return Answer{true, dump_json(v), std::nullopt, std::nullopt};
  }
  static Answer null() { return Answer{true, "null", std::nullopt, std::nullopt}; }
  static Answer error(std::string message) { return Answer{false, std::move(message), std::nullopt, std::nullopt}; }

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
    if (part_bytes == 0) return Answer{true, dump_json(to_json_value(record)), std::nullopt, std::nullopt};
    std::vector<Item> items = std::move(record.*list);
    (record.*list).clear();
    bridge::PartWriter writer(part_bytes);
    for (Item& item : items) {
      writer.add(dump_json(to_json_value(item)));
      item = Item{};  // its text is written: its memory goes back now, not after the whole list
    }
    items = {};
    std::vector<std::string> parts = writer.finish();
    auto split = bridge::frame_answer(to_json_value(record), key, std::move(parts));
    if (!split) return error("the answer has no member " + std::string(key));
    if (split->parts.size() <= 1) return Answer{true, bridge::join_answer(*split), std::nullopt, std::nullopt};
    Answer answer;
    answer.split = std::move(split);
    return answer;
  }

  // Turns an unwritten value into text: cut into parts when `part_bytes` is not 0 and its largest
  // list is longer (see bridge::cut_answer), else whole.
  void settle(std::size_t part_bytes) {
    if (!unwritten) return;
    Json v = std::move(*unwritten);
    unwritten.reset();
    if (part_bytes == 0) {
      body = dump_json(v);
      return;
    }
    bridge::AnswerText text = bridge::cut_answer(std::move(v), part_bytes);
    body = std::move(text.whole);
    split = std::move(text.split);
  }

  // The answer's text, however it was given.
  std::string whole() const {
    if (unwritten) return dump_json(*unwritten);
    return split ? bridge::join_answer(*split) : body;
  }

 private:
  // Only a list, or an object with a list among its members, can be cut.
  static bool may_need_parts(const Json& v) {
    if (v.is_array()) return true;
    if (!v.is_object()) return false;
    return std::any_of(v.begin(), v.end(), [](const Json& member) { return member.is_array(); });
  }

  template <class T>
  static Json to_json_value(const T& v) {
    if constexpr (std::is_same_v<T, Json>) return v;
    else return to_json(v);
  }
};

}  // namespace velmora::core

// The shared vocabulary, named from every subsystem without a qualifier.
namespace velmora {
using core::Answer;
}  // namespace velmora
