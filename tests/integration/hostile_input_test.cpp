// Every command through the dispatcher with arguments a page (or anything else that reaches the
// bridge) should never send: missing keys, nulls, wrong JSON types, numbers out of range, raw
// bytes, empty texts, NUL bytes, "..", relative and over-long paths, names that are not UTF-8,
// links to places that are not ours. Each answer must be the documented error text or a sound
// result, nothing outside the fixture may change, and the process must survive.
//
// HOME and the XDG folders point into a sandbox; desktop openers are fakes on PATH. Destructive
// commands only ever get inputs whose worst case stays inside the fixture: the real system's
// protected folders are reached through links (a link is removed as a link, never followed) or
// by commands that only read; the safety gate's verdict on the real folders is tested where it
// can be given fixture locations.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include "hostile_harness.hpp"
#include "platform/text.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Every command of the application's table, with the arguments it declares.

// Commands that read the whole machine (or a lot of it) get fewer cases.
bool slow(const Command& c) {
  for (std::string_view name : {"get_installed_applications", "get_application_leftovers", "scan_cleanup_candidates",
                                "get_hardware_info", "get_storage_health"})
    if (c.name == name) return true;
  return false;
}

// JSON values of every wrong type for a parameter (null is handled apart: it means absent).
std::vector<std::string> wrong_values(ArgType t) {
  switch (t) {
    case ArgType::text: return {"true", "0", "-1", "1.5", "[]", "{}", R"(["x"])"};
    case ArgType::boolean: return {R"("true")", "0", "1", "[]", "{}", R"("")"};
    case ArgType::u32:
      return {"-1", "1.5", "-0.0", "4294967296", "1e300", "18446744073709551616", R"("5")", "true", "[1]"};
    case ArgType::u64: return {"-1", "1.5", "18446744073709551616", "1e300", "-9223372036854775808", R"("5")", "false"};
    case ArgType::i64: return {"1.5", "9223372036854775808", "1e300", R"("5")", "false", "[]"};
    case ArgType::f64: return {R"("5")", "false", "[]", "{}"};
    case ArgType::texts: return {R"("x")", "5", "{}", "[1]", R"(["a",null])", R"([["a"]])", "true"};
  }
  ADD_FAILURE() << "no wrong values for an argument type";
  return {};
}

std::string arg_error_prefix(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: ";
}

std::string missing_text(const std::string& command, const std::string& key) {
  return arg_error_prefix(command, key) + "command " + command + " missing required key " + key;
}

// ---------------------------------------------------------------------------------------------

class HostileInput : public SandboxTest {
 protected:
  const CommandRows& commands() { return app_.dispatcher().commands(); }

  // Harmless values for the required parameters before `upto`, so that decoding reaches it.
  Json harmless_prefix(const Command& c, size_t upto) const {
    Json args = Json::object();
    for (size_t i = 0; i < upto; ++i) {
      const Param& p = c.params[i];
      if (!p.required) continue;
      const std::string key(p.key);
      switch (p.type) {
        case ArgType::text:
          // An autostart entry for the toggle (the decoding must stop before it is touched);
          // elsewhere a path that does not exist.
          args[key] = c.name == "toggle_startup_application" ? world_.autostart + "/agent.desktop"
                                                             : world_.sandbox + "/no-such-path";
          break;
        case ArgType::boolean: args[key] = false; break;
        case ArgType::u32: args[key] = 2147483647u; break;  // above any pid the kernel hands out
        case ArgType::u64: args[key] = 1; break;
        case ArgType::i64: args[key] = 1; break;
        case ArgType::f64: args[key] = 1.0; break;
        case ArgType::texts: args[key] = Json::array(); break;
      }
    }
    return args;
  }
};

// Sandbox paths whose contents the type-error cases must leave alone (all of it but the opener
// log and the trash, which empty_trash may legitimately empty when it runs on garbage).
Snapshot sandbox_snapshot(const World& w) {
  return snapshot_tree(w.sandbox, {"opener.log", "home/.local/share/Trash"});
}

