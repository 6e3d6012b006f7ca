#include "monitoring/commands.hpp"

#include "monitoring/live_figures.hpp"
#include "monitoring/monitor_state.hpp"

namespace velmora::monitoring {

namespace {

// The application always creates the state; a table built without it answers a clear text
// instead of crashing.
Answer with_monitor(const std::shared_ptr<MonitorState>& monitor, Answer (*body)(MonitorState&)) {
  if (!monitor) return Answer::error("state not managed for field `monitorState`");
  return body(*monitor);
}

struct KillProcessArgs {
  uint32_t pid;
  std::optional<bool> force;
};
VELMORA_ARGS(KillProcessArgs, pid, force);

Answer kill_process_command(const KillProcessArgs& args, const CommandContext&) {
  return Answer::from(monitoring::terminate_process(args.pid, args.force.value_or(false)));
}

}  // namespace

CommandRows command_rows(std::shared_ptr<MonitorState> monitor) {
  // A command that reads the monitor state; they all run on the main thread, one at a time.
  auto reading = [monitor](std::string name, Answer (*body)(MonitorState&)) {
    return Command::main_thread(std::move(name), [monitor, body](const CommandContext&) {
      return with_monitor(monitor, body);
    });
  };
  return {
      reading("get_cpu_usage",
              [](MonitorState& s) { return Answer::value(to_json(monitoring::get_cpu_info(s))); }),
      reading("get_memory_usage",
              [](MonitorState& s) { return Answer::value(to_json(monitoring::get_memory_info(s))); }),
      reading("get_network_stats",
              [](MonitorState& s) { return Answer::value(to_json(monitoring::get_network_info(s))); }),
      reading("get_processes",
              [](MonitorState& s) { return Answer::value(to_json(monitoring::get_all_processes(s))); }),
      Command::main_thread("kill_process", kill_process_command),
      Command::main_thread("get_disk_io_stats_cmd",
                           [](const CommandContext&) {
                             return Answer::value(
                                 to_json(monitoring::get_disk_io_stats(monitoring::procfs::SystemSource::live())));
                           }),
  };
}

}  // namespace velmora::monitoring
