#include "monitoring/live_figures.hpp"

#include "app/command_registry.hpp"
#include "monitoring/monitor_state.hpp"

namespace velmora {

namespace {


// The dispatcher always hands the state in; a host that forgot to create it gets a clear text
// instead of a crash.
Answer with_monitor(const CommandContext& ctx, Answer (*body)(MonitorState&)) {
  if (!ctx.monitor) return Answer::error("state not managed for field `monitorState`");
  return body(*ctx.monitor);
}

Answer kill_process_command(const Args& args, const CommandContext&) {
  auto pid = args.required<uint32_t>("pid");
  if (!pid) return Answer::error(pid.error());
  auto force = args.optional<bool>("force");
  if (!force) return Answer::error(force.error());
  return Answer::from(monitoring::terminate_process(*pid, force->value_or(false)));
}

}  // namespace

void register_monitor_commands(CommandTable& table) {
  table.set_sync(CommandId::get_cpu_usage, [](const Args&, const CommandContext& ctx) {
    return with_monitor(ctx,
                        [](MonitorState& s) { return Answer::value(to_json(monitoring::get_cpu_info(s))); });
  });
  table.set_sync(CommandId::get_memory_usage, [](const Args&, const CommandContext& ctx) {
    return with_monitor(
        ctx, [](MonitorState& s) { return Answer::value(to_json(monitoring::get_memory_info(s))); });
  });
  table.set_sync(CommandId::get_network_stats, [](const Args&, const CommandContext& ctx) {
    return with_monitor(
        ctx, [](MonitorState& s) { return Answer::value(to_json(monitoring::get_network_info(s))); });
  });
  table.set_sync(CommandId::get_processes, [](const Args&, const CommandContext& ctx) {
    return with_monitor(
        ctx, [](MonitorState& s) { return Answer::value(to_json(monitoring::get_all_processes(s))); });
  });
  table.set_sync(CommandId::kill_process, kill_process_command);
  table.set_sync(CommandId::get_disk_io_stats_cmd, [](const Args&, const CommandContext&) {
    return Answer::value(to_json(monitoring::get_disk_io_stats(monitoring::procfs::SystemSource::live())));
  });
}

}  // namespace velmora