TEST_F(HostileInput, WrongTypesMissingKeysAndNullsAreRefusedBeforeAnythingRuns) {
  const Snapshot sandbox_before = sandbox_snapshot(world_);
  ASSERT_EQ(commands().size(), 32u);
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.params.size(); ++i) {
      const Param& p = c.params[i];
      const std::string key(p.key);
      for (const std::string& value : wrong_values(p.type)) {
        Json args = harmless_prefix(c, i);
        std::string raw = args.dump();
        raw.insert(raw.size() - 1, std::string(args.empty() ? "" : ",") + "\"" + key + "\":" + value);
        Answer a = call(c.name, raw);
        ASSERT_FALSE(a.ok) << raw << " => " << a.body;
        const std::string prefix = arg_error_prefix(c.name, key);
        EXPECT_EQ(a.body.rfind(prefix, 0), 0u) << raw << " => " << a.body;
        EXPECT_GT(a.body.size(), prefix.size()) << raw;
      }
      if (p.required) {
        // Missing and null are the same for the bridge: refused, naming the key.
        Json args = harmless_prefix(c, i);
        Answer missing = call(c.name, args.dump());
        EXPECT_FALSE(missing.ok);
        EXPECT_EQ(missing.body, missing_text(c.name, key));
        args[key] = nullptr;
        Answer null = call(c.name, args.dump());
        EXPECT_FALSE(null.ok);
        EXPECT_EQ(null.body, missing_text(c.name, key));
      }
    }
  }
  EXPECT_EQ(snapshot_diff(sandbox_before, sandbox_snapshot(world_)), "") << "a refused call changed the sandbox";
  EXPECT_EQ(world_.opener_calls(), "") << "an opener ran for a refused call";
}

// A null optional argument is the same as a missing one: the command's default applies. The
// other arguments keep the work small (the home folder holds links to the whole machine, which
// the treemap would follow at its default depth).
TEST_F(HostileInput, NullOptionalArgumentsTakeTheirDefaults) {
  const std::string docs = world_.home + "/Documents";
  const std::vector<std::pair<std::string, Json>> calls = {
      {"list_directory", {{"path", nullptr}}},
      {"start_storage_scan", {{"targetPath", nullptr}, {"maxDepth", 2}}},
      {"start_storage_scan",
       {{"targetPath", docs}, {"maxDepth", nullptr}, {"scanHidden", nullptr}, {"excludedPaths", nullptr}}},
      {"get_treemap_data", {{"targetPath", nullptr}, {"maxDepth", 1}}},
      {"get_treemap_data", {{"targetPath", docs}, {"maxDepth", nullptr}}},
      {"get_large_files", {{"targetPath", nullptr}, {"minSizeBytes", nullptr}, {"limit", nullptr}}},
      {"get_large_folders", {{"targetPath", nullptr}, {"limit", nullptr}}},
      {"find_duplicates", {{"targetPath", nullptr}, {"minSizeBytes", nullptr}}},
      {"get_application_leftovers", {{"appName", nullptr}}},
      {"execute_cleanup", {{"items", Json::array()}, {"moveToTrash", nullptr}}},
  };
  for (const auto& [command, args] : calls) {
    Answer a = call(command, args.dump());
    EXPECT_TRUE(a.ok) << command << " " << args.dump() << " => " << a.body;
  }
  Answer kill = call("kill_process", R"({"pid":2147483647,"force":null})");
  EXPECT_EQ(kill.body, "Process with PID 2147483647 not found");
}

