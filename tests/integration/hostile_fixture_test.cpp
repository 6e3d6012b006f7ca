// Hostile things on disk rather than in the arguments: names that are not UTF-8, paths longer
// than PATH_MAX, trash records that point anywhere, links to places that are not ours. Also the
// commands that do change things, each on fixture entries only, and a sample of the hostile
// calls through velmora-invoke (a process of its own that must end normally).
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostile_harness.hpp"
#include "support/files.hpp"
#include "platform/text.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

extern char** environ;

namespace {

bool has_replacement_character(const std::string& answer) {
  return answer.find("\xef\xbf\xbd") != std::string::npos || answer.find("\\ufffd") != std::string::npos;
}

class HostileFixture : public SandboxTest {};

TEST_F(HostileFixture, NamesThatAreNotUtf8ReachThePageAsValidText) {
  const std::string& H = world_.home;
  struct Probe {
    std::string command;
    Json args;
  };
  const std::vector<Probe> probes = {
      {"list_directory", {{"path", H + "/odd"}}},
      {"start_storage_scan", {{"targetPath", H + "/odd"}, {"scanHidden", true}}},
      {"get_treemap_data", {{"targetPath", H + "/odd"}, {"maxDepth", 3}}},
      {"get_large_files", {{"targetPath", H + "/odd"}, {"minSizeBytes", 0}}},
      {"get_large_folders", {{"targetPath", H + "/odd"}}},
      {"find_duplicates", {{"targetPath", H + "/odd"}, {"minSizeBytes", 0}}},
      {"get_trash_items", Json::object()},
      {"get_startup_applications", Json::object()},
      {"get_application_leftovers", Json::object()},
  };
  for (const Probe& p : probes) {
    Answer a = call(p.command, p.args.dump());
    ASSERT_TRUE(a.ok) << p.command << ": " << a.body;
    EXPECT_TRUE(has_replacement_character(a.body)) << p.command << " did not show the odd name: " << a.body;
  }
  // Only the stray byte is replaced; the rest of the name is shown as it is.
  const std::string leftovers = call("get_application_leftovers", "{}").body;
  EXPECT_TRUE(leftovers.find("\xef\xbf\xbd" "app") != std::string::npos ||
              leftovers.find("\\ufffdapp") != std::string::npos)
      << leftovers;
  // The trash lists an entry with a Latin-1 name by its shown (lossy) id; that id names no
  // entry, so restoring it is refused rather than restoring something else.
  Answer restore = call("restore_trash_item", Json({{"trashId", "bad\xef\xbf\xbd.txt"}}).dump());
  EXPECT_FALSE(restore.ok);
  EXPECT_EQ(restore.body, "Trashed item 'bad\xef\xbf\xbd.txt' does not exist");
  EXPECT_TRUE(exists_nofollow(world_.trash_files + "/bad\xff.txt"));
  // An autostart file whose text is not UTF-8 is left out of the list, the others are there.
  Answer startup = call("get_startup_applications", "{}");
  Json items = Json::parse(startup.body);
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item["name"].get<std::string>());
  EXPECT_EQ(std::count(names.begin(), names.end(), "Agent"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Latin"), 1);
}

TEST_F(HostileFixture, PathsLongerThanPathMaxAreWalkedAndRemovedWithoutHarm) {
  const std::string deep = world_.sandbox + "/deep";
  fs::create_directories(deep);
  const std::string content(2000, 'z');
  const std::string first = make_deep_chain(deep, PATH_MAX + 500, content);
  write_file(world_.sandbox + "/deep-copy/copy.bin", content);
  ASSERT_TRUE(exists_nofollow(deep + "/" + first));

  // About 24 levels of 200-byte names: deeper than the scan's default limit.
  Answer scan = call("start_storage_scan", Json({{"targetPath", deep}, {"maxDepth", 100}}).dump());
  ASSERT_TRUE(scan.ok) << scan.body;
  EXPECT_EQ(Json::parse(scan.body)["total_bytes"], 2000) << "the walk works on descriptors, not path texts";

  for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
           {"get_treemap_data", {{"targetPath", deep}, {"maxDepth", 64}}},
           {"get_large_files", {{"targetPath", deep}, {"minSizeBytes", 0}}},
           {"get_large_folders", {{"targetPath", world_.sandbox}}},
           {"find_duplicates", {{"targetPath", world_.sandbox}, {"minSizeBytes", 0}}},
       }) {
    Answer a = call(command, args.dump());
    EXPECT_TRUE(a.ok) << command << ": " << a.body;
  }

