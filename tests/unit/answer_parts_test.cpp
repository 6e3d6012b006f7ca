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
using namespace velmora::core::bridge;

namespace {

// What the page's bridge does with a split answer.
Json reassemble(const SplitAnswer& split) {
  // Gathers the elements of all parts in order, then puts them where the key says. Broken input is
  // reported through EXPECT, and the value returned then differs from the answer, so the caller's
  // comparison fails too.
  Json items = Json::array();
  for (const std::string& part : split.parts) {
    const Json parsed = Json::parse(part, nullptr, /*allow_exceptions=*/false);
    EXPECT_TRUE(parsed.is_array() && !parsed.empty()) << part;
    if (!parsed.is_array()) continue;
    for (const auto& item : parsed) items.push_back(item);
  }
  const Json key = Json::parse(split.key, nullptr, false);
  // A null key means the answer is itself the list, so the frame is just "[]" and the items are
  // the whole result.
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

// Fifteen elements: eleven objects that repeat one awkward string as a value and inside a nested
// array, then a nested array, a string, a null and a number. Brackets, commas and quotes inside
// strings would mislead a cutter that looked for separators in the raw text.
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
  // The long list sits under a name that itself holds a quote, a comma and a colon, between
  // members that must stay in the frame untouched.
  listing["it\"e,ms:"] = list;
  listing["after"] = Json{{"more", Json::array({"]"})}};
  const Json answers[] = {list, listing};

  for (const Json& whole : answers) {
    const std::string text = whole.dump();
    // One byte forces a cut after each element. The larger sizes make parts of several elements,
    // with the cuts falling in different places.
    for (std::size_t part_bytes : {std::size_t{1}, std::size_t{7}, std::size_t{40}, std::size_t{333}}) {
      SCOPED_TRACE(testing::Message() << "part_bytes " << part_bytes << " of " << text);
      const auto split = cut_answer(whole, part_bytes).split;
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
  // A thousand sevens, 999 commas and two brackets make 2001 bytes. A limit of 100 splits that,
  // and a limit equal to the length does not.
  const std::string big_list = numbers.dump();
  EXPECT_TRUE(cut_answer(numbers, 100).split.has_value());
  EXPECT_FALSE(cut_answer(numbers, big_list.size()).split.has_value()) << "short enough to go whole";
  EXPECT_FALSE(cut_answer(Json{{"text", std::string(1000, 'x')}, {"few", Json::array({1})}}, 100).split)
      << "long, but not because of a list";
  EXPECT_FALSE(cut_answer(Json{{"deep", Json{{"list", numbers}}}}, 100).split) << "lists below the first member stay";
  // The brackets here are characters of one long string, so there is no list to cut.
  EXPECT_FALSE(cut_answer(Json("\"" + std::string(1000, '[') + "\""), 100).split);
  EXPECT_FALSE(cut_answer(Json::array({std::string(1000, 'x')}), 100).split) << "one element fills one part only";

  // Of several lists, the longest is the one split.
  const auto split =
      cut_answer(Json{{"a", std::vector<int>(300, 1)}, {"b", numbers}, {"c", Json::array()}}, 100).split;
  ASSERT_TRUE(split.has_value());
  // "b" takes 2001 bytes against 601 for "a", so "b" is cut and "a" stays complete in the frame.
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
  // The index is appended to keep names distinct, and the optional fields come and go with it.
  // Item 0 is a folder without modified or extension; item 1 is a file of 37 bytes with both. Only
  // files add to total_size.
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
  // One byte per part makes the element count decide: none or one gives no split, two give two
  // parts. The last case is the opposite, with a part size that holds all 40 items.
  const Case cases[] = {
      {0, 1, false},     {1, 1, false},         {2, 1, true},       {40, 1, true},
      {40, 200, true},   {40, 1000, true},      {40, 1 << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items in parts of " << c.part_bytes);
    const storage::DirectoryListing listing = hostile_listing(c.items);
    const std::string whole = Answer::from(Result<storage::DirectoryListing>(listing)).whole();

    // A part size of 0 asks for a single text, which must equal the one built without naming a
    // list.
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
    // Written as i + 1 < size so that the unsigned count is never decreased. The last part is left
    // out because it takes whatever remains.
    for (std::size_t i = 0; i + 1 < parted.split->parts.size(); ++i)
      EXPECT_GE(parted.split->parts[i].size(), c.part_bytes) << "only the last part may be short";
  }
}

TEST(AnswerParts, WrittenPartsNeedTheFrameToHoldTheirEmptyList) {
  const std::vector<std::string> parts = {"[1,2]", "[3]"};
  struct Case {
    std::string frame;
    std::optional<std::string_view> member;  // none: the frame is the list
    std::optional<std::size_t> list_at;
  };
  // list_at is the byte offset of the empty list's "[" in the frame. In the first case {"a":[],
  // takes bytes 0 to 7 and "items": takes 8 to 15, so the list starts at 16. In the fifth, the
  // escaped quote counts as two bytes, which gives 25.
  const Case cases[] = {
      {R"({"a":[],"items":[]})", "items", 16},
      {R"({"items":[1],"b":{"items":[]}})", "items", std::nullopt},  // not empty, and not at the top
      {R"({"other":[]})", "items", std::nullopt},
      {R"({"x":"\"items\":[]"})", "items", std::nullopt},  // inside a string
      {R"({"x":{"y":"]"},"it\"ems":[],"z":[1]})", "it\"ems", 25},
      {"[]", std::nullopt, 0},
      {"[1]", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const auto split = frame_answer(Json::parse(c.frame), c.member, parts);
    ASSERT_EQ(split.has_value(), c.list_at.has_value());
    if (!split) continue;
    EXPECT_EQ(split->list_at, *c.list_at);
    // The members of the fifth case are not in alphabetical order, so this also requires that Json
    // keeps the order in which they were parsed.
    EXPECT_EQ(split->frame, c.frame) << "the frame as the serialiser writes it";
    Json expected = Json::parse(c.frame);
    // Without a member name the joined parts are the whole answer; otherwise they replace the
    // empty list under that name.
    if (!c.member) expected = Json::array({1, 2, 3});
    else expected[std::string(*c.member)] = Json::array({1, 2, 3});
    EXPECT_EQ(Json::parse(join_answer(*split)), expected);
  }
}

// Whatever the value holds, its text in parts put together is the serialiser's text of it, byte
// for byte; invalid UTF-8 included, in names as in values.
TEST(AnswerParts, CutAnswersGiveTheSerialisersTextByteForByte) {
  Json odd_names = Json::object();
  odd_names["\xff\xfe"] = hostile_list();
  // Values whose text is easy to change by accident: a cut-off UTF-8 sequence, a whole-valued
  // double, a negative zero and the limits of 64-bit integers. The smallest is written as a
  // subtraction because its digits alone do not fit a signed literal.
  odd_names[""] = Json::array({"\xc3", 1.0, 1e300, -0.0, 18446744073709551615u, -9223372036854775807 - 1});
  odd_names["same"] = Json::array({1, 2});
  odd_names["size"] = Json::array({3, 4});  // as long as "same": the first of equals is cut
  const Json values[] = {
      hostile_list(),
      odd_names,
      Json{{"before", 1}, {"list", hostile_list()}, {"after", Json::array({"]"})}},
      Json::array(),
      Json::object(),
      Json{{"empty", Json::array()}},
      Json("text \xff"),
      Json(nullptr),
  };
  for (const Json& value : values) {
    const std::string expected = dump_json(value);
    for (std::size_t part_bytes : {std::size_t{0}, std::size_t{1}, std::size_t{20}, std::size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "part_bytes " << part_bytes << " of " << expected);
      const AnswerText text = cut_answer(value, part_bytes);
      // Exactly one form is filled: an unsplit answer is in whole, and a split one leaves whole
      // empty and has at least two parts.
      if (!text.split) {
        EXPECT_EQ(text.whole, expected);
        continue;
      }
      EXPECT_TRUE(text.whole.empty());
      EXPECT_GT(text.split->parts.size(), 1u);
      EXPECT_EQ(text.split->frame.substr(text.split->list_at, 2), "[]");
      EXPECT_EQ(join_answer(*text.split), expected);
    }
  }
  const auto split = cut_answer(odd_names, 1).split;
  ASSERT_TRUE(split);
  // The list under the invalid name is by far the longest, so it is the one cut. The key must be
  // spelled as the serialiser spells that name, or it would not match the frame.
  EXPECT_EQ(split->key, dump_json(Json("\xff\xfe")));
}

}  // namespace