TEST_F(HostileInput, RawBytesAndNonObjectsFailEveryDecodingButArgumentFreeCommandsRun) {
  const std::vector<std::string> bodies = {
      "",
      "null",
      "[]",
      "42",
      R"("text")",
      "{",
      "{} trailing",
      "\xff\xfe{\"path\":1}",
      "{\"path\":\"\xc3\x28\"}",        // a string that is not UTF-8
      R"({"path":"\ud800"})",           // an escape of half a surrogate pair
      std::string("{\"path\"\0:1}", 11),  // a NUL byte in the JSON text itself
  };
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.name);
    size_t tried = 0;
    for (const std::string& raw : bodies) {
      // Commands that read the whole machine get two bodies; their argument-free run is the same.
      if (slow(c) && ++tried > 2) break;
      Answer a = call(c.name, raw);
      if (c.params.empty()) {
        EXPECT_TRUE(a.ok) << "an argument-free command must run whatever arrives: " << a.body;
      } else {
        ASSERT_FALSE(a.ok) << raw;
        EXPECT_EQ(a.body.rfind(arg_error_prefix(c.name, std::string(c.params[0].key)), 0), 0u) << a.body;
      }
    }
  }
  EXPECT_EQ(world_.opener_calls(), "");
}

TEST_F(HostileInput, NamesThatAreNotCommandsAreNotFound) {
  for (std::string name : {std::string(""), std::string("get_disk_io_stats"), std::string("get_disk_io_stats_cmd "),
                           std::string("OPEN_FILE"), std::string("open_file\0", 10), std::string("open_fil\xc3\xa9"),
                           std::string(5000, 'x'), std::string("plugin:event|listen")}) {
    Answer a = call(name, "{}");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, "Command " + name + " not found");
  }
}

// ---------------------------------------------------------------------------------------------
// Values of the right type that are still hostile.

struct Expect {
  enum Kind { exact, prefix, ok, ok_or_prefix } kind;
  std::string text;
  // For answers that resolve: what is wrong with the value, empty when it is sound.
  std::function<std::string(const Json&)> check;
};

Expect err(std::string text) { return {Expect::exact, std::move(text), {}}; }
Expect err_prefix(std::string text) { return {Expect::prefix, std::move(text), {}}; }
Expect ok(std::function<std::string(const Json&)> check = {}) { return {Expect::ok, {}, std::move(check)}; }
Expect ok_or(std::string prefix) { return {Expect::ok_or_prefix, std::move(prefix), {}}; }

std::function<std::string(const Json&)> empty_list() {
  return [](const Json& v) { return v.is_array() && v.empty() ? "" : "expected []: " + v.dump().substr(0, 300); };
}

// The deepest nesting of "children" below a treemap node.
size_t treemap_depth(const Json& node) {
  size_t deepest = 0;
  if (node.contains("children") && node["children"].is_array()) {
    for (const auto& c : node["children"]) deepest = std::max(deepest, 1 + treemap_depth(c));
  }
  return deepest;
}

bool mentions_replacement_character(const std::string& json_text) {
  return json_text.find("\xef\xbf\xbd") != std::string::npos || json_text.find("\\ufffd") != std::string::npos;
}

struct Case {
  std::string command;
  Json args;
  Expect expect;
};

void check_case(const Case& c, const Answer& a) {
  const std::string where = c.command + " " + c.args.dump(-1, ' ', false, Json::error_handler_t::replace);
  switch (c.expect.kind) {
    case Expect::exact:
      EXPECT_FALSE(a.ok) << where << " => " << a.body;
      EXPECT_EQ(a.body, c.expect.text) << where;
      break;
    case Expect::prefix:
      EXPECT_FALSE(a.ok) << where << " => " << a.body;
      EXPECT_EQ(a.body.rfind(c.expect.text, 0), 0u) << where << " => " << a.body;
      break;
    case Expect::ok:
      ASSERT_TRUE(a.ok) << where << " => " << a.body;
      if (c.expect.check) {
        EXPECT_EQ(c.expect.check(Json::parse(a.body)), "") << where;
      }
      break;
    case Expect::ok_or_prefix:
      if (!a.ok) {
        EXPECT_EQ(a.body.rfind(c.expect.text, 0), 0u) << where << " => " << a.body;
      }
      break;
  }
}