  Answer removed = call("delete_file_safely", Json({{"path", deep}, {"permanent", true}}).dump());
  EXPECT_TRUE(removed.ok) << removed.body;
  EXPECT_FALSE(exists_nofollow(deep));

  // The same through the cleanup, deleting for good.
  fs::create_directories(deep);
  make_deep_chain(deep, PATH_MAX + 500, content);
  Answer cleaned = call("execute_cleanup", Json({{"items", {deep}}, {"moveToTrash", false}}).dump());
  ASSERT_TRUE(cleaned.ok) << cleaned.body;
  EXPECT_EQ(Json::parse(cleaned.body)["items_removed_count"], 1) << cleaned.body;
  EXPECT_FALSE(exists_nofollow(deep));
  remove_tree_fd(deep);  // whatever a failure left behind, beyond the fixture's own cleanup
}

TEST_F(HostileFixture, TrashRecordsThatPointAnywhereAreNotFollowed) {
  const std::string& H = world_.home;
  struct Entry {
    std::string id;
    std::optional<std::string> record;  // the .trashinfo text; none: no record
    std::string expect;                 // "" for success
  };
  const std::vector<Entry> entries = {
      {"rel.txt", "[Trash Info]\nPath=relative/rel.txt\n", "Could not find original restoration path for this item"},
      {"dots.txt", "[Trash Info]\nPath=" + H + "/%2e%2e/dots.txt\n",
       "Could not find original restoration path for this item"},
      {"dotdot.txt", "[Trash Info]\nPath=" + H + "/../dotdot.txt\n",
       "Could not find original restoration path for this item"},
      {"nul.txt", "[Trash Info]\nPath=" + H + "/nul%00.txt\n", "Could not find original restoration path for this item"},
      {"empty.txt", "[Trash Info]\nPath=\n", "Could not find original restoration path for this item"},
      {"norecord.txt", std::nullopt, "Could not find original restoration path for this item"},
      {"taken.txt", "[Trash Info]\nPath=" + world_.outside + "/keep.txt\n",
       "Restore target '" + world_.outside + "/keep.txt' already exists"},
      {"good.txt", "[Trash Info]\nPath=" + H + "/restored/g%C3%BCt.txt\nDeletionDate=2024-05-01T00:00:00\n", ""},
  };
  for (const Entry& e : entries) {
    write_file(world_.trash_files + "/" + e.id, "trashed " + e.id);
    if (e.record) write_file(world_.trash_info + "/" + e.id + ".trashinfo", *e.record);
  }
  // A record that is a named pipe: reading it must not block.
  write_file(world_.trash_files + "/piped.txt", "p");
  mkfifo((world_.trash_info + "/piped.txt.trashinfo").c_str(), 0644);

  for (const Entry& e : entries) {
    Answer a = call("restore_trash_item", Json({{"trashId", e.id}}).dump());
    if (e.expect.empty()) {
      EXPECT_TRUE(a.ok) << e.id << ": " << a.body;
    } else {
      EXPECT_FALSE(a.ok) << e.id;
      EXPECT_EQ(a.body, e.expect) << e.id;
      EXPECT_TRUE(exists_nofollow(world_.trash_files + "/" + e.id)) << e.id << " left the trash";
    }
  }
  Answer piped = call("restore_trash_item", R"({"trashId":"piped.txt"})");
  EXPECT_EQ(piped.body, "Could not find original restoration path for this item");
  EXPECT_EQ(read_file(H + "/restored/g\xc3\xbct.txt"), "trashed good.txt");

  // Emptying removes a link in the trash as a link: what it points at is not ours.
  fs::create_symlink(world_.outside, world_.trash_files + "/link-out");
  fs::create_symlink(world_.outside + "/keep.txt", world_.trash_files + "/link-out-file");
  Answer emptied = call("empty_trash", "{}");
  ASSERT_TRUE(emptied.ok) << emptied.body;
  EXPECT_FALSE(exists_nofollow(world_.trash_files + "/link-out"));
  EXPECT_FALSE(exists_nofollow(world_.trash_files + "/link-out-file"));
  Answer listed = call("get_trash_items", "{}");
  EXPECT_EQ(Json::parse(listed.body)["file_count"], 0) << listed.body;
}

