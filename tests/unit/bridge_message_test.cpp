// What the host accepts from the page's bridge, and which addresses are the app's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_origin.hpp"
#include "core/bridge_message.hpp"

using namespace velmora;
using namespace velmora::core::bridge;

namespace {

std::string nested(std::size_t levels, std::string_view open = "[", std::string_view close = "]",
                   std::string_view inner = "") {
  std::string text;
  text.reserve(levels * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < levels; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

const std::string kToken(kTokenLength, 'a');

TEST(BridgeNesting, TheParseStopsPastTheLimitAndCountsOnlyRealLevels) {
  struct Case {
    std::string json;
    std::size_t limit;
    std::string_view error;  // empty: parsed
  };
  const std::vector<Case> cases = {
      {"{}", 1, ""},
      {"7", 0, ""},
      {"{\"a\":[1]}", 1, kTooDeep},
      {"{\"a\":[1]}", 2, ""},
      {"[[],[],[[]]]", 2, kTooDeep},
      {"[[],[],[]]", 2, ""},
      {R"(["[[[[[[", "{{{{"])", 1, ""},
      {R"(["\"[[[", "\\", [[1]]])", 2, kTooDeep},  // an escaped quote does not end the string
      {R"(["\\"])", 1, ""},                         // an escaped backslash does not escape the quote
      {"]]]]][", 1, kBadShape},
      {nested(512), kMaxNesting, ""},
      {nested(513), kMaxNesting, kTooDeep},
      {nested(513) + "garbage", kMaxNesting, kTooDeep},   // refused where the limit is passed
      {"x" + nested(513), kMaxNesting, kBadShape},        // and not before a fault that comes first
      {nested(50000, "{\"a\":", "}"), kMaxNesting, kTooDeep},
      {nested(3, "[", "]", "1") + "]", kMaxNesting, kBadShape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.substr(0, 40) + " limit " + std::to_string(c.limit));
    auto parsed = parse_nested_at_most(c.json, c.limit);
    EXPECT_EQ(parsed ? std::string_view() : std::string_view(parsed.error()), c.error);
    if (parsed) {
      EXPECT_EQ(*parsed, Json::parse(c.json));
    }
  }
}

TEST(BridgeNesting, BuildsTheSameValueAsThePlainParse) {
  const std::vector<std::string> texts = {
      R"({"b":1,"a":[true,false,null,-3,18446744073709551615,2.5e3,"\u00e9\ud83d\ude00"],"c":{}})",
      R"({"a":1,"b":2,"a":3})",  // a key given twice keeps its first place and its last value
      R"([[1,[2,[3,{"k":[{}]}]]],[],{"":""}])",
      R"("just text")",
  };
  for (const std::string& text : texts) {
    auto parsed = parse_nested_at_most(text, kMaxNesting);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(dump_json(*parsed), dump_json(Json::parse(text))) << "same members in the same order";
  }
}

TEST(BridgeMessage, RefusesWhatIsNotFromTheBridgeOrOverTheLimits) {
  struct Case {
    std::string message;
    std::string_view error;
  };
  const std::string call = R"({"cmd":"get_memory_usage","args":{}})";
  const std::vector<Case> cases = {
      {call, kNotOurBridge},                                   // no token at all
      {std::string(kTokenLength, 'b') + call, kNotOurBridge},  // someone else's
      {kToken.substr(1) + call, kNotOurBridge},                // one character short
      {std::string(kTokenLength, 'A') + call, kNotOurBridge},  // case matters
      {kToken, kBadShape},
      {kToken + "not json", kBadShape},
      {kToken + "[]", kBadShape},
      {kToken + R"({"cmd":5})", kBadShape},
      {kToken + R"({"args":{}})", kBadShape},
      {kToken + R"({"cmd":"x","args":)" + nested(512) + "}", kTooDeep},  // 512 below the message's own
      {kToken + std::string(kMaxMessageBytes, ' '), kTooLarge},
  };
  for (const Case& c : cases) {
    auto decoded = decode_message(c.message, kToken);
    ASSERT_FALSE(decoded) << c.message.substr(0, 80);
    EXPECT_EQ(decoded.error(), c.error) << c.message.substr(0, 80);
  }
  // With no token of our own yet, nothing is accepted, not even an empty one.
  EXPECT_FALSE(decode_message(call, ""));
}

TEST(BridgeMessage, HandsOverTheArgumentsAsDecoded) {
  auto plain = decode_message(kToken + R"({"cmd":"list_directory","args":{"path":"/a\u0000b","n":[1,2.5]}})", kToken);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->cmd, "list_directory");
  EXPECT_EQ(plain->args["path"].get<std::string>(), std::string("/a\0b", 4));
  EXPECT_EQ(plain->args["n"][1].get<double>(), 2.5);

  auto bare = decode_message(kToken + R"({"cmd":"get_trash_items"})", kToken);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->args, Json::object());

  // At the limit exactly: the whole depth arrives (no copy of it is made on the way).
  const std::string deepest = R"({"cmd":"x","args":)" + nested(511, "{\"a\":", "}", "0") + "}";
  auto deep = decode_message(kToken + deepest, kToken);
  ASSERT_TRUE(deep) << deep.error();
  const Json* level = &deep->args;
  std::size_t depth = 0;
  while (level->is_object() && level->contains("a")) {
    level = &(*level)["a"];
    ++depth;
  }
  EXPECT_EQ(depth, 511u);

  // Exactly 64 MiB, token included, is still a message.
  std::string big = kToken + R"({"cmd":"x","args":{"pad":")";
  big += std::string(kMaxMessageBytes - big.size() - 3, 'p') + "\"}}";
  ASSERT_EQ(big.size(), kMaxMessageBytes);
  EXPECT_TRUE(decode_message(big, kToken));
}

TEST(BridgeToken, FreshLowerCaseHexEachTime) {
  const std::string a = new_token();
  const std::string b = new_token();
  EXPECT_EQ(a.size(), kTokenLength);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(token_matches(a, a));
  EXPECT_FALSE(token_matches(a, b));
  EXPECT_FALSE(token_matches("", ""));
}

TEST(AppOrigin, DecidedBySchemeAndAuthorityAlone) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"velmora://localhost/index.html", true},
      {"velmora://localhost", true},
      {"Velmora://localhost/", true},
      {"velmora://localhost?x", true},
      {"velmora://localhost#top", true},
      // The serving rule reads these leniently; so does the origin check.
      {"velmora://localhost/index.html#100%", true},
      {"velmora://localhost/index.html?q=%FF", true},
      {"velmora://localhost/%E0%A4%A/x%", true},
      {"velmora://localhost/a b", true},
      {"velmora://localhost:/", false},
      {"velmora://localhost:1/", false},
      {"velmora://@localhost/", false},
      {"velmora://LOCALHOST/", false},
      {"velmora://localhost%2F/", false},
      {"velmora://localhost.evil/", false},
      {"velmora:localhost/", false},
      {"velmora:/localhost/", false},
      {"velmoraa://localhost/", false},
      {"velmor://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, expected] : cases)
    EXPECT_EQ(core::is_origin_of(uri, "velmora", "localhost"), expected) << uri;
}

}  // namespace

namespace {

// A script string as the host sees it: UTF-16 units, read a piece at a time as UTF-8. Counts what
// was copied.
struct FakeString {
  std::u16string units;
  std::size_t bytes_copied = 0;
  std::size_t reads = 0;

  TextPiece read(std::size_t start, std::size_t count) {
    ++reads;
    std::size_t end = std::min(units.size(), start + count);
    // Never between the two halves of a pair.
    if (end > start && end < units.size() && units[end - 1] >= 0xD800 && units[end - 1] < 0xDC00) --end;
    TextPiece piece;
    for (std::size_t i = start; i < end; ++i) {
      char16_t u = units[i];
      if (u < 0x80) piece.utf8 += static_cast<char>(u);
      else if (u < 0x800) piece.utf8 += "\xC2\xA9";  // the bytes' count is what matters here
      else if (u >= 0xD800 && u < 0xE000) piece.utf8 += "\xF0\x9F";  // half of a four-byte pair
      else piece.utf8 += "\xE2\x82\xAC";
    }
    piece.units = end - start;
    bytes_copied += piece.utf8.size();
    return piece;
  }
  PieceReader reader() {
    return [this](std::size_t start, std::size_t count) { return read(start, count); };
  }
};

// N surrogate pairs: 2N units, 4N bytes.
std::u16string pairs(std::size_t n) {
  std::u16string text;
  for (std::size_t i = 0; i < n; ++i) text += u"\xD83D\xDE00";
  return text;
}

}  // namespace

// The limit is in UTF-8 bytes and judged before the text is copied: a string that cannot fit is not
// read at all, and one that might is never copied much past the limit.
TEST(BridgeMessageBytes, JudgedBeforeAnyCopy) {
  constexpr std::size_t kLimit = 3000;
  constexpr std::size_t kPiece = 100;
  struct Case {
    const char* name;
    std::u16string text;
    bool fits;
    std::size_t most_copied;
  };
  const std::vector<Case> cases = {
      {"more units than bytes allowed: nothing read", std::u16string(kLimit + 1, u'a'), false, 0},
      {"three-byte units over the limit: stops one piece past it", std::u16string(kLimit, u'\u20AC'), false,
       kLimit + 3 * kPiece},
      {"three-byte units at the limit", std::u16string(kLimit / 3, u'\u20AC'), true, kLimit},
      {"one-byte units at the limit, read although three times them is over", std::u16string(kLimit, u'a'), true,
       kLimit},
      {"two-byte units just over", std::u16string(kLimit / 2 + 1, u'\u00E9'), false, kLimit + 2 * kPiece},
      {"pairs, never cut between pieces", pairs(700), true, 4 * 700},
  };
  for (const Case& c : cases) {
    FakeString string{c.text};
    auto text = read_message_text(c.text.size(), string.reader(), kLimit, kPiece);
    EXPECT_EQ(static_cast<bool>(text), c.fits) << c.name;
    if (!text) {
      EXPECT_EQ(text.error(), std::string(kTooLarge)) << c.name;
    } else {
      EXPECT_EQ(text->size(), string.bytes_copied) << c.name;
    }
    EXPECT_LE(string.bytes_copied, c.most_copied) << c.name;
  }
}

TEST(BridgeMessageBytes, SurelyFittingTextIsReadInOnePiece) {
  FakeString string{std::u16string(999, u'\u20AC')};
  auto text = read_message_text(string.units.size(), string.reader(), 3000, 100);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 2997u);
  EXPECT_EQ(string.reads, 1u);
}
