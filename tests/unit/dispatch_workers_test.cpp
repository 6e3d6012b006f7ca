// Commands that touch the disk or run programs answer from workers: the main thread stays free for
// the others, answers keep their texts, and commands of one lane keep their order.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_registry.hpp"
#include "core/dispatch.hpp"

using namespace velmora;

namespace {

// Arguments of the commands in this file that decode a path. A body taking this struct runs only
// once decoding succeeds, so the failure test can tell a bad argument from a throwing body.
struct PathArgs {
  std::string path;
};
VELMORA_ARGS(PathArgs, path);

// Runs the default main context until `done` or a generous guard against a hang.
bool run_until(const std::function<bool()>& done) {
  // The monotonic clock counts microseconds and ignores wall clock changes, so the guard is 30
  // real seconds.
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    // The iteration below blocks until some source is ready. A condition such as `deleting` is
    // only an atomic set by a worker and wakes nothing, so this timer forces a recheck about every
    // 50 ms.
    guint timer = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has already removed itself. Looking it up first avoids destroying a
    // missing source, and destroying a live one keeps timers from piling up.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(source);
  }
  return true;
}

TEST(WorkerCommands, OthersAnswerWhileOneIsBusyAndALaneKeepsItsOrder) {
  // The flags are atomic because command bodies on workers and the test on the main thread both
  // use them.
  std::atomic<bool> release{false};
  std::atomic<bool> deleting{false};
  std::atomic<bool> listed_during_delete{false};
  Dispatcher d{CommandContext{},
               {Command::worker(
                    "delete_file_safely",
                    [&](const CommandContext&) {
                      // Raising the flag and then spinning until `release` keeps the trash lane
                      // occupied for as long as the test wants.
                      deleting = true;
                      while (!release) g_usleep(1000);
                      // Lowered before the body returns, so a lane successor that starts properly
                      // after it sees false.
                      deleting = false;
                      return Answer::value("deleted");
                    },
                    core::lanes::trash),
                Command::worker(
                    "get_trash_items",
                    [&](const CommandContext&) {
                      // Leaves a lasting trace if both bodies of the trash lane ever overlap,
                      // which the answers alone would not show.
                      if (deleting) listed_during_delete = true;
                      return Answer::value("trash");
                    },
                    core::lanes::trash),
                Command::worker("list_directory",
                                [](const PathArgs& args, const CommandContext&) { return Answer::value(args.path); }),
                Command::main_thread("get_memory_usage",
                                     [](const CommandContext&) { return Answer::value("memory"); })}};

  std::vector<std::string> order;
  // The vector has no lock, so the test depends on answers being delivered on this thread, inside
  // `dispatch` or inside `run_until`.
  auto record = [&order](const Answer& a) { order.push_back(a.body); };
  ASSERT_TRUE(d.dispatch("delete_file_safely", "{}", record));
  // Waits until the deletion body is really running. Without this the later commands might be sent
  // before the lane is busy and prove nothing.
  ASSERT_TRUE(run_until([&] { return deleting.load(); }));
  ASSERT_TRUE(d.dispatch("get_trash_items", "{}", record));
  ASSERT_TRUE(d.dispatch_parsed("list_directory", Json{{"path", "/x"}}, record));
  ASSERT_TRUE(d.dispatch("get_memory_usage", "{}", record));
  // The context has not been iterated since the command was sent, so this answer must have arrived
  // inside `dispatch` itself. The inner quotes are there because the body is JSON text.
  EXPECT_EQ(order, std::vector<std::string>{"\"memory\""}) << "a main-thread command answers at once";

  // The trash lane is still blocked, so the count can reach only 2: memory, then the listing.
  ASSERT_TRUE(run_until([&] { return order.size() == 2; }));
  EXPECT_EQ(order.back(), "\"/x\"") << "a command of no lane is not held behind the busy one";

  release = true;
  ASSERT_TRUE(run_until([&] { return order.size() == 4; }));
  EXPECT_EQ(order[2], "\"deleted\"");
  EXPECT_EQ(order[3], "\"trash\"") << "the lane answers in the order it was asked";
  EXPECT_FALSE(listed_during_delete) << "a lane runs one command at a time";
  // Done while the flags and `order` still exist, because bodies and callbacks hold references to
  // them.
  core::runtime::join_background();
}