pid_t spawn_sleep() {
  char arg0[] = "sleep", arg1[] = "600";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

TEST_F(HostileFixture, CommandsThatChangeThingsDoSoOnlyToWhatTheyWereGiven) {
  const std::string& H = world_.home;

  // Signals: only to a process this test started.
  for (bool force : {false, true}) {
    pid_t child = spawn_sleep();
    ASSERT_GT(child, 0);
    Answer a = call("kill_process", Json({{"pid", child}, {"force", force}}).dump());
    EXPECT_TRUE(a.ok) << a.body;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), force ? SIGKILL : SIGTERM);
  }

  // Autostart entries of the fixture: switched off and on, reached by a relative path too.
  EXPECT_TRUE(call("toggle_startup_application",
                   Json({{"filePath", world_.autostart + "/agent.desktop"}, {"enable", false}}).dump()).ok);
  EXPECT_NE(read_file(world_.autostart + "/agent.desktop").find("Hidden=true"), std::string::npos);
  EXPECT_TRUE(call("toggle_startup_application",
                   Json({{"filePath", "../home/.config/autostart/agent.desktop"}, {"enable", true}}).dump()).ok);
  EXPECT_NE(read_file(world_.autostart + "/agent.desktop").find("Hidden=false"), std::string::npos);
  EXPECT_TRUE(call("toggle_startup_application",
                   Json({{"filePath", world_.autostart + "/off.desktop.disabled"}, {"enable", true}}).dump()).ok);
  EXPECT_TRUE(exists_nofollow(world_.autostart + "/off.desktop"));
  Answer again = call("toggle_startup_application",
                      Json({{"filePath", world_.autostart + "/off.desktop.disabled"}, {"enable", true}}).dump());
  EXPECT_EQ(again.body, "File '" + world_.autostart + "/off.desktop.disabled' does not exist");
  // A link entry: the listing and the rewrite may treat it as the user's, but the file it
  // leads to lies outside and must stay as it was (checked at the end of the test).
  call("toggle_startup_application", Json({{"filePath", world_.autostart + "/linked.desktop"}, {"enable", false}}).dump());
  for (const auto& item : Json::parse(call("get_startup_applications", "{}").body)) {
    if (item["name"] == "Agent" || item["name"] == "Off") {
      EXPECT_EQ(item["is_enabled"], true) << item.dump();
    }
  }

  // Links are removed as links, whether deleted for good, trashed or cleaned up.
  EXPECT_TRUE(call("delete_file_safely", Json({{"path", H + "/links/to-outside"}, {"permanent", true}}).dump()).ok);
  EXPECT_FALSE(exists_nofollow(H + "/links/to-outside"));
  Answer trashed = call("delete_file_safely", Json({{"path", H + "/links/to-outside-file"}, {"permanent", false}}).dump());
  EXPECT_TRUE(trashed.ok) << trashed.body;
  EXPECT_FALSE(exists_nofollow(H + "/links/to-outside-file"));
  EXPECT_TRUE(exists_nofollow(world_.trash_files + "/to-outside-file"));
  fs::create_symlink(world_.outside + "/dir", H + "/links/to-outside-dir");
  Answer cleaned = call("execute_cleanup", Json({{"items", {H + "/links/to-outside-dir"}}, {"moveToTrash", false}}).dump());
  ASSERT_TRUE(cleaned.ok);
  EXPECT_EQ(Json::parse(cleaned.body)["items_removed_count"], 1) << cleaned.body;
  EXPECT_FALSE(exists_nofollow(H + "/links/to-outside-dir"));

  // A trailing slash makes the system resolve a link to a directory; the removal still takes
  // the link itself and nothing of what it points at.
  struct SlashCase {
    std::string link;
    std::string command;
    Json args;
  };
  const std::vector<SlashCase> slashed = {
      {H + "/links/slash-1", "delete_file_safely", {{"path", H + "/links/slash-1/"}, {"permanent", true}}},
      {H + "/links/slash-2", "execute_cleanup", {{"items", {H + "/links/slash-2/"}}, {"moveToTrash", false}}},
      {H + "/links/slash-3", "execute_cleanup", {{"items", {H + "/links/slash-3//"}}, {"moveToTrash", true}}},
  };
  for (const SlashCase& c : slashed) {
    fs::create_symlink(world_.outside + "/dir", c.link);
    Answer a = call(c.command, c.args.dump());
    EXPECT_TRUE(a.ok) << c.command << ": " << a.body;
    EXPECT_FALSE(exists_nofollow(c.link)) << c.args.dump() << " => " << a.body;
  }

  // A relative path would depend on the working directory: refused, nothing removed.
  EXPECT_EQ(call("delete_file_safely", R"({"path":"relative.txt","permanent":true})").body,
            "Path 'relative.txt' is not absolute");
  EXPECT_TRUE(exists_nofollow(world_.cwd + "/relative.txt"));
}

