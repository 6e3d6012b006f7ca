#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/args.hpp"
#include "core/commands.hpp"

using namespace velmora;

namespace {

const std::vector<std::string> kAllNames = {
    "open_file", "reveal_path", "empty_trash", "kill_process", "get_processes", "get_cpu_usage",
    "list_directory", "get_large_files", "find_duplicates", "execute_cleanup", "get_trash_items",
    "get_system_info", "get_mount_points", "get_treemap_data", "get_memory_usage", "get_large_folders",
    "get_hardware_info", "get_network_stats", "start_storage_scan", "pause_storage_scan",
    "delete_file_safely", "restore_trash_item", "get_storage_health", "cancel_storage_scan",
    "resume_storage_scan", "get_storage_overview", "get_disk_io_stats_cmd", "scan_cleanup_candidates",
    "get_startup_applications", "get_application_leftovers", "get_installed_applications",
    "toggle_startup_application"};

TEST(CommandMatcher, RecognisesEveryNameAsItself) {
  ASSERT_EQ(kAllNames.size(), 32u);
  for (const auto& name : kAllNames) {
    auto id = match_command(name);
    ASSERT_TRUE(id.has_value()) << name;
    EXPECT_EQ(command_name(*id), name);
  }
}

TEST(CommandMatcher, RefusesNearMisses) {
  const std::vector<std::string> refused = {
      "get_disk_io_stats", "open_file ", " open_file", "Open_file", "OPEN_FILE", "open_files",
      "open_fil", "", "get_cpu_usagE", "toggle_startup_applicationx", std::string("open_file\0", 10),
      "kill_proces", "get_processes\n"};
  for (const auto& name : refused) EXPECT_FALSE(match_command(name).has_value()) << name;
}

TEST(CommandMatcher, NoNameOfLength10Or22Exists) {
  for (char c = 'a'; c <= 'z'; ++c) {
    EXPECT_FALSE(match_command(std::string(10, c)));
    EXPECT_FALSE(match_command(std::string(22, c)));
  }
  EXPECT_FALSE(match_command("open_file_"));              // 10
  EXPECT_FALSE(match_command("get_disk_io_stats_cmd_"));  // 22
}

struct DecodeCase {
  std::string raw;
  std::string expect_error;  // empty: decodes
};

TEST(ArgsDecoder, PidAndForce) {
  const std::vector<DecodeCase> cases = {
      {R"({"pid":42})", ""},
      {R"({"pid":42,"force":null})", ""},
      {R"({"force":true})", "invalid args `pid` for command `kill_process`: command kill_process missing required key pid"},
      {R"({"pid":null})", "invalid args `pid` for command `kill_process`: command kill_process missing required key pid"},
      {R"({"pid":-1})", "invalid args `pid` for command `kill_process`: invalid value: integer `-1`, expected u32"},
      {R"({"pid":1.5})", "invalid args `pid` for command `kill_process`: invalid type: floating point `1.5`, expected u32"},
      {R"({"pid":4294967296})", "invalid args `pid` for command `kill_process`: invalid value: integer `4294967296`, expected u32"},
      {R"({"pid":"7"})", "invalid args `pid` for command `kill_process`: invalid type: string \"7\", expected u32"},
      {R"({"pid":7,"force":"yes"})", "invalid args `force` for command `kill_process`: invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    Args args("kill_process", c.raw);
    auto pid = args.required<uint32_t>("pid");
    std::string error;
    if (!pid) {
      error = pid.error();
    } else {
      auto force = args.optional<bool>("force");
      if (!force) error = force.error();
    }
    EXPECT_EQ(error, c.expect_error) << c.raw;
  }
}

TEST(ArgsDecoder, OptionalKeysAndShapes) {
  Args empty("list_directory", "{}");
  auto p = empty.optional<std::string>("path");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->has_value());

  Args snake("get_large_files", R"({"target_path":"/x","extra":1})");
  auto t = snake.optional<std::string>("targetPath");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->has_value()) << "snake_case keys are not recognised";

  Args number("list_directory", R"({"path":5})");
  EXPECT_FALSE(number.optional<std::string>("path"));

  Args raw("list_directory", "not json at all");
  auto r = raw.optional<std::string>("path");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("invalid args `path` for command `list_directory`: ", 0), 0u);

  Args array("execute_cleanup", R"({"paths":["a",3]})");
  EXPECT_FALSE(array.optional<std::vector<std::string>>("paths"));
  Args list("execute_cleanup", R"({"paths":["a","b"]})");
  auto l = list.required<std::vector<std::string>>("paths");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->size(), 2u);

  Args nul("open_file", R"({"path":"a\u0000b"})");
  auto n = nul.required<std::string>("path");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->size(), 3u) << "NUL bytes reach the command, which refuses them itself";
}

}  // namespace
