#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_registry.hpp"
#include "core/args.hpp"
#include "core/dispatch.hpp"

using namespace velmora;

namespace {

// The application's table, without its states: nothing here runs a command.
Dispatcher real_table() { return Dispatcher(CommandContext{}, app::all_commands(app::SharedStates{})); }

TEST(CommandMatcher, EveryCommandOfTheTableIsFoundByItsWholeNameOnly) {
  const Dispatcher d = real_table();
  ASSERT_EQ(d.commands().size(), 32u) << "the page calls 32 commands";
  for (const Command& c : d.commands()) {
    const Command* found = d.find(c.name);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->name, c.name);
    // Near misses of every name: no trimming, no prefixes, no case folding.
    std::string upper = c.name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& miss : {c.name + " ", " " + c.name, c.name.substr(0, c.name.size() - 1), c.name + "x",
                                    upper, c.name + std::string(1, '\0'), c.name + "\n"}) {
      const Command* other = d.find(miss);
      EXPECT_TRUE(other == nullptr || other->name == miss) << "'" << miss << "' matched " << other->name;
    }
  }
}

TEST(CommandMatcher, RefusesNamesThatAreNotCommands) {
  const Dispatcher d = real_table();
  const std::vector<std::string> refused = {
      "get_disk_io_stats", "open_file ", " open_file", "Open_file", "OPEN_FILE", "open_files",
      "open_fil", "", "get_cpu_usagE", "toggle_startup_applicationx", std::string("open_file\0", 10),
      "kill_proces", "get_processes\n", "plugin:event|listen", std::string(5000, 'x')};
  for (const auto& name : refused) EXPECT_EQ(d.find(name), nullptr) << name;
}

TEST(CommandMatcher, ATableThatDeclaresANameTwiceIsRefused) {
  auto body = [](const Args&, const CommandContext&) { return Answer::null(); };
  CommandRows rows = {Command::main_thread("same", {}, body), Command::worker("same", {}, body)};
  EXPECT_THROW(Dispatcher(CommandContext{}, std::move(rows)), std::invalid_argument);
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

// A command declares what it reads: the declared arguments are decoded first, in order, and a
// body that reads anything else gets a text naming the fault instead of a silent default.
TEST(ArgsDecoder, DeclaredArgumentsAreCheckedInOrderAndNothingElseIsRead) {
  const std::vector<Param> params = {required_arg<uint32_t>("pid"), arg<bool>("force")};
  struct Case {
    Json raw;
    std::string expect_error;  // empty: decodes
  };
  const std::vector<Case> cases = {
      {Json{{"pid", 7}}, ""},
      {Json{{"pid", 7}, {"force", nullptr}, {"other", "x"}}, ""},
      {Json{{"force", "yes"}}, "invalid args `pid` for command `kill_process`: command kill_process missing required key pid"},
      {Json{{"pid", -1}, {"force", "yes"}}, "invalid args `pid` for command `kill_process`: invalid value: integer `-1`, expected u32"},
      {Json{{"pid", 7}, {"force", "yes"}}, "invalid args `force` for command `kill_process`: invalid type: string \"yes\", expected a boolean"},
      {Json::array(), "invalid args `pid` for command `kill_process`: invalid type: the arguments are not a JSON object"},
  };
  for (const auto& c : cases) {
    Status s = Args::declared("kill_process", c.raw, params).check();
    EXPECT_EQ(s ? std::string() : s.error(), c.expect_error) << c.raw.dump();
  }

  Args args = Args::declared("kill_process", Json{{"pid", 7}, {"signal", "x"}}, params);
  EXPECT_TRUE(args.required<uint32_t>("pid"));
  for (const auto& read : {args.optional<std::string>("signal").error(), args.optional<uint64_t>("pid").error()}) {
    EXPECT_NE(read.find("the command reads an argument it does not declare"), std::string::npos) << read;
  }
  // Without a declaration (a body called directly), any key may be read.
  EXPECT_TRUE(Args::from_json("kill_process", Json{{"signal", "x"}}).optional<std::string>("signal"));
}

}  // namespace
