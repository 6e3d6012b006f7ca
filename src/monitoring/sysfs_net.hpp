#pragma once
// Network interfaces and their cumulative byte counters from /sys/class/net.
#include <cstdint>
#include <string>
#include <vector>

#include "monitoring/procfs.hpp"

namespace velmora::monitoring::sysfs {

struct InterfaceCounters {
  std::string name;
  uint64_t rx_bytes = 0;
  uint64_t tx_bytes = 0;
};

class NetworkTable {
 public:
  // The interfaces present now, by name, with their counters.
  static NetworkTable list(const monitoring::procfs::SystemSource& source);

  // New counters for the interfaces already listed; adds none. An interface whose counters can
  // no longer be read keeps its last figures.
  void refresh(const monitoring::procfs::SystemSource& source);

  const std::vector<InterfaceCounters>& interfaces() const { return interfaces_; }

 private:
  std::vector<InterfaceCounters> interfaces_;
};

}  // namespace velmora::monitoring::sysfs
