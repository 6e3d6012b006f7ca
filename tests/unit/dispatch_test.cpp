/*
 * Checks the way from a command's name and JSON arguments to typed values, without running a
 * command. The first tests look names up in the application's real table and pin down the
 * arguments its rows declare. The later ones decode JSON through Args, first key by key and then
 * through structs whose fields VELMORA_ARGS declares, where params_of() gives the list and
 * decode_args() fills the struct. Error texts are compared in full in most cases, so their wording
 * is part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/command_registry.hpp"
#include "core/args.hpp"
#include "core/declared_args.hpp"
#include "core/dispatch.hpp"

using namespace velmora;

namespace {

// The application's table, without its states: nothing here runs a command.
Dispatcher real_table() { return Dispatcher(CommandContext{}, app::all_commands(app::SharedStates{})); }

// Each name must find its own row, and slightly altered forms of it must not.
TEST(CommandMatcher, EveryCommandOfTheTableIsFoundByItsWholeNameOnly) {
  const Dispatcher d = real_table();
  // The number is fixed by hand, so adding or removing a command means changing it here and in the
  // expected rows of the CommandTable test.
  ASSERT_EQ(d.commands().size(), 32u) << "the page calls 32 commands";
  for (const Command& c : d.commands()) {
    const Command* found = d.find(c.name);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->name, c.name);
    // Near misses of every name: no trimming, no prefixes, no case folding.
    std::string upper = c.name;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The name with a NUL appended is one character longer, yet a comparison that stops at the
    // first NUL would take it for the command itself.
    for (const std::string& miss : {c.name + " ", " " + c.name, c.name.substr(0, c.name.size() - 1), c.name + "x",
                                    upper, c.name + std::string(1, '\0'), c.name + "\n"}) {
      const Command* other = d.find(miss);
      // An altered name might happen to be another command's exact name, so a match is accepted
      // when the row found is called just that. The message reads other->name only on failure, and
      // then other is not null.
      EXPECT_TRUE(other == nullptr || other->name == miss) << "'" << miss << "' matched " << other->name;
    }
  }
}

// Fixed examples beside the generated ones above, including an empty name and one of 5000
// characters.
TEST(CommandMatcher, RefusesNamesThatAreNotCommands) {
  const Dispatcher d = real_table();
  // "get_disk_io_stats" is refused because the table's name for it ends in _cmd. The length 10
  // given with "open_file\0" keeps the NUL after the nine characters, which the constructor
  // without a length would drop.
  const std::vector<std::string> refused = {
      "get_disk_io_stats", "open_file ", " open_file", "Open_file", "OPEN_FILE", "open_files",
      "open_fil", "", "get_cpu_usagE", "toggle_startup_applicationx", std::string("open_file\0", 10),
      "kill_proces", "get_processes\n", "plugin:event|listen", std::string(5000, 'x')};
  for (const auto& name : refused) EXPECT_EQ(d.find(name), nullptr) << name;
}

TEST(CommandMatcher, ATableThatDeclaresANameTwiceIsRefused) {
  // The rows need a body to be built, but it is not run: the table is refused while the Dispatcher
  // is being constructed.
  auto body = [](const CommandContext&) { return Answer::null(); };
  // One row runs on the main thread and the other on a worker, so the name alone makes them
  // duplicates.
  CommandRows rows = {Command::main_thread("same", body), Command::worker("same", body)};
  EXPECT_THROW(Dispatcher(CommandContext{}, std::move(rows)), std::invalid_argument);
}

// The arguments every row declares, as the page relies on them: key, type, and "!" when the key
// must be sent. Printed from the table (velmora-invoke --commands), which the page's calls are
// checked against.
TEST(CommandTable, EveryRowDeclaresItsArgumentsInDecodingOrder) {
  // Compared by position, so the order of the rows counts as well as the order of the arguments
  // within a row. A command without arguments has an empty text.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"list_directory", "path:string"},
      {"open_file", "path:string!"},
      {"reveal_path", "path:string!"},
      {"delete_file_safely", "path:string! permanent:boolean!"},
      {"start_storage_scan", "targetPath:string maxDepth:u32 scanHidden:boolean excludedPaths:string[]"},
      {"cancel_storage_scan", ""},
      {"pause_storage_scan", ""},
      {"resume_storage_scan", ""},
      {"get_treemap_data", "targetPath:string maxDepth:u32"},
      {"get_mount_points", ""},
      {"get_storage_overview", ""},
      {"get_large_files", "targetPath:string minSizeBytes:u64 limit:u64"},
      {"get_large_folders", "targetPath:string limit:u64"},
      {"find_duplicates", "targetPath:string minSizeBytes:u64"},
      {"scan_cleanup_candidates", ""},
      {"execute_cleanup", "items:string[]! moveToTrash:boolean"},
      {"get_trash_items", ""},
      {"restore_trash_item", "trashId:string!"},
      {"empty_trash", ""},
      {"get_installed_applications", ""},
      {"get_application_leftovers", "appName:string"},
      {"get_startup_applications", ""},
      {"toggle_startup_application", "filePath:string! enable:boolean!"},
      {"get_cpu_usage", ""},
      {"get_memory_usage", ""},
      {"get_network_stats", ""},
      {"get_processes", ""},
      {"kill_process", "pid:u32! force:boolean"},
      {"get_disk_io_stats_cmd", ""},
      {"get_system_info", ""},
      {"get_hardware_info", ""},
      {"get_storage_health", ""},
  };
  const Json table = command_table_json(app::all_commands(app::SharedStates{}));
  // Stops the test on a different count, so the loop below can index both lists with the same i.
  ASSERT_EQ(table.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string args;
    for (const Json& a : table[i]["args"]) {
      // Joins the arguments with single blanks and none in front: execute_cleanup gives
      // "items:string[]! moveToTrash:boolean".
      args += (args.empty() ? "" : " ") + a["key"].get<std::string>() + ":" + a["type"].get<std::string>() +
              (a["required"].get<bool>() ? "!" : "");
    }
    EXPECT_EQ(table[i]["name"], expected[i].first);
    EXPECT_EQ(args, expected[i].second) << expected[i].first;
  }
}

struct DecodeCase {
  std::string raw;
  std::string expect_error;  // empty: decodes
};

// Reads one required and one optional key by hand. A null counts as not sent: for pid that is the
// missing-key error, for force it is simply no value.
TEST(ArgsDecoder, PidAndForce) {
  // 4294967296 is one more than the largest u32, so like -1 it is an invalid value of the right
  // kind, while 1.5 and "7" are of the wrong type and are not converted.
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
    // force is read only once pid has decoded, so the error kept is that of the first failing key.
    if (!pid) {
      error = pid.error();
    } else {
      auto force = args.optional<bool>("force");
      if (!force) error = force.error();
    }
    EXPECT_EQ(error, c.expect_error) << c.raw;
  }
}

// An optional read answers in two layers: the outer result says whether decoding worked, the inner
// optional whether the key was there.
TEST(ArgsDecoder, OptionalKeysAndShapes) {
  Args empty("list_directory", "{}");
  auto p = empty.optional<std::string>("path");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->has_value());

  Args snake("get_large_files", R"({"target_path":"/x","extra":1})");
  auto t = snake.optional<std::string>("targetPath");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->has_value()) << "snake_case keys are not recognised";

  // A value of the wrong type is an error even for an optional key; it is not treated as absent.
  Args number("list_directory", R"({"path":5})");
  EXPECT_FALSE(number.optional<std::string>("path"));

  // Building Args from text that is not JSON gives no error by itself. The fault comes out at the
  // first read and is reported under the key being read.
  Args raw("list_directory", "not json at all");
  auto r = raw.optional<std::string>("path");
  ASSERT_FALSE(r);
  // rfind from position 0 tests whether the text starts this way; what follows the prefix is left
  // open.
  EXPECT_EQ(r.error().rfind("invalid args `path` for command `list_directory`: ", 0), 0u);

  // One element of the wrong type fails the whole list, rather than being skipped.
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

// The same two arguments as in the hand-written PidAndForce test, now as a struct, so both ways
// can be held to the same error texts.
struct KillArgs {
  uint32_t pid;
  std::optional<bool> force;
};
// The order of the fields here is the order of decoding, and so decides which of several errors is
// answered.
VELMORA_ARGS(KillArgs, pid, force);

// A command declares what it reads: the declared arguments are decoded in order, the first
// failure answers, and keys nobody declares are ignored.
TEST(ArgsDecoder, DeclaredArgumentsAreDecodedInOrderAndNothingElseIsRead) {
  // The one list serves both the check() of the declaration and the decoding into the struct, as
  // either may be what finds the first failure.
  const std::vector<Param> params = params_of<KillArgs>();
  struct Case {
    Json raw;
    std::string expect_error;  // empty: decodes
  };
  // In the row with pid -1 and force "yes" both are wrong and pid answers, being declared first.
  // Arguments that are not an object at all are also reported under the first declared key.
  const std::vector<Case> cases = {
      {Json{{"pid", 7}}, ""},
      {Json{{"pid", 7}, {"force", nullptr}, {"other", "x"}}, ""},
      {Json{{"force", "yes"}}, "invalid args `pid` for command `kill_process`: command kill_process missing required key pid"},
      {Json{{"pid", -1}, {"force", "yes"}}, "invalid args `pid` for command `kill_process`: invalid value: integer `-1`, expected u32"},
      {Json{{"pid", 7}, {"force", "yes"}}, "invalid args `force` for command `kill_process`: invalid type: string \"yes\", expected a boolean"},
      {Json::array(), "invalid args `pid` for command `kill_process`: invalid type: the arguments are not a JSON object"},
  };
  for (const auto& c : cases) {
    // The struct a body receives and the check of the row's list give the same first failure.
    Status s = Args::declared("kill_process", c.raw, params).check();
    EXPECT_EQ(s ? std::string() : s.error(), c.expect_error) << c.raw.dump();
    auto decoded = decode_args<KillArgs>(Args::declared("kill_process", c.raw, params));
    EXPECT_EQ(decoded ? std::string() : decoded.error(), c.expect_error) << c.raw.dump();
  }

  // The declaration limits what may be read later. "signal" was sent but not declared, and pid was
  // declared as u32, so reading it as uint64_t is refused just like an unknown key.
  Args args = Args::declared("kill_process", Json{{"pid", 7}, {"signal", "x"}}, params);
  EXPECT_TRUE(args.required<uint32_t>("pid"));
  for (const auto& read : {args.optional<std::string>("signal").error(), args.optional<uint64_t>("pid").error()}) {
    EXPECT_NE(read.find("the command reads an argument it does not declare"), std::string::npos) << read;
  }
  // Without a declaration (a body called directly), any key may be read.
  EXPECT_TRUE(Args::from_json("kill_process", Json{{"signal", "x"}}).optional<std::string>("signal"));
}

// One field of every type: the row's list (camelCase keys, types, required for the fields that
// are not optional) and the decoded values, absent optionals staying absent.
struct EveryType {
  // The member's type alone settles both the argument type and whether it is required: wrapping it
  // in std::optional is what makes the key one that may be left out.
  std::string file_path;
  std::optional<bool> move_to_trash;
  uint32_t pid;
  std::optional<uint64_t> min_size_bytes;
  std::optional<int64_t> offset;
  double ratio;
  std::optional<std::vector<std::string>> excluded_paths;
};
// The fields are named in snake_case and the keys derived from them in camelCase: min_size_bytes
// is sent as minSizeBytes.
VELMORA_ARGS(EveryType, file_path, move_to_trash, pid, min_size_bytes, offset, ratio, excluded_paths);

TEST(ArgsDecoder, AStructDeclaresItsKeysTypesAndRequiredFields) {
  const std::vector<Param> params = params_of<EveryType>();
  // Checked before the loop, which indexes params by the length of the expected list.
  ASSERT_EQ(params.size(), 7u);
  const std::vector<std::tuple<std::string_view, ArgType, bool>> expected = {
      {"filePath", ArgType::text, true},         {"moveToTrash", ArgType::boolean, false},
      {"pid", ArgType::u32, true},               {"minSizeBytes", ArgType::u64, false},
      {"offset", ArgType::i64, false},           {"ratio", ArgType::f64, true},
      {"excludedPaths", ArgType::texts, false}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(params[i].key, std::get<0>(expected[i]));
    EXPECT_EQ(params[i].type, std::get<1>(expected[i])) << params[i].key;
    EXPECT_EQ(params[i].required, std::get<2>(expected[i])) << params[i].key;
  }

  // The two raw strings join into one object. It also carries a "file_path" key, which must not
  // override filePath, and an integer for ratio, which a double field accepts.
  auto full = decode_args<EveryType>(Args("c", R"({"filePath":"/a","moveToTrash":false,"pid":9,"minSizeBytes":0,)"
                                                R"("offset":-3,"ratio":2,"excludedPaths":["x","y"],"file_path":"no"})"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->file_path, "/a");
  // Compared with an optional holding false, because a plain truth test could confuse a value of
  // false with no value.
  EXPECT_EQ(full->move_to_trash, std::optional<bool>(false));
  EXPECT_EQ(full->pid, 9u);
  EXPECT_EQ(full->min_size_bytes, std::optional<uint64_t>(0)) << "an explicit 0 is not absent";
  EXPECT_EQ(full->offset, std::optional<int64_t>(-3));
  EXPECT_EQ(full->ratio, 2.0);
  EXPECT_EQ(full->excluded_paths, std::optional<std::vector<std::string>>({"x", "y"}));

  // Three of the optional keys are left out and one is sent as null; both must leave the field
  // without a value.
  auto bare = decode_args<EveryType>(Args("c", R"({"filePath":"/a","pid":1,"ratio":0.5,"moveToTrash":null})"));
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->move_to_trash);
  EXPECT_FALSE(bare->min_size_bytes);
  EXPECT_FALSE(bare->offset);
  EXPECT_FALSE(bare->excluded_paths);

  // The first field in declared order that fails answers, whatever fails after it.
  auto missing = decode_args<EveryType>(Args("c", R"({"moveToTrash":"no","ratio":1})"));
  // Here filePath and pid are missing and moveToTrash has the wrong type. The missing filePath is
  // declared first, so it answers.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "invalid args `filePath` for command `c`: command c missing required key filePath");
  // With filePath present, moveToTrash is the next in order, so its wrong type is reported ahead
  // of the missing pid and ratio.
  auto wrong = decode_args<EveryType>(Args("c", R"({"filePath":"/a","moveToTrash":"no"})"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "invalid args `moveToTrash` for command `c`: invalid type: string \"no\", expected a boolean");
}

}  // namespace
