// Names that are not valid UTF-8, addressed by the text the page was shown (U+FFFD in place of
// their bad bytes): one entry shown that way is the object; two entries shown alike are refused
// by every command that acts on a path, whichever of them bears the text exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_harness.hpp"
#include "support/files.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD

class ShownNames : public SandboxTest {
 protected:
  // The `path` of every listed item of `dir`, as the page gets them.
  std::vector<std::string> listed_paths(const std::string& dir) {
    Answer a = call("list_directory", Json{{"path", dir}}.dump());
    EXPECT_TRUE(a.ok) << a.body;
    std::vector<std::string> out;
    if (!a.ok) return out;
    const Json listing = Json::parse(a.body);
    for (const auto& item : listing["items"]) out.push_back(item["path"].get<std::string>());
    return out;
  }

  // The error of a command's answer: the rejection text, or the one message of a cleanup.
  static std::string refusal_of(const Answer& a) {
    if (!a.ok) return a.body;
    Json j = Json::parse(a.body, nullptr, false);
    if (j.is_object() && j.contains("errors") && j["errors"].size() == 1) return j["errors"][0].get<std::string>();
    return "";
  }
};

TEST_F(ShownNames, TwoEntriesShownAlikeAreRefusedByEveryCommand) {
  // A folder not UTF-8 and a real folder whose name is the shown text of the first.
  const std::string dir = world_.home + "/pair";
  write_file(dir + "/a\xff/bad-bytes.txt", "bad");
  write_file(dir + "/a" + kMark + "/real-name.txt", "real");
  const std::string shown = dir + "/a" + kMark;
  // Both list with the one text the page can send back.
  EXPECT_EQ(listed_paths(dir), std::vector<std::string>({shown, shown}));

  const std::string several = "'" + shown + "' names more than one entry";
  struct Case {
    const char* command;
    Json args;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"delete_file_safely", {{"path", shown}, {"permanent", true}}, several},
      {"delete_file_safely", {{"path", shown}, {"permanent", false}}, several},
      {"delete_file_safely", {{"path", shown + "/real-name.txt"}, {"permanent", true}},
       "'" + shown + "/real-name.txt' names more than one entry"},
      {"execute_cleanup", {{"items", {shown}}, {"moveToTrash", false}}, "Skipped '" + shown + "': " + several},
      {"execute_cleanup", {{"items", {shown}}, {"moveToTrash", true}}, "Skipped '" + shown + "': " + several},
      {"list_directory", {{"path", shown}}, several},
      {"open_file", {{"path", shown + "/real-name.txt"}}, "Failed to open item: '" + shown + "/real-name.txt' names more than one entry"},
      {"reveal_path", {{"path", shown}}, "Failed to reveal directory: " + several},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    Answer a = call(c.command, c.args.dump());
    EXPECT_EQ(refusal_of(a), c.refusal) << a.body;
    if (std::string(c.command) == "execute_cleanup") {
      Json j = Json::parse(a.body);
      EXPECT_FALSE(j["success"].get<bool>());
      EXPECT_EQ(j["items_removed_count"], 0);
    }
  }
  EXPECT_EQ(read_file(dir + "/a\xff/bad-bytes.txt"), "bad");
  EXPECT_EQ(read_file(dir + "/a" + kMark + "/real-name.txt"), "real");
  EXPECT_EQ(world_.opener_calls(), "");
}

