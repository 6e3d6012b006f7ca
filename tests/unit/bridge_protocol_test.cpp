// What a view's bridge remembers between messages: whose token is accepted, which events wait for
// the page, the parts of large answers and the numbers given to listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge_protocol.hpp"

using namespace velmora;
using namespace velmora::core::bridge;

namespace {

// Tokens that say which one they are: "000...1", "000...2", ...
Protocol::TokenSource counting_tokens() {
  // The count lives inside the closure, so each call of counting_tokens() starts a separate
  // sequence. It is raised before use: the first token a fresh Protocol draws is number 1, which
  // is what lets the tests name tokens by hand.
  return [n = 0]() mutable {
    const std::string number = std::to_string(++n);
    // Zeros fill the token up to kTokenLength, so number 12 gets kTokenLength - 2 of them. The
    // digits must fit within that length, or the unsigned subtraction would wrap.
    return std::string(kTokenLength - number.size(), '0') + number;
  };
}

// Has to build the same text as counting_tokens() does for the same number, since the tests
// compare the two.
std::string token(int n) {
  const std::string number = std::to_string(n);
  return std::string(kTokenLength - number.size(), '0') + number;
}

// Success becomes an empty string, so a request that should be refused but succeeds shows up as a
// mismatch with the expected error text.
std::string error_of(const Result<std::string>& result) { return result ? std::string() : result.error(); }

// The token lags by one document: next_token() is the one the coming document will hold, and
// document_committed() makes it current and moves next_token() on. After the first commit, 1 is
// current and 2 is next; after the second, 2 is current and 1 is refused.
TEST(BridgeProtocol, EachDocumentIsAcceptedWithItsOwnTokenOnly) {
  Protocol protocol(counting_tokens());
  EXPECT_EQ(protocol.next_token(), token(1));
  EXPECT_FALSE(protocol.is_current(token(1))) << "nothing is accepted before a document is shown";
  // With no document shown there is no current token, and an empty text must not count as equal to
  // that absence.
  EXPECT_FALSE(protocol.is_current(""));

  protocol.document_committed();  // the first document holds the token installed before it
  EXPECT_TRUE(protocol.is_current(token(1)));
  EXPECT_EQ(protocol.next_token(), token(2));
  EXPECT_FALSE(protocol.is_current(token(2))) << "the next document's token is not yet good";

  protocol.document_committed();
  EXPECT_FALSE(protocol.is_current(token(1))) << "the document that is gone is refused";
  EXPECT_TRUE(protocol.is_current(token(2)));

  // A message is the token followed directly by the JSON call, with no separator. The same call is
  // sent under both tokens, so the token alone decides which one is refused.
  const std::string call = R"({"cmd":"get_memory_usage","args":{"a":1}})";
  auto ours = protocol.decode(token(2) + call);
  ASSERT_TRUE(ours) << ours.error();
  EXPECT_EQ(ours->cmd, "get_memory_usage");
  EXPECT_EQ(ours->args, (Json{{"a", 1}}));
  auto old = protocol.decode(token(1) + call);
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error(), kNotOurBridge);
}

