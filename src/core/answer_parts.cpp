/*
 * Cuts a JSON answer into a frame and parts of its largest list, and joins them back into the same
 * text. cut_answer starts from a value: it turns the members into texts, picks the list and feeds
 * its elements to a PartWriter. frame_answer starts from parts that are already written and only
 * finds their place in the frame. Both rely on list_at, the offset of the emptied list's "[" in
 * the frame, which join_answer uses to put the elements back.
 */
#include "core/answer_parts.hpp"

#include <algorithm>
#include <utility>

namespace velmora::core::bridge {

namespace {

// A list's elements as compact texts. Each element is emptied once written, so the memory of the
// value goes back while its text grows.
std::vector<std::string> element_texts(Json& list) {
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (Json& element : list) {
    texts.push_back(dump_json(element));
    element = nullptr;
  }
  return texts;
}

std::size_t list_bytes(const std::vector<std::string>& texts) {
  // For n elements there are n - 1 commas and 2 brackets, so n + 1: "1" and "22" give 3 + 3 = 6
  // bytes, the length of [1,22]. An empty list is the exception, with 2.
  std::size_t bytes = texts.empty() ? 2 : texts.size() + 1;  // the brackets and the commas
  for (const std::string& text : texts) bytes += text.size();
  return bytes;
}

void append_list(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    out += texts[i];
  }
  out += ']';
}

std::vector<std::string> into_parts(std::vector<std::string> texts, std::size_t part_bytes) {
  PartWriter writer(part_bytes);
  for (std::string& text : texts) {
    writer.add(text);
    // The writer has copied the text, so its memory is given back now, and the list is not held
    // twice while the parts grow.
    text = std::string();
  }
  return writer.finish();
}

// A top-level member written apart: its name's text, and its value's text, or the texts of its
// elements when it is a list.
struct Member {
  std::string name;
  std::string text;
  std::vector<std::string> elements;
  bool list = false;
  std::size_t bytes = 0;
};

// Empties the object as it goes. Names are kept as JSON text, quoted and escaped, so they can be
// written out or compared without another pass.
std::vector<Member> members_of(Json& object) {
  std::vector<Member> members;
  members.reserve(object.size());
  for (auto& [name, value] : object.items()) {
    Member member;
    member.name = dump_json(Json(name));
    member.list = value.is_array();
    if (member.list) {
      member.elements = element_texts(value);
      member.bytes = list_bytes(member.elements);
    } else {
      member.text = dump_json(value);
      member.bytes = member.text.size();
    }
    value = nullptr;
    members.push_back(std::move(member));
  }
  return members;
}

// The object's text, as the serialiser writes it; the member `emptied`, when given, is written as
// an empty list, and where its "[" lands goes to `list_at`.
std::string write_object(const std::vector<Member>& members, std::optional<std::size_t> emptied,
                         std::size_t& list_at) {
  std::size_t size = 2;
  // The 2 stands for the colon and a comma. The first member has no comma, so this is an upper
  // bound and the text never outgrows the reservation.
  for (const Member& member : members) size += member.name.size() + 2 + member.bytes;
  std::string out;
  out.reserve(size);
  out += '{';
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& member = members[i];
    if (i > 0) out += ',';
    out += member.name;
    out += ':';
    if (emptied == i) {
      list_at = out.size();
      out += "[]";
    } else if (member.list) {
      append_list(out, member.elements);
    } else {
      out += member.text;
    }
  }
  out += '}';
  return out;
}

AnswerText settle(SplitAnswer split) {
  // An element is never split, so a list over the limit can still end up as one part, for example
  // a single huge element. Then the answer is plain text again.
  if (split.parts.size() <= 1) return {join_answer(split), std::nullopt};
  return {std::string(), std::move(split)};
}

}  // namespace

AnswerText cut_answer(Json value, std::size_t part_bytes) {
  part_bytes = std::max<std::size_t>(part_bytes, 1);
  if (value.is_array()) {
    std::vector<std::string> texts = element_texts(value);
    if (list_bytes(texts) <= part_bytes) {
      AnswerText whole;
      append_list(whole.whole, texts);
      return whole;
    }
    // The list is the whole answer, so the key is the JSON text null and the "[" of the frame "[]"
    // is at 0.
    return settle(SplitAnswer{"null", "[]", into_parts(std::move(texts), part_bytes), 0});
  }
  if (!value.is_object()) return {dump_json(value), std::nullopt};

  std::vector<Member> members = members_of(value);
  std::optional<std::size_t> largest;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].list && (!largest || members[i].bytes > members[*largest].bytes)) largest = i;
  std::size_t list_at = 0;
  if (!largest || members[*largest].bytes <= part_bytes) return {write_object(members, std::nullopt, list_at), {}};
  Member& list = members[*largest];
  SplitAnswer split;
  // The frame must be written before the name and the elements are moved out below, because
  // write_object reads the member's name.
  split.frame = write_object(members, largest, list_at);
  split.list_at = list_at;
  split.key = std::move(list.name);
  split.parts = into_parts(std::move(list.elements), part_bytes);
  return settle(std::move(split));
}

std::string join_answer(const SplitAnswer& split) {
  std::size_t size = split.frame.size();
  // A part loses two brackets and gains a comma, hence size - 1; the first has no comma, so the
  // sum is one byte over.
  for (const std::string& part : split.parts) size += part.size() - 1;
  std::string whole;
  whole.reserve(size);
  // Copies the frame up to and including the "[". With the frame {"a":[],"n":1}, list_at 5 and the
  // parts [1,2] and [3], the result is {"a":[1,2,3],"n":1}.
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

// An empty current_ means that no part is open. The limit is tested after the append, so a part
// ends with the element that reaches it: with part_bytes 8, the elements 111, 222 and 333 give
// [111,222] at once, and [333] only from finish().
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
    // A moved-from string has no guaranteed content, and the next add() takes emptiness as the
    // sign to open a new part.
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

std::optional<SplitAnswer> frame_answer(Json frame, std::optional<std::string_view> member,
                                        std::vector<std::string> parts) {
  if (!member) {
    // With no member named, the frame has to be exactly an empty array.
    if (frame != Json::array()) return std::nullopt;
    return SplitAnswer{"null", "[]", std::move(parts), 0};
  }
  if (!frame.is_object()) return std::nullopt;
  std::vector<Member> members = members_of(frame);
  const Json name(*member);
  const std::string name_text = dump_json(name);
  // Compares names in their JSON form, as members_of keeps them. A list that still has elements
  // does not match, since joining would put the parts in front of them.
  auto found = std::find_if(members.begin(), members.end(), [&](const Member& m) {
    return m.list && m.elements.empty() && m.name == name_text;
  });
  if (found == members.end()) return std::nullopt;
  SplitAnswer split;
  // Also sets split.list_at, which write_object fills through its last argument.
  split.frame = write_object(members, static_cast<std::size_t>(found - members.begin()), split.list_at);
  split.key = name_text;
  split.parts = std::move(parts);
  return split;
}

}  // namespace velmora::core::bridge
