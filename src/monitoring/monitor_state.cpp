/*
 * Builds the state the monitoring commands share, either from a given source or from the live
 * system, whose first process listing is left to a worker.
 */
#include "monitoring/monitor_state.hpp"

#include <utility>

namespace velmora::monitoring {

// Moving the source into source_ is sound because that member is declared last and so initialised
// last, after the others have read the parameter.
MonitorState::MonitorState(monitoring::procfs::SystemSource source, monitoring::procfs::FirstProcessListing first)
    : snapshot(source, first),
      networks(monitoring::sysfs::NetworkTable::list(source)),
      last_network_sample(source.clock ? source.clock() : std::chrono::nanoseconds{0}),
      source_(std::move(source)) {}

std::shared_ptr<MonitorState> create_monitor_state(monitoring::procfs::SystemSource source,
                                                   monitoring::procfs::FirstProcessListing first) {
  return std::make_shared<MonitorState>(std::move(source), first);
}

std::shared_ptr<MonitorState> create_monitor_state() {
  return create_monitor_state(monitoring::procfs::SystemSource::live(),
                              monitoring::procfs::FirstProcessListing::on_worker);
}

}  // namespace velmora::monitoring