TEST(WorkerCommands, FailuresKeepTheMainThreadTextsAndABackgroundThrowGetsItsPrefix) {
  // One throwing body serves all four commands, so differences in the answers can come only from
  // how each is run.
  auto body = [](const PathArgs&, const CommandContext&) -> Answer { throw std::runtime_error("boom"); };
  Dispatcher d{CommandContext{},
               {Command::main_thread("open_file", body), Command::worker("reveal_path", body),
                Command::worker("empty_trash", body, core::lanes::trash),
                Command::background("get_large_files", "Large files scan failed: ", body)}};
  const std::vector<std::string> names = {"open_file", "reveal_path", "empty_trash", "get_large_files"};
  // The inputs are an object without the path, text that is not JSON, and valid arguments. Only
  // the last one reaches the body.
  for (const char* raw : {"{}", "not json", R"({"path":"/p"})"}) {
    std::map<std::string, std::string> texts;
    for (const std::string& name : names) {
      ASSERT_TRUE(d.dispatch(name, raw, [&texts, name](const Answer& a) {
        // "ok" stands out as a text of its own, so a command that wrongly succeeds cannot match an
        // expected error.
        std::string text = a.ok ? "ok" : a.body;
        // The command's own name is part of a decoding error.
        for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), "CMD");
        texts[name] = text;
      }));
    }
    // Answers are keyed by command name, so 4 entries mean each of the four commands has answered.
    ASSERT_TRUE(run_until([&] { return texts.size() == names.size(); }));
    EXPECT_EQ(texts["reveal_path"], texts["open_file"]) << raw;
    EXPECT_EQ(texts["empty_trash"], texts["open_file"]) << raw;
    // Argument errors are the command's answer, not a failure of the job.
    if (std::string(raw) == R"({"path":"/p"})") {
      // The main-thread text is the reference for the workers. The exception's own message follows
      // a fixed lead-in.
      EXPECT_EQ(texts["open_file"], "task panicked: boom");
      EXPECT_EQ(texts["get_large_files"], "Large files scan failed: task panicked: boom");
    } else {
      // With bad arguments the background command gives the same text as the others, without its
      // scan prefix.
      EXPECT_EQ(texts["get_large_files"], texts["open_file"]) << raw;
    }
  }
  core::runtime::join_background();
}

// Which commands leave the main thread and which share a lane is what keeps the window
// responsive and the trash and autostart folders consistent.
TEST(WorkerCommands, DiskAndProgramCommandsLeaveTheMainThreadMonitorsStay) {
  // Default states are enough here, since the rows are only inspected and no command is run.
  const CommandRows table = app::all_commands(app::SharedStates{});
  // An unknown name records a failure and yields the first row, so the reference stays valid and
  // the remaining names are still checked.
  auto row = [&table](std::string_view name) -> const Command& {
    for (const Command& c : table)
      if (c.name == name) return c;
    ADD_FAILURE() << "no command " << name;
    return table.front();
  };
  // Each pair is a command and its lane. An empty lane means the command waits for no other.
  const std::vector<std::pair<std::string_view, std::string_view>> workers = {
      {"list_directory", ""},          {"open_file", ""},
      {"reveal_path", ""},             {"delete_file_safely", "trash"},
      {"get_trash_items", "trash"},    {"restore_trash_item", "trash"},
      {"empty_trash", "trash"},        {"get_startup_applications", "autostart"},
      {"toggle_startup_application", "autostart"}, {"get_system_info", ""},
      {"get_hardware_info", ""},       {"get_storage_health", ""}};
  for (const auto& [name, lane] : workers) {
    EXPECT_EQ(row(name).mode, RunMode::worker) << name;
    EXPECT_EQ(row(name).lane, lane) << name;
    EXPECT_EQ(row(name).failure_prefix, "") << name;
  }
  for (std::string_view name : {"get_cpu_usage", "get_memory_usage", "get_network_stats", "get_processes",
                                "kill_process", "get_disk_io_stats_cmd", "cancel_storage_scan",
                                "pause_storage_scan", "resume_storage_scan"})
    EXPECT_EQ(row(name).mode, RunMode::main_thread) << name;
  // Every background job answers a failure with its own prefix.
  for (const Command& c : table) {
    if (c.mode == RunMode::background) {
      EXPECT_FALSE(c.failure_prefix.empty()) << c.name;
    }
    // A lane orders workers only, so a lane name on a row of another mode would promise an order
    // nobody keeps.
    if (c.mode != RunMode::worker) {
      EXPECT_EQ(c.lane, "") << c.name;
    }
  }
}

}  // namespace
