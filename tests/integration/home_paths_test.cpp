// The home directory as the commands take it from the environment: the paths built below it and
// the default targets, through velmora-invoke with HOME at a fixture.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "platform/text.hpp"

using namespace velmora;
using namespace velmora::test;

namespace {

// The first element of `list` (searched one level of nesting deep through `inner`, when given)
// whose `key` ends with `suffix`; its value, or "" when there is none.
std::string find_path(const Json& list, const std::string& key, const std::string& suffix,
                      const std::string& inner = "") {
  for (const auto& element : list) {
    const Json& rows = inner.empty() ? Json::array({element}) : element[inner];
    for (const auto& row : rows) {
      std::string value = row.value(key, "");
      if (value.size() >= suffix.size() && value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return value;
      }
    }
  }
  return "";
}

TEST(HomeWithTrailingSlash, PathsBelowItAreJoinedWithOneSlash) {
  FixtureDir fx;
  const std::string home = fx / "home";
  fx.write("home/.config/autostart/vm-slash.desktop", "[Desktop Entry]\nName=VM Slash\nExec=vm-slash\n");
  fx.write("home/.local/share/applications/vm-slash.desktop", "[Desktop Entry]\nName=VM Slash\nExec=vm-slash\n");
  fx.write("home/.config/vm-slash-leftover/settings", "x");
  fx.write("home/.local/share/Trash/files/vm-slash.txt", "trashed");
  fx.write("home/.local/share/Trash/info/vm-slash.txt.trashinfo", "[Trash Info]\nPath=/somewhere/vm-slash.txt\n");
  fx.write("data/Trash/files/vm-data.txt", "trashed");
  fx.mkdir("bin");  // no flatpak or snap to run

  struct Case {
    std::string command;
    std::string home;  // HOME as set, with its trailing slash
    std::string data;  // XDG_DATA_HOME ("" leaves it unset)
    std::function<std::string(const Json&)> path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"get_startup_applications", home + "/", "",
       [](const Json& j) { return find_path(j, "file_path", "/vm-slash.desktop"); },
       home + "/.config/autostart/vm-slash.desktop"},
      {"get_installed_applications", home + "/", "",
       [](const Json& j) { return find_path(j, "desktop_file_path", "/vm-slash.desktop"); },
       home + "/.local/share/applications/vm-slash.desktop"},
      {"get_application_leftovers", home + "/", "",
       [](const Json& j) { return find_path(j, "path", "/vm-slash-leftover", "items"); },
       home + "/.config/vm-slash-leftover"},
      {"get_trash_items", home + "/", "",
       [](const Json& j) { return find_path(j["items"], "trash_path", "/vm-slash.txt"); },
       home + "/.local/share/Trash/files/vm-slash.txt"},
      {"get_trash_items", home, fx / "data/",
       [](const Json& j) { return find_path(j["items"], "trash_path", "/vm-data.txt"); },
       fx / "data/Trash/files/vm-data.txt"},
  };
  for (const auto& c : cases) {
    auto r = invoke(c.command, "{}", {{"HOME", c.home}, {"XDG_DATA_HOME", c.data}, {"PATH", fx / "bin"}});
    ASSERT_EQ(r.exit_code, 0) << c.command << ": " << r.err;
    EXPECT_EQ(c.path(r.json()), c.expected) << c.command << " with HOME " << c.home;
  }
}

// A home whose name is not UTF-8 is still the place every default target acts on; what the
// user is shown names it with U+FFFD in place of the stray byte.
TEST(HomeNotUtf8, EveryDefaultTargetIsTheHomeItself) {
  FixtureDir fx;
  const std::string home = fx / "caf\xe9-home";
  const std::string shown = platform::text::lossy_utf8(home);
  ASSERT_NE(shown, home);
  const std::string copy(64 * 1024, 'v');
  fx.write("caf\xe9-home/sub/one.bin", copy);
  fx.write("caf\xe9-home/sub/two.bin", copy);
  fx.write("caf\xe9-home/note.txt", "ten bytes!");
  const uint64_t total = 2 * copy.size() + 10;
  const std::map<std::string, std::string> env{{"HOME", home}, {"XDG_DATA_HOME", ""}};

  struct Case {
    std::string command;
    std::string args;
    std::function<void(const Json&)> check;
  };
  const std::vector<Case> cases = {
      {"list_directory", "{}",
       [&](const Json& j) {
         EXPECT_EQ(j["current_path"], shown);
         EXPECT_EQ(j["items"].size(), 2u);
         EXPECT_EQ(find_path(j["items"], "path", "/note.txt"), shown + "/note.txt");
       }},
      {"get_large_files", R"({"minSizeBytes":1024})",
       [&](const Json& j) {
         ASSERT_EQ(j.size(), 2u);
         EXPECT_EQ(find_path(j, "path", "/one.bin"), shown + "/sub/one.bin");
       }},
      {"get_large_folders", "{}",
       [&](const Json& j) {
         ASSERT_EQ(j.size(), 1u);
         EXPECT_EQ(j[0]["path"], shown + "/sub");
         EXPECT_EQ(j[0]["size"], 2 * copy.size());
       }},
      {"find_duplicates", R"({"minSizeBytes":1024})",
       [&](const Json& j) {
         ASSERT_EQ(j.size(), 1u);
         EXPECT_EQ(find_path(j, "path", "/two.bin", "files"), shown + "/sub/two.bin");
       }},
      {"start_storage_scan", "{}",
       [&](const Json& j) {
         EXPECT_EQ(j["root_path"], shown);
         EXPECT_EQ(j["file_count"], 3u);
         EXPECT_EQ(j["total_bytes"], total);
       }},
      {"get_treemap_data", "{}",
       [&](const Json& j) {
         EXPECT_EQ(j["path"], shown);
         EXPECT_EQ(j["value"], total);
         EXPECT_EQ(j["file_count"], 3u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto r = invoke(c.command, c.args, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    c.check(r.json());
  }

  // A missing one is named the same way in the refusals.
  const std::string gone = fx / "gon\xe9";
  const std::string gone_shown = platform::text::lossy_utf8(gone);
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"list_directory", "Directory '" + gone_shown + "' does not exist"},
      {"find_duplicates", "Directory does not exist: " + gone_shown},
      {"start_storage_scan", "Target path does not exist: " + gone_shown},
      {"get_treemap_data", "Target path '" + gone_shown + "' does not exist"},
  };
  for (const auto& [command, error] : refusals) {
    auto r = invoke(command, "{}", {{"HOME", gone}});
    EXPECT_EQ(r.exit_code, 1) << command;
    EXPECT_EQ(r.error_line(), error) << command;
  }
}

}  // namespace