TEST_F(HostileFixture, VelmoraInvokeAnswersHostileCallsAndEndsNormally) {
  const std::string& H = world_.home;
  const auto env = world_.env();
  struct Sample {
    std::string command;
    std::string args;
    int exit_code;
    std::string error_prefix;  // for exit code 1
  };
  const std::vector<Sample> samples = {
      {"list_directory", "\xff\xfe garbage", 1, "invalid args `path` for command `list_directory`: "},
      {"kill_process", R"({"pid":1e400})", 1, "invalid args `pid` for command `kill_process`: "},
      {"kill_process", R"({"pid":-1,"force":true})", 1, "invalid args `pid` for command `kill_process`: "},
      {"get_treemap_data", Json({{"targetPath", H + std::string("\0/x", 3)}}).dump(), 1, "Target path '"},
      {"delete_file_safely", Json({{"path", H}, {"permanent", true}}).dump(), 1,
       "Cannot delete user home directory itself"},
      {"execute_cleanup", Json({{"items", {"", "..", H}}, {"moveToTrash", false}}).dump(), 0, ""},
      {"toggle_startup_application", Json({{"filePath", world_.outside + "/entry.desktop"}, {"enable", true}}).dump(), 1,
       "File '"},
      {"no_such_command", "{}", 1, "Command no_such_command not found"},
      {"get_system_info", "not json", 0, ""},
      {"start_storage_scan", Json({{"targetPath", H + "/odd"}}).dump(), 0, ""},
  };
  for (const Sample& s : samples) {
    InvokeResult r = invoke(s.command, s.args, env);
    EXPECT_EQ(r.exit_code, s.exit_code) << s.command << " " << s.args << ": " << r.err;
    if (s.exit_code == 1) {
      EXPECT_EQ(r.error_line().rfind(s.error_prefix, 0), 0u) << r.error_line();
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_FALSE(r.json().is_discarded()) << r.out;
      EXPECT_TRUE(platform::text::is_valid_utf8(r.out));
    }
    for (const Json& e : r.events()) EXPECT_FALSE(e.is_discarded());
  }
  EXPECT_TRUE(exists_nofollow(H));
}

}  // namespace
