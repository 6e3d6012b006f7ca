#pragma once
// What the monitoring commands keep between calls: the long-lived system snapshot (CPU usage and
// process shares are differences between its refreshes), the network interfaces fixed at
// creation, and the previous network sample. Each part sits behind its own lock; the network
// figures take theirs in the order networks, sample time, received totals, sent totals.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "monitoring/procfs.hpp"
#include "monitoring/sysfs_net.hpp"
#include "monitoring/system_snapshot.hpp"

namespace velmora {

template <class T>
struct Guarded {
  template <class... A>
  explicit Guarded(A&&... args) : value(std::forward<A>(args)...) {}
  std::mutex mutex;
  T value;
};

class MonitorState {
 public:
  // Takes the first snapshot of everything and lists the network interfaces present now.
  explicit MonitorState(monitoring::procfs::SystemSource source);

  const monitoring::procfs::SystemSource& source() const { return source_; }

  Guarded<monitoring::procfs::SystemSnapshot> snapshot;
  Guarded<monitoring::sysfs::NetworkTable> networks;
  Guarded<std::chrono::nanoseconds> last_network_sample;
  Guarded<std::map<std::string, uint64_t>> previous_rx;
  Guarded<std::map<std::string, uint64_t>> previous_tx;

 private:
  monitoring::procfs::SystemSource source_;
};

// The state of a fixture tree (tests).
std::shared_ptr<MonitorState> create_monitor_state(monitoring::procfs::SystemSource source);
// The state of the running system; takes its first snapshot now.
std::shared_ptr<MonitorState> create_monitor_state();

}  // namespace velmora
