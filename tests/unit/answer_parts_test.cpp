// Large answers cut into a frame and parts for the page: every part must parse on its own, and the
// frame with the parts put back must give exactly the whole answer, whatever the strings hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/answer.hpp"
#include "core/answer_parts.hpp"
#include "platform/json.hpp"
#include "storage/records.hpp"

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

// A listing whose names hold everything that could end a part early or break one.
storage::DirectoryListing hostile_listing(std::size_t count) {
  storage::DirectoryListing listing;
  listing.current_path = "/a,[b]";
  listing.parent_path = "/";
  const char* names[] = {"plain", "a,b", "quote \" inside", "back\\slash", "ends\\", "],[", "}{,", "new\nline",
                         "ünïcødé, “quoted”", "\xff\xfe not utf-8", ""};
  for (std::size_t i = 0; i < count; ++i) {
    storage::FileItem item;
    item.name = std::string(names[i % std::size(names)]) + std::to_string(i);
    item.path = listing.current_path + "/" + item.name;
    item.size = i * 37;
    item.is_dir = i % 5 == 0;
    if (i % 3) item.modified = static_cast<int64_t>(i);
    if (i % 2) item.extension = "x,y]";
    item.category = item.is_dir ? "Folder" : "Other";
    listing.total_size += item.is_dir ? 0 : item.size;
    listing.items.push_back(std::move(item));
  }
  return listing;
}

TEST(AnswerParts, AListWrittenInPartsGivesTheTextOfTheWholeAnswer) {
  struct Case {
    std::size_t items;
    std::size_t part_bytes;
    bool parted;  // more than one part
  };
  const Case cases[] = {
      {0, 1, false},     {1, 1, false},         {2, 1, true},       {40, 1, true},
      {40, 200, true},   {40, 1000, true},      {40, 1 << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items in parts of " << c.part_bytes);
    const storage::DirectoryListing listing = hostile_listing(c.items);
    const std::string whole = Answer::from(Result<storage::DirectoryListing>(listing)).body;

    const Answer one = Answer::with_list(listing, &storage::DirectoryListing::items, "items", 0);
    EXPECT_FALSE(one.split.has_value()) << "a caller that takes no parts gets one text";
    EXPECT_EQ(one.body, whole);

    const Answer parted = Answer::with_list(listing, &storage::DirectoryListing::items, "items", c.part_bytes);
    ASSERT_TRUE(parted.ok) << parted.body;
    EXPECT_EQ(parted.split.has_value(), c.parted);
    EXPECT_EQ(parted.whole(), whole);
    if (!parted.split) continue;
    EXPECT_EQ(parted.split->key, "\"items\"");
    EXPECT_EQ(reassemble(*parted.split), Json::parse(whole)) << "what the page's bridge puts together";
    for (std::size_t i = 0; i + 1 < parted.split->parts.size(); ++i)
      EXPECT_GE(parted.split->parts[i].size(), c.part_bytes) << "only the last part may be short";
  }
}

TEST(AnswerParts, WrittenPartsNeedTheFrameToHoldTheirEmptyList) {
  const std::vector<std::string> parts = {"[1,2]", "[3]"};
  struct Case {
    std::string frame;
    std::string key;
    std::optional<std::size_t> list_at;
  };
  const Case cases[] = {
      {R"({"a":[],"items":[]})", R"("items")", 16},
      {R"({"items":[1],"b":{"items":[]}})", R"("items")", std::nullopt},  // not empty, and not at the top
      {R"({"other":[]})", R"("items")", std::nullopt},
      {R"({"x":""items":[]"})", R"("items")", std::nullopt},  // inside a string
      {"[]", "null", 0},
      {"[1]", "null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const auto split = frame_answer(c.frame, c.key, parts);
    ASSERT_EQ(split.has_value(), c.list_at.has_value());
    if (!split) continue;
    EXPECT_EQ(split->list_at, *c.list_at);
    Json expected = Json::parse(c.frame);
    if (c.key == "null") expected = Json::array({1, 2, 3});
    else expected[Json::parse(c.key).get<std::string>()] = Json::array({1, 2, 3});
    EXPECT_EQ(Json::parse(join_answer(*split)), expected);
  }
}

TEST(AnswerParts, SplitAfterTheFactJoinsBackToTheSameText) {
  const Json list = hostile_list();
  const std::string text = Json{{"before", 1}, {"list", list}, {"after", Json::array({"]"})}}.dump();
  const auto split = split_answer(text, 20);
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(join_answer(*split), text);
}

}  // namespace
