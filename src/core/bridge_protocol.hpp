#pragma once
// What one view's bridge keeps between messages, apart from any display: the token of the document
// shown and the one the next document will hold, events held until the page says it is ready,
// large answers waiting for the page to fetch their parts, and the numbers given to listeners.
// The host only turns WebKit's calls into these; so it is all tested without a display.
// Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/answer.hpp"
#include "core/answer_parts.hpp"
#include "core/bridge_message.hpp"
#include "platform/json.hpp"
#include "platform/result.hpp"

namespace velmora::core::bridge {

inline constexpr std::string_view kNoSuchParts = "Refused: no answer is waiting to be fetched under that number";

// The page's bridge tells a split answer from a JSON text by its first character, which no JSON
// text starts with: then come the number to fetch its parts under, the list's key and the frame,
// a line each. Each part starts with kMorePart or kLastPart.
inline constexpr char kSplitMark = '\x01';
inline constexpr char kMorePart = '+';
inline constexpr char kLastPart = '.';

// An event for the page: its name and its payload as JSON text.
struct Event {
  std::string name;
  std::string payload_json;
  bool operator==(const Event&) const = default;
};

class Protocol {
 public:
  using TokenSource = std::function<std::string()>;
  explicit Protocol(TokenSource make_token = new_token);

  // The token the bridge script installed now gives the next document of the top frame.
  const std::string& next_token() const { return next_token_; }
  // A document was committed in the top frame. It was made with the script installed at the
  // commit before (its document-start scripts run before the commit is reported), so it holds
  // next_token(), which is accepted from now on, and messages of the document that is gone are
  // refused. A fresh next token is made for the caller to install; the new document has no
  // listeners until it says it is ready, and the parts the last one did not fetch are dropped.
  void document_committed();
  // Whether `presented` is the token of the document now shown.
  bool is_current(std::string_view presented) const;

  // A whole message from the page's bridge, judged against the current token (see decode_message).
  Result<Call> decode(std::string_view message) const;

  // The page's bridge says it is ready, presenting its token: the events held for it, in order, to
  // deliver now. Nothing (and still not ready) when the token is not the current one.
  std::vector<Event> page_ready(std::string_view presented);
  // Given back to deliver now when the page is ready; else held until it is.
  std::optional<Event> emit(Event event);

  // Of the framework's plugin commands the page may only attach and detach event listeners; every
  // other one is refused as unknown. The listeners themselves live in the page's bridge.
  Answer plugin_command(const std::string& cmd, Json args);

  // The document a call is made in, to tell later whether that document is still shown.
  std::uint64_t generation() const { return generation_; }
  // The reply that hands over a split answer to a call made in `generation`: kNotOurPage when that
  // document is gone (nothing would fetch the parts), else the answer is kept to be fetched.
  Result<std::string> announce(SplitAnswer split, std::uint64_t generation);
  // The reply to the page's bridge fetching the next part: this document's token followed at once
  // by the number it was given. The last part given forgets the answer.
  Result<std::string> next_part(std::string_view request);

 private:
  struct Open {
    std::vector<std::string> parts;
    std::size_t next = 0;
  };

  TokenSource make_token_;
  std::string token_;
  std::string next_token_;
  bool ready_ = false;
  std::deque<Event> held_;
  std::unordered_map<std::uint64_t, Open> open_;
  std::uint64_t next_answer_ = 1;
  std::uint64_t generation_ = 0;
  std::uint32_t next_listener_ = 1;
};

}  // namespace velmora::core::bridge
