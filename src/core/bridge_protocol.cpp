/*
 * Tracks which page document may talk to the host, using a token, a generation count and a ready
 * flag. Each commit swaps in the token prepared beforehand and resets what belonged to the old
 * document; messages, ready signals and part requests are then checked against that token. Events
 * queue in emit until page_ready drains them. A split answer is stored by announce under a number,
 * and repeated next_part calls hand it out.
 */
#include "core/bridge_protocol.hpp"

#include <charconv>
#include <utility>

#include "core/args.hpp"
#include "core/dispatch.hpp"

namespace velmora::core::bridge {

namespace {

bool is_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!(alnum || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  }
  return true;
}

}  // namespace

// token_ starts empty, and an empty token matches nothing, so every message is refused until the
// first commit.
Protocol::Protocol(TokenSource make_token) : make_token_(std::move(make_token)), next_token_(make_token_()) {}

void Protocol::document_committed() {
  token_ = std::exchange(next_token_, make_token_());
  ready_ = false;
  // held_ is left alone, so events not yet delivered go to the next document that says it is
  // ready.
  open_.clear();
  ++generation_;
}

bool Protocol::is_current(std::string_view presented) const { return token_matches(presented, token_); }

Result<Call> Protocol::decode(std::string_view message) const { return decode_message(message, token_); }

std::vector<Event> Protocol::page_ready(std::string_view presented) {
  if (!is_current(presented)) return {};
  ready_ = true;
  std::vector<Event> due(std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
  held_.clear();
  return due;
}

std::optional<Event> Protocol::emit(Event event) {
  if (ready_) return event;
  held_.push_back(std::move(event));
  return std::nullopt;
}

Answer Protocol::plugin_command(const std::string& cmd, Json args) {
  if (cmd == "plugin:event|listen") {
    Args decoded = Args::from_json("listen", std::move(args));
    auto event = decoded.required<std::string>("event");
    if (!event) return Answer::error(event.error());
    if (!is_event_name(*event))
      return Answer::error(decoded.error_text(
          "event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    // The handler is only checked to be present and a u32; the reply is the listener's own number,
    // counted from 1.
    auto handler = decoded.required<uint32_t>("handler");
    if (!handler) return Answer::error(handler.error());
    return Answer::value(Json(next_listener_++));
  }
  if (cmd == "plugin:event|unlisten") {
    Args decoded = Args::from_json("unlisten", std::move(args));
    auto event = decoded.required<std::string>("event");
    if (!event) return Answer::error(event.error());
    auto id = decoded.required<uint32_t>("eventId");
    if (!id) return Answer::error(id.error());
    return Answer::null();
  }
  return Answer::error(Dispatcher::not_found_text(cmd));
}

Result<std::string> Protocol::announce(SplitAnswer split, std::uint64_t generation) {
  if (generation != generation_) return fail(std::string(kNotOurPage));
  if (split.parts.empty()) return join_answer(split);  // nothing to fetch: the frame is the answer
  const std::uint64_t id = next_answer_++;
  std::string reply = kSplitMark + std::to_string(id) + '\n' + split.key + '\n' + split.frame;
  open_.emplace(id, Open{std::move(split.parts), 0});
  return reply;
}

Result<std::string> Protocol::next_part(std::string_view request) {
  std::uint64_t id = 0;
  bool ours = request.size() > kTokenLength && is_current(request.substr(0, kTokenLength));
  if (ours) {
    const std::string_view number = request.substr(kTokenLength);
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
    // The digits must fill the rest of the request: "12" passes, "12x" stops early and is refused.
    ours = ec == std::errc() && end == number.data() + number.size();
  }
  if (!ours) return fail(std::string(kNotOurBridge));
  auto found = open_.find(id);
  if (found == open_.end()) return fail(std::string(kNoSuchParts));
  Open& open = found->second;
  std::string part = std::move(open.parts[open.next++]);
  // With three parts, next becomes 1, 2, then 3: two replies carry kMorePart, the third kLastPart.
  // announce never stores an empty list, so the index above stays in range.
  const bool last = open.next == open.parts.size();
  if (last) open_.erase(found);
  part.insert(part.begin(), last ? kLastPart : kMorePart);
  return part;
}

}  // namespace velmora::core::bridge