TEST(BridgeProtocol, EventsWaitUntilTheShownDocumentSaysItIsReady) {
  Protocol protocol(counting_tokens());
  protocol.document_committed();  // shows the document holding token 1
  // The second member is JSON text, which is why the string payload carries its own quotes. Events
  // a and b share a name and differ in payload, so a swap of the two would be noticed.
  const Event a{"scan-progress", "1"}, b{"scan-progress", "2"}, c{"navigate-to", "\"storage\""};
  // One step does one thing: the loop looks at emitted, then ready, then commit, and acts on the
  // first that is set.
  struct Step {
    const char* what;
    std::optional<Event> emitted;          // an event sent to the page
    std::optional<std::string> ready;      // or the page saying it is ready with this token
    bool commit = false;                   // or a new document
    std::vector<Event> delivered;          // what goes to the page at once
  };
  // The rows are one running story on a single Protocol, so their order matters. Token 1 is
  // current until the commit row and token 2 after it, which is why the same ready with token(2)
  // is refused early and accepted at the end.
  const std::vector<Step> steps = {
      {"held before ready", a, {}, false, {}},
      {"held too, in order", b, {}, false, {}},
      {"a stranger's ready changes nothing", {}, std::string(kTokenLength, 'f'), false, {}},
      {"the next document's token is not yet good", {}, token(2), false, {}},
      {"ready: the held ones, in order", {}, token(1), false, {a, b}},
      {"ready: delivered at once", c, {}, false, {c}},
      {"a second ready gives nothing again", {}, token(1), false, {}},
      {"a new document", {}, {}, true, {}},
      {"held for the new document", a, {}, false, {}},
      {"the old document's ready is refused", {}, token(1), false, {}},
      {"the new one's ready", {}, token(2), false, {a}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::vector<Event> delivered;
    if (step.emitted) {
      // emit() hands the event back when the page is ready to take it; otherwise it returns
      // nothing and the event waits for page_ready().
      if (auto now = protocol.emit(*step.emitted)) delivered.push_back(*now);
    } else if (step.ready) {
      delivered = protocol.page_ready(*step.ready);
    } else if (step.commit) {
      protocol.document_committed();
    }
    // Compared after each step, so the rows that expect nothing also prove that no event slips out
    // early.
    EXPECT_EQ(delivered, step.delivered);
  }
}

// Follows one split answer from its announcement to its last part, then checks what a change of
// document does to answers that were announced or are still to be announced.
TEST(BridgeProtocol, PartsAreFetchedInOrderByTheDocumentThatAsked) {
  Protocol protocol(counting_tokens());
  protocol.document_committed();
  // The array alone takes 1201 characters of JSON (200 numbers of five digits, 199 commas, two
  // brackets), far over the limit of 100, so the cut yields more than two parts.
  const Json whole = Json{{"current_path", "/x"}, {"items", std::vector<int>(200, 12345)}};
  const auto cut = cut_answer(whole, 100).split;
  ASSERT_TRUE(cut);
  ASSERT_GT(cut->parts.size(), 2u);

  auto reply = protocol.announce(*cut, protocol.generation());
  ASSERT_TRUE(reply) << reply.error();
  // The announcement is the split mark with the answer's number, then the key of the array that
  // was taken out, then the answer with that array left empty, on three lines.
  EXPECT_EQ(*reply, std::string(1, kSplitMark) + "1\n\"items\"\n" + R"({"current_path":"/x","items":[]})");

  // Refused without touching the waiting answer.
  const std::vector<std::pair<std::string, std::string_view>> refused = {
      {"", kNotOurBridge},
      {token(1), kNotOurBridge},              // no number
      {token(2) + "1", kNotOurBridge},        // the next document's token
      {token(1) + "1x", kNotOurBridge},
      {token(1) + "+1", kNotOurBridge},
      {token(1) + "-1", kNotOurBridge},
      {token(1) + " 1", kNotOurBridge},
      {token(1) + "99999999999999999999999", kNotOurBridge},
      {token(1) + "2", kNoSuchParts},
  };
  // A malformed request is refused like a foreign one, while a good token with an unused number
  // gets kNoSuchParts. None of these may use up a part: the loop below still expects to receive
  // them from the first on.
  for (const auto& [request, error] : refused) EXPECT_EQ(error_of(protocol.next_part(request)), error) << request;

  Json items = Json::array();
  for (std::size_t i = 0; i < cut->parts.size(); ++i) {
    // The request is the same text for each part; the Protocol keeps the position, so asking again
    // moves on to the next one.
    auto part = protocol.next_part(token(1) + "1");
    ASSERT_TRUE(part) << part.error();
    // The first character tells the page whether to ask again, and the rest is a JSON array
    // holding the next run of items.
    EXPECT_EQ(part->front(), i + 1 == cut->parts.size() ? kLastPart : kMorePart);
    for (const Json& item : Json::parse(part->substr(1))) items.push_back(item);
  }
  EXPECT_EQ(items, whole["items"]);
  EXPECT_EQ(error_of(protocol.next_part(token(1) + "1")), kNoSuchParts) << "the last part forgets the answer";

  // An answer for a document that is gone is not kept; one left unfetched goes with its document.
  const std::uint64_t asked_in = protocol.generation();
  // This answer gets number 2, as number 1 was given out above. After the commit it is asked for
  // with the new document's valid token, so the refusal can come only from the answer being gone.
  ASSERT_TRUE(protocol.announce(*cut, asked_in));
  protocol.document_committed();
  EXPECT_EQ(error_of(protocol.next_part(token(2) + "2")), kNoSuchParts);
  // asked_in still holds the generation from before the commit, so the answer is turned away at
  // the announcement itself.
  EXPECT_EQ(error_of(protocol.announce(*cut, asked_in)), kNotOurPage);
}

// Listener numbers are handed out by successful listens alone. The first two get 1 and 2, the four
// refused ones use up none, and the unlisten does not free number 1 for reuse, so the last listen
// gets 3.
TEST(BridgeProtocol, ThePageMayOnlyListenAndUnlisten) {
  Protocol protocol(counting_tokens());
  struct Case {
    std::string cmd;
    Json args;
    std::string answer;  // the JSON text, or the start of the error text
    bool ok;
  };
  const std::vector<Case> cases = {
      {"plugin:event|listen", {{"event", "scan-progress"}, {"handler", 4}}, "1", true},
      {"plugin:event|listen", {{"event", "a-b/c:d_e"}, {"handler", 5}}, "2", true},
      {"plugin:event|listen", {{"event", "no spaces"}, {"handler", 5}},
       "invalid args `event` for command `listen`: Event name must include only alphanumeric", false},
      {"plugin:event|listen", {{"event", ""}, {"handler", 5}}, "invalid args `event` for command `listen`", false},
      {"plugin:event|listen", {{"event", "x"}}, "invalid args `handler` for command `listen`", false},
      {"plugin:event|listen", {{"event", "x"}, {"handler", -1}}, "invalid args `handler` for command `listen`", false},
      {"plugin:event|unlisten", {{"event", "x"}, {"eventId", 1}}, "null", true},
      {"plugin:event|unlisten", {{"event", "x"}}, "invalid args `eventId` for command `unlisten`", false},
      {"plugin:event|emit", {{"event", "x"}}, "Command plugin:event|emit not found", false},
      {"plugin:event|listen", {{"event", "y"}, {"handler", 1}}, "3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd + " " + c.args.dump());
    Answer answer = protocol.plugin_command(c.cmd, c.args);
    answer.settle(0);
    EXPECT_EQ(answer.ok, c.ok);
    // A success is compared whole. For a failure only as much of the error is compared as the row
    // spells out, so a row may give just the start of a long text.
    EXPECT_EQ(c.ok ? answer.body : answer.body.substr(0, c.answer.size()), c.answer) << answer.body;
  }
}

}  // namespace
