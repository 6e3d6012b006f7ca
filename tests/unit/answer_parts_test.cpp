// Large answers cut into a frame and parts for the page: every part must parse on its own, and the
// frame with the parts put back must give exactly the whole answer, whatever the strings hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/answer_parts.hpp"
#include "platform/json.hpp"

using namespace velmora;
using namespace velmora::bridge;

namespace {

// What the page's bridge does with a split answer.
Json reassemble(const SplitAnswer& split) {
  Json items = Json::array();
  for (const std::string& part : split.parts) {
    const Json parsed = Json::parse(part, nullptr, /*allow_exceptions=*/false);
    EXPECT_TRUE(parsed.is_array() && !parsed.empty()) << part;
    if (!parsed.is_array()) continue;
    for (const auto& item : parsed) items.push_back(item);
  }
  const Json key = Json::parse(split.key, nullptr, false);
  if (key.is_null()) {
    EXPECT_EQ(split.frame, "[]");
    return items;
  }
  Json frame = Json::parse(split.frame, nullptr, false);
  EXPECT_TRUE(frame.is_object() && key.is_string()) << split.frame << " " << split.key;
  if (!frame.is_object() || !key.is_string()) return nullptr;
  EXPECT_EQ(frame[key.get<std::string>()], Json::array()) << "the list is emptied in the frame";
  frame[key.get<std::string>()] = std::move(items);
  return frame;
}

Json hostile_list() {
  Json list = Json::array();
  for (const char* name : {"plain", "a,b", "quote \" inside", "back\\slash", "ends with backslash\\", "],[", "}{,",
                           "\\\",\\\"", "new\nline", "ünïcødé, “quoted”", ""}) {
    list.push_back(Json{{"name", name}, {"size", 12}, {"nested", Json::array({name, Json{{"k", "]"}}})}});
  }
  list.push_back(Json::array({1, 2, Json::array({3, Json::array()})}));
  list.push_back("\",\"");
  list.push_back(nullptr);
  list.push_back(-0.5);
  return list;
}

TEST(AnswerParts, FrameAndPartsGiveBackTheWholeAnswerWhateverTheStringsHold) {
  const Json list = hostile_list();
  Json listing = Json::object();
  listing["current_path"] = "/a,[b]";
  listing["small"] = Json::array({"x", "y"});
  listing["it\"e,ms:"] = list;
  listing["after"] = Json{{"more", Json::array({"]"})}};
  const Json answers[] = {list, listing};

  for (const Json& whole : answers) {
    const std::string text = whole.dump();
    for (std::size_t part_bytes : {std::size_t{1}, std::size_t{7}, std::size_t{40}, std::size_t{333}}) {
      SCOPED_TRACE(testing::Message() << "part_bytes " << part_bytes << " of " << text);
      const auto split = split_answer(text, part_bytes);
      ASSERT_TRUE(split.has_value());
      EXPECT_EQ(reassemble(*split), whole);
      if (part_bytes == 1) {
        EXPECT_EQ(split->parts.size(), list.size()) << "the smallest parts hold one element each";
      }
    }
  }
}

TEST(AnswerParts, OnlyAnswersWithALongListAreSplit) {
  const Json numbers = std::vector<int>(1000, 7);
  const std::string big_list = numbers.dump();
  EXPECT_TRUE(split_answer(big_list, 100).has_value());
  EXPECT_FALSE(split_answer(big_list, big_list.size()).has_value()) << "short enough to go whole";
  EXPECT_FALSE(split_answer(Json{{"text", std::string(1000, 'x')}, {"few", Json::array({1})}}.dump(), 100))
      << "long, but not because of a list";
  EXPECT_FALSE(split_answer(Json{{"deep", Json{{"list", numbers}}}}.dump(), 100)) << "lists below the first member stay";
  EXPECT_FALSE(split_answer("\"" + std::string(1000, '[') + "\"", 100));

  // Of several lists, the longest is the one split.
  const auto split = split_answer(Json{{"a", std::vector<int>(300, 1)}, {"b", numbers}, {"c", Json::array()}}.dump(), 100);
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(split->key, "\"b\"");
  EXPECT_EQ(Json::parse(split->frame)["a"].size(), 300u);
}

}  // namespace
