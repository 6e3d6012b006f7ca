#pragma once
// What the monitoring commands keep between calls: the long-lived system snapshot (CPU usage and
// process shares are differences between its refreshes), the network interfaces fixed at
// creation, and the previous network sample.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "monitoring/procfs.hpp"
#include "monitoring/sysfs_net.hpp"
#include "monitoring/system_snapshot.hpp"

namespace velmora::monitoring {

class MonitorState {
 public:
  // Takes the first snapshot of everything and lists the network interfaces present now.
  explicit MonitorState(monitoring::procfs::SystemSource source,
                        monitoring::procfs::FirstProcessListing first = monitoring::procfs::FirstProcessListing::now);

  const monitoring::procfs::SystemSource& source() const { return source_; }

  // Held by each reading for its whole length. The commands run one at a time on the main
  // thread; the lock is for any other caller (tests, tools) that reads from threads of its own.
  std::mutex mutex;
  monitoring::procfs::SystemSnapshot snapshot;
  monitoring::sysfs::NetworkTable networks;
  std::chrono::nanoseconds last_network_sample;
  std::map<std::string, uint64_t> previous_rx;
  std::map<std::string, uint64_t> previous_tx;

 private:
  monitoring::procfs::SystemSource source_;
};

// The state of a fixture tree (tests).
std::shared_ptr<MonitorState> create_monitor_state(
    monitoring::procfs::SystemSource source,
    monitoring::procfs::FirstProcessListing first = monitoring::procfs::FirstProcessListing::now);
// The state of the running system; takes its first snapshot now, the process table's on a worker.
std::shared_ptr<MonitorState> create_monitor_state();

}  // namespace velmora::monitoring