TEST_F(ShownNames, AnEntryShownAloneIsFoundByItsShownText) {
  const std::string dir = world_.home + "/lone";
  write_file(dir + "/d\xfe/inside.txt", "12345");
  write_file(dir + "/d\xfe/f\xe9.txt", "latin");
  write_file(dir + "/gone\xff.bin", "to be deleted");
  write_file(dir + "/trash\xff.bin", "to the trash");
  write_file(dir + "/clean\xff/x.bin", "1234567");
  write_file(dir + "/opened\xe9.pdf", "pdf");
  const std::string d = dir + "/d" + kMark;

  // Listed by its shown text, with items named the same way.
  Answer listing = call("list_directory", Json{{"path", d}}.dump());
  ASSERT_TRUE(listing.ok) << listing.body;
  Json j = Json::parse(listing.body);
  EXPECT_EQ(j["current_path"], d);
  EXPECT_EQ(j["total_size"], 5 + 5);
  std::vector<std::string> paths;
  for (const auto& item : j["items"]) paths.push_back(item["path"]);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, std::vector<std::string>({d + "/f" + kMark + ".txt", d + "/inside.txt"}));

  // Removed for good, moved to the trash, cleaned up: the entry itself goes.
  Answer a = call("delete_file_safely", Json{{"path", dir + "/gone" + kMark + ".bin"}, {"permanent", true}}.dump());
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_FALSE(exists_nofollow(dir + "/gone\xff.bin"));
  a = call("delete_file_safely", Json{{"path", d + "/f" + kMark + ".txt"}, {"permanent", true}}.dump());
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_FALSE(exists_nofollow(dir + "/d\xfe/f\xe9.txt"));
  a = call("delete_file_safely", Json{{"path", dir + "/trash" + kMark + ".bin"}, {"permanent", false}}.dump());
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_FALSE(exists_nofollow(dir + "/trash\xff.bin"));
  EXPECT_EQ(read_file(world_.trash_files + "/trash\xff.bin"), "to the trash");
  a = call("execute_cleanup", Json{{"items", {dir + "/clean" + kMark}}, {"moveToTrash", false}}.dump());
  ASSERT_TRUE(a.ok) << a.body;
  j = Json::parse(a.body);
  EXPECT_TRUE(j["success"].get<bool>()) << a.body;
  EXPECT_EQ(j["items_removed_count"], 1);
  EXPECT_EQ(j["freed_bytes"], 7);
  EXPECT_FALSE(exists_nofollow(dir + "/clean\xff"));

  // Opened with the real bytes of its name.
  a = call("open_file", Json{{"path", dir + "/opened" + kMark + ".pdf"}}.dump());
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_EQ(world_.opener_calls(), "xdg-open " + dir + "/opened\xe9.pdf\n");
  a = call("reveal_path", Json{{"path", d}}.dump());
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_TRUE(eventually([&] { return world_.opener_calls().find("xdg-open " + dir + "/d\xfe\n") != std::string::npos; }))
      << world_.opener_calls();
}

TEST_F(ShownNames, AShownTextThatNamesNothingIsNeverASuccess) {
  const std::string dir = world_.home + "/none";
  write_file(dir + "/kept\xff", "kept");
  const std::string nothing = dir + "/other" + kMark;
  Answer a = call("execute_cleanup", Json{{"items", {nothing}}, {"moveToTrash", false}}.dump());
  ASSERT_TRUE(a.ok) << a.body;
  Json j = Json::parse(a.body);
  EXPECT_FALSE(j["success"].get<bool>()) << a.body;
  EXPECT_EQ(j["errors"], Json::array({"Skipped '" + nothing + "': Path does not exist"}));
  a = call("execute_cleanup", Json{{"items", {nothing}}, {"moveToTrash", true}}.dump());
  EXPECT_EQ(refusal_of(a), "Skipped '" + nothing + "': Path does not exist");
  a = call("delete_file_safely", Json{{"path", nothing}, {"permanent", true}}.dump());
  EXPECT_EQ(a.body, "Path does not exist: " + nothing);
  a = call("list_directory", Json{{"path", nothing}}.dump());
  EXPECT_EQ(a.body, "Directory '" + nothing + "' does not exist");
  a = call("open_file", Json{{"path", nothing}}.dump());
  EXPECT_EQ(a.body, "Failed to open item: '" + nothing + "' does not exist");
  EXPECT_EQ(read_file(dir + "/kept\xff"), "kept");
  EXPECT_EQ(world_.opener_calls(), "");
}

}  // namespace
