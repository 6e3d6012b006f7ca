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

#include "core/dispatch.hpp"

using namespace velmora;

namespace {

// Runs the default main context until `done` or a generous guard against a hang.
bool run_until(const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    guint timer = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(source);
  }
  return true;
}

TEST(WorkerCommands, OthersAnswerWhileOneIsBusyAndALaneKeepsItsOrder) {
  Dispatcher d{CommandContext{}};
  std::atomic<bool> release{false};
  std::atomic<bool> deleting{false};
  std::atomic<bool> listed_during_delete{false};
  d.table().set_worker(
      CommandId::delete_file_safely,
      [&](const Args&, const CommandContext&) {
        deleting = true;
        while (!release) g_usleep(1000);
        deleting = false;
        return Answer::value("deleted");
      },
      Lane::trash);
  d.table().set_worker(
      CommandId::get_trash_items,
      [&](const Args&, const CommandContext&) {
        if (deleting) listed_during_delete = true;
        return Answer::value("trash");
      },
      Lane::trash);
  d.table().set_worker(CommandId::list_directory,
                       [](const Args& args, const CommandContext&) {
                         auto path = args.required<std::string>("path");
                         return path ? Answer::value(*path) : Answer::error(path.error());
                       });
  d.table().set_sync(CommandId::get_memory_usage,
                     [](const Args&, const CommandContext&) { return Answer::value("memory"); });

  std::vector<std::string> order;
  auto record = [&order](const Answer& a) { order.push_back(a.body); };
  ASSERT_TRUE(d.dispatch("delete_file_safely", "{}", record));
  ASSERT_TRUE(run_until([&] { return deleting.load(); }));
  ASSERT_TRUE(d.dispatch("get_trash_items", "{}", record));
  ASSERT_TRUE(d.dispatch_parsed("list_directory", Json{{"path", "/x"}}, record));
  ASSERT_TRUE(d.dispatch("get_memory_usage", "{}", record));
  EXPECT_EQ(order, std::vector<std::string>{"\"memory\""}) << "a main-thread command answers at once";

  ASSERT_TRUE(run_until([&] { return order.size() == 2; }));
  EXPECT_EQ(order.back(), "\"/x\"") << "a command of no lane is not held behind the busy one";

  release = true;
  ASSERT_TRUE(run_until([&] { return order.size() == 4; }));
  EXPECT_EQ(order[2], "\"deleted\"");
  EXPECT_EQ(order[3], "\"trash\"") << "the lane answers in the order it was asked";
  EXPECT_FALSE(listed_during_delete) << "a lane runs one command at a time";
  runtime::join_background();
}

TEST(WorkerCommands, FailuresKeepTheMainThreadTexts) {
  Dispatcher d{CommandContext{}};
  auto body = [](const Args& args, const CommandContext&) -> Answer {
    auto path = args.required<std::string>("path");
    if (!path) return Answer::error(path.error());
    throw std::runtime_error("boom");
  };
  d.table().set_sync(CommandId::open_file, body);
  d.table().set_worker(CommandId::reveal_path, body);
  d.table().set_worker(CommandId::empty_trash, body, Lane::trash);
  const std::vector<std::string> names = {"open_file", "reveal_path", "empty_trash"};
  for (const char* raw : {"{}", "not json", R"({"path":"/p"})"}) {
    std::map<std::string, std::string> texts;
    for (const std::string& name : names) {
      ASSERT_TRUE(d.dispatch(name, raw, [&texts, name](const Answer& a) {
        std::string text = a.ok ? "ok" : a.body;
        // The command's own name is part of a decoding error.
        for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), "CMD");
        texts[name] = text;
      }));
    }
    ASSERT_TRUE(run_until([&] { return texts.size() == names.size(); }));
    EXPECT_EQ(texts["reveal_path"], texts["open_file"]) << raw;
    EXPECT_EQ(texts["empty_trash"], texts["open_file"]) << raw;
  }
  runtime::join_background();
}

TEST(WorkerCommands, DiskAndProgramCommandsLeaveTheMainThreadMonitorsStay) {
  auto d = Dispatcher::create_default(CommandContext{});
  const std::vector<CommandId> off_main = {
      CommandId::list_directory,      CommandId::open_file,          CommandId::reveal_path,
      CommandId::delete_file_safely,  CommandId::get_trash_items,    CommandId::restore_trash_item,
      CommandId::empty_trash,         CommandId::get_startup_applications, CommandId::toggle_startup_application,
      CommandId::get_system_info,     CommandId::get_hardware_info,  CommandId::get_storage_health};
  for (CommandId id : off_main) {
    const auto& entry = d->table().entry(id);
    EXPECT_TRUE(entry.background) << command_name(id);
    EXPECT_EQ(entry.failure_prefix, "") << command_name(id);
  }
  for (CommandId id : {CommandId::get_cpu_usage, CommandId::get_memory_usage, CommandId::get_network_stats,
                       CommandId::get_processes, CommandId::kill_process, CommandId::get_disk_io_stats_cmd,
                       CommandId::cancel_storage_scan, CommandId::pause_storage_scan, CommandId::resume_storage_scan})
    EXPECT_FALSE(d->table().entry(id).background) << command_name(id);
  // The trash commands share one lane, the autostart ones another.
  const auto& trash = d->table().entry(CommandId::delete_file_safely).lane;
  ASSERT_TRUE(trash);
  for (CommandId id : {CommandId::get_trash_items, CommandId::restore_trash_item, CommandId::empty_trash})
    EXPECT_EQ(d->table().entry(id).lane, trash) << command_name(id);
  const auto& autostart = d->table().entry(CommandId::toggle_startup_application).lane;
  ASSERT_TRUE(autostart);
  EXPECT_NE(autostart, trash);
  EXPECT_EQ(d->table().entry(CommandId::get_startup_applications).lane, autostart);
}

}  // namespace