TEST_F(HostileInput, PathsAndNumbersGiveTheDocumentedAnswers) {
  const std::string& H = world_.home;
  const std::string& S = world_.sandbox;
  const std::string nul = H + std::string("\0/notes.txt", 11);
  const std::string too_long = S + "/" + std::string(PATH_MAX + 100, 'a');
  const std::string long_name = S + "/" + std::string(NAME_MAX + 1, 'b');
  const std::string shown_nul = nul;  // error texts echo the path; a NUL stays a NUL in JSON text
  const uint64_t u64_max = std::numeric_limits<uint64_t>::max();

  std::vector<Case> cases = {
      // One level of a directory.
      {"list_directory", {{"path", ""}}, err("Directory '' does not exist")},
      {"list_directory", {{"path", nul}}, err("Directory '" + shown_nul + "' does not exist")},
      {"list_directory", {{"path", too_long}}, err("Directory '" + too_long + "' does not exist")},
      {"list_directory", {{"path", long_name}}, err("Directory '" + long_name + "' does not exist")},
      {"list_directory", {{"path", H + "/links/dangling"}}, err("Directory '" + H + "/links/dangling' does not exist")},
      {"list_directory", {{"path", "\u202e\ufeff"}}, err("Directory '\u202e\ufeff' does not exist")},
      // Noncharacters and the last code point: valid UTF-8, names nothing here.
      {"list_directory", {{"path", S + "/\uffff\ufffe\U0010ffff"}},
       err("Directory '" + S + "/\uffff\ufffe\U0010ffff' does not exist")},
      {"list_directory", {{"path", H + "/notes.txt"}}, err_prefix("Permission denied or read error: ")},
      {"list_directory", {{"path", H + "/pipe"}}, err_prefix("Permission denied or read error: ")},
      {"list_directory", {{"path", ".."}}, ok([](const Json& v) {
         return v["current_path"] == ".." && v["items"].size() >= 3 ? "" : v.dump();
       })},
      {"list_directory", {{"path", "sub"}}, ok([](const Json& v) {
         return v["current_path"] == "sub" && v["parent_path"] == "" ? "" : v.dump();
       })},
      {"list_directory", {{"path", H + "/odd"}}, ok([](const Json& v) {
         return mentions_replacement_character(dump_json(v)) ? "" : "odd names not shown with U+FFFD: " + v.dump();
       })},
      {"list_directory", {{"path", H + "/links/to-etc"}}, ok()},

      // Handing paths to the desktop (fake openers).
      {"open_file", {{"path", ""}}, err_prefix("Failed to open item: ")},
      {"open_file", {{"path", nul}}, err_prefix("Failed to open item: ")},
      {"open_file", {{"path", too_long}}, err_prefix("Failed to open item: ")},
      {"open_file", {{"path", S + "/no-such-file"}}, err_prefix("Failed to open item: ")},
      {"open_file", {{"path", "-dash.txt"}}, ok()},
      {"reveal_path", {{"path", nul}}, err_prefix("Failed to reveal directory: ")},
      {"reveal_path", {{"path", ""}}, ok_or("Failed to reveal directory: ")},
      {"reveal_path", {{"path", too_long}}, ok_or("Failed to reveal directory: ")},

      // The safety gate, with everything that could go wrong kept inside the fixture.
      {"delete_file_safely", {{"path", ""}, {"permanent", true}}, err("Path does not exist: ")},
      {"delete_file_safely", {{"path", H + "/\u0085\u2028"}, {"permanent", true}},
       err("Path does not exist: " + H + "/\u0085\u2028")},
      {"delete_file_safely", {{"path", nul}, {"permanent", true}}, err("Path does not exist: " + nul)},
      {"delete_file_safely", {{"path", H + std::string("\0", 1)}, {"permanent", true}},
       err("Path does not exist: " + H + std::string("\0", 1))},
      {"delete_file_safely", {{"path", too_long}, {"permanent", true}}, err("Path does not exist: " + too_long)},
      {"delete_file_safely", {{"path", H + "/links/dangling"}, {"permanent", true}},
       err("Path does not exist: " + H + "/links/dangling")},
      {"delete_file_safely", {{"path", H}, {"permanent", true}}, err("Cannot delete user home directory itself")},
      {"delete_file_safely", {{"path", H + "//"}, {"permanent", false}}, err("Cannot delete user home directory itself")},
      {"delete_file_safely", {{"path", "../home"}, {"permanent", true}}, err("Path '../home' is not absolute")},
      {"delete_file_safely", {{"path", H + "/Documents/../.."}, {"permanent", true}},
       err("Path '" + S + "' contains the user home directory '" + H + "'")},
      {"delete_file_safely", {{"path", ".."}, {"permanent", false}}, err("Path '..' is not absolute")},
      {"delete_file_safely", {{"path", "/"}, {"permanent", false}},
       err("Cannot perform operations directly on root filesystem (/)")},
      // Links to the system: refused by where they lead; at worst only the link could go.
      {"delete_file_safely", {{"path", H + "/links/to-root"}, {"permanent", true}},
       err("Cannot perform operations directly on root filesystem (/)")},
      {"delete_file_safely", {{"path", H + "/links/to-etc"}, {"permanent", true}},
       err("Path '/etc' is inside protected system location '/etc'")},
      {"delete_file_safely", {{"path", H + "/links/to-etc/"}, {"permanent", false}},
       err("Path '/etc' is inside protected system location '/etc'")},

      // Deep scan.
      {"start_storage_scan", {{"targetPath", ""}}, err("Target path does not exist: ")},
      {"start_storage_scan", {{"targetPath", nul}}, err("Target path does not exist: " + nul)},
      {"start_storage_scan", {{"targetPath", too_long}}, err("Target path does not exist: " + too_long)},
      {"start_storage_scan", {{"targetPath", H + "/pipe"}}, ok_or("Target path")},
      {"start_storage_scan", {{"targetPath", H + "/notes.txt"}}, ok_or("Target path")},
      {"start_storage_scan", {{"targetPath", ".."}, {"maxDepth", 0}}, ok()},
      {"start_storage_scan", {{"targetPath", H}, {"maxDepth", 4294967295u}, {"scanHidden", true}}, ok()},
      {"start_storage_scan",
       {{"targetPath", H}, {"excludedPaths", {"", "/", "..", nul, too_long, H, "\u00e9"}}},
       ok()},
      {"start_storage_scan", {{"targetPath", H + "/odd"}}, ok([](const Json& v) {
         return mentions_replacement_character(dump_json(v)) ? "" : "odd names not shown with U+FFFD";
       })},
      {"start_storage_scan", {{"targetPath", H + "/links/to-etc"}, {"maxDepth", 1}}, ok()},

      // Treemap.
      {"get_treemap_data", {{"targetPath", ""}}, err("Target path '' does not exist")},
      {"get_treemap_data", {{"targetPath", nul}}, err("Target path '" + shown_nul + "' does not exist")},
      {"get_treemap_data", {{"targetPath", too_long}}, err("Target path '" + too_long + "' does not exist")},
      // Link cycles (Documents/loop/self, Documents/loop/up) are not descended again, whatever the
      // depth.
      {"get_treemap_data", {{"targetPath", H + "/Documents"}, {"maxDepth", 4294967295u}}, ok([](const Json& v) {
         return treemap_depth(v) == 1 && v["value"] == 13000 ? "" : "cycle descended: " + v.dump().substr(0, 500);
       })},
      {"get_treemap_data", {{"targetPath", H}, {"maxDepth", 1}}, ok()},
      {"get_treemap_data", {{"targetPath", H + "/links/to-etc"}, {"maxDepth", 1}}, ok()},
      {"get_treemap_data", {{"targetPath", H}, {"maxDepth", 0}}, ok([](const Json& v) {
         return treemap_depth(v) == 0 ? "" : "children at depth 0";
       })},
      {"get_treemap_data", {{"targetPath", H + "/pipe"}}, ok()},
      {"get_treemap_data", {{"targetPath", H + "/odd"}, {"maxDepth", 3}}, ok()},

      // Large files and folders: nothing found is the empty list.
      {"get_large_files", {{"targetPath", ""}, {"minSizeBytes", 0}}, ok(empty_list())},
      {"get_large_files", {{"targetPath", nul}, {"minSizeBytes", 0}}, ok(empty_list())},
      {"get_large_files", {{"targetPath", too_long}, {"minSizeBytes", 0}}, ok(empty_list())},
      {"get_large_files", {{"targetPath", H}, {"limit", 0}}, ok(empty_list())},
      {"get_large_files", {{"targetPath", H}, {"minSizeBytes", u64_max}}, ok(empty_list())},
      {"get_large_files", {{"targetPath", H}, {"minSizeBytes", 0}, {"limit", u64_max}}, ok([](const Json& v) {
         return v.size() >= 5 && mentions_replacement_character(dump_json(v)) ? "" : v.dump();
       })},
      {"get_large_files", {{"targetPath", H + "/pipe"}, {"minSizeBytes", 0}}, ok(empty_list())},
      {"get_large_folders", {{"targetPath", ""}}, ok(empty_list())},
      {"get_large_folders", {{"targetPath", nul}}, ok(empty_list())},
      {"get_large_folders", {{"targetPath", too_long}}, ok(empty_list())},
      {"get_large_folders", {{"targetPath", H}, {"limit", 0}}, ok(empty_list())},
      {"get_large_folders", {{"targetPath", H}, {"limit", u64_max}}, ok([](const Json& v) {
         return v.size() >= 3 ? "" : v.dump();
       })},

      // Duplicates.
      {"find_duplicates", {{"targetPath", ""}}, err("Directory does not exist: ")},
      {"find_duplicates", {{"targetPath", nul}}, err("Directory does not exist: " + nul)},
      {"find_duplicates", {{"targetPath", too_long}}, err("Directory does not exist: " + too_long)},
      {"find_duplicates", {{"targetPath", H}, {"minSizeBytes", u64_max}}, ok(empty_list())},
      {"find_duplicates", {{"targetPath", H}, {"minSizeBytes", 0}}, ok([](const Json& v) {
         return v.size() >= 2 ? "" : "expected the two copies and the odd names: " + v.dump();
       })},

      // Leftovers: the filter is only ever compared.
      {"get_application_leftovers", {{"appName", ""}}, ok()},
      {"get_application_leftovers", {{"appName", nul}}, ok()},
      {"get_application_leftovers", {{"appName", too_long}}, ok()},
      {"get_application_leftovers", {{"appName", "../.."}}, ok()},

      // Cleanup of hostile path lists: one message per refused path, nothing fails as a whole.
      {"execute_cleanup",
       {{"items", {"", "relative.txt", nul, too_long, H, S, "/", H + "/links/to-root", H + "/links/to-etc",
                   H + "/links/dangling"}},
        {"moveToTrash", false}},
       ok([&](const Json& v) {
         std::vector<std::string> want = {
             "Skipped '': Path is not absolute",
             "Skipped 'relative.txt': Path is not absolute",
             "Skipped '" + nul + "': Path contains a NUL byte",
             "Skipped '" + H + "': Cannot delete user home directory itself",
             "Skipped '" + S + "': Path '" + S + "' contains the user home directory '" + H + "'",
             "Skipped '/': Cannot perform operations directly on root filesystem (/)",
             "Skipped '" + H + "/links/to-root': Cannot perform operations directly on root filesystem (/)",
             "Skipped '" + H + "/links/to-etc': Path '/etc' is inside protected system location '/etc'",
         };
         if (v["success"] != false || v["items_removed_count"] != 0) return "expected nothing removed: " + v.dump();
         if (v["errors"] != Json(want)) return "errors: " + v["errors"].dump();
         return std::string();
       })},
      {"execute_cleanup", {{"items", Json::array()}}, ok([](const Json& v) {
         return v["success"] == true && v["items_removed_count"] == 0 ? "" : v.dump();
       })},

      // The trash: ids are plain names of entries in it, nothing else.
      {"restore_trash_item", {{"trashId", ""}}, err("Trashed item '' does not exist")},
      {"restore_trash_item", {{"trashId", "."}}, err("Trashed item '.' does not exist")},
      {"restore_trash_item", {{"trashId", ".."}}, err("Trashed item '..' does not exist")},
      {"restore_trash_item", {{"trashId", "../info/old.txt.trashinfo"}},
       err("Trashed item '../info/old.txt.trashinfo' does not exist")},
      {"restore_trash_item", {{"trashId", world_.outside + "/keep.txt"}},
       err("Trashed item '" + world_.outside + "/keep.txt' does not exist")},
      {"restore_trash_item", {{"trashId", std::string("old.txt\0x", 9)}},
       err("Trashed item '" + std::string("old.txt\0x", 9) + "' does not exist")},
      {"restore_trash_item", {{"trashId", std::string(NAME_MAX + 1, 'c')}},
       err("Trashed item '" + std::string(NAME_MAX + 1, 'c') + "' does not exist")},

      // Autostart: only direct entries of the user's folder are rewritten.
      {"toggle_startup_application", {{"filePath", ""}, {"enable", false}}, err("File '' does not exist")},
      {"toggle_startup_application", {{"filePath", world_.autostart + std::string("/agent.desktop\0x", 16)}, {"enable", false}},
       err("File '" + world_.autostart + std::string("/agent.desktop\0x", 16) + "' does not exist")},
      {"toggle_startup_application", {{"filePath", too_long}, {"enable", true}},
       err("File '" + too_long + "' does not exist")},
      {"toggle_startup_application", {{"filePath", world_.outside + "/entry.desktop"}, {"enable", false}},
       err("File '" + world_.outside + "/entry.desktop' is not a user autostart entry")},
      {"toggle_startup_application", {{"filePath", world_.autostart}, {"enable", false}},
       err("File '" + world_.autostart + "' is not a user autostart entry")},
      {"toggle_startup_application", {{"filePath", H + "/.local/share/applications/tool.desktop"}, {"enable", false}},
       err("File '" + H + "/.local/share/applications/tool.desktop' is not a user autostart entry")},
      {"toggle_startup_application", {{"filePath", world_.autostart + "/pipe.desktop"}, {"enable", false}},
       err_prefix("Cannot read autostart file: ")},
      {"toggle_startup_application", {{"filePath", world_.autostart + "/latin1.desktop"}, {"enable", false}},
       err("Cannot read autostart file: File is not valid UTF-8")},
      // A link entry leading outside: the link may be replaced by the rewritten file, but the
      // file it leads to is not ours and stays as it is (checked when the test ends).
      {"toggle_startup_application", {{"filePath", world_.autostart + "/linked.desktop"}, {"enable", false}},
       ok_or("")},

      // Signals only ever reach processes that can exist (none of these can).
      {"kill_process", {{"pid", 2147483647u}}, err("Process with PID 2147483647 not found")},
      {"kill_process", {{"pid", 2147483648u}, {"force", true}}, err("Process with PID 2147483648 not found")},
      {"kill_process", {{"pid", 4294967295u}, {"force", true}}, err("Process with PID 4294967295 not found")},
  };

  for (const Case& c : cases) {
    Answer a = call(c.command, c.args.dump());
    check_case(c, a);
  }

  // The opener ran once, for the existing file, which it was given so it cannot pass for an
  // option; reveal does not wait for its opener, so its calls are not counted here.
  EXPECT_NE(world_.opener_calls().find("xdg-open ./-dash.txt\n"), std::string::npos) << world_.opener_calls();
  for (const auto& [name, payload] : app_.events()) {
    EXPECT_EQ(name, "scan-progress");
    EXPECT_TRUE(platform::text::is_valid_utf8(payload));
    EXPECT_FALSE(Json::parse(payload, nullptr, false).is_discarded()) << payload;
  }
  // The refused deletes left their targets in place.
  for (const char* rel : {"/links/to-root", "/links/to-etc", "/links/dangling", "/Documents/report.pdf"}) {
    struct stat st {};
    EXPECT_EQ(lstat((H + rel).c_str(), &st), 0) << rel;
  }
}

}  // namespace
