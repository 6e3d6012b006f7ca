#include "monitoring/sysfs_net.hpp"

#include <dirent.h>

#include <algorithm>

#include "platform/directory.hpp"

namespace velmora::monitoring::sysfs {

namespace {

void read_counters(const monitoring::procfs::SystemSource& source, InterfaceCounters& c) {
  const std::string dir = source.path("sys/class/net/" + c.name + "/statistics/");
  if (auto rx = monitoring::procfs::read_trimmed(dir + "rx_bytes")) {
    if (auto v = monitoring::procfs::parse_u64(*rx)) c.rx_bytes = *v;
  }
  if (auto tx = monitoring::procfs::read_trimmed(dir + "tx_bytes")) {
    if (auto v = monitoring::procfs::parse_u64(*tx)) c.tx_bytes = *v;
  }
}

}  // namespace

NetworkTable NetworkTable::list(const monitoring::procfs::SystemSource& source) {
  NetworkTable table;
  platform::Directory dir(source.path("sys/class/net"));
  std::string_view name;
  unsigned char type;
  while (dir.next(name, type)) {
    // Plain files such as bonding_masters live here too; interfaces are links or folders.
    if (type == DT_REG) continue;
    table.interfaces_.push_back(InterfaceCounters{std::string(name), 0, 0});
  }
  // Directory order is arbitrary; a fixed order keeps the list steady between polls.
  std::sort(table.interfaces_.begin(), table.interfaces_.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  table.refresh(source);
  return table;
}

void NetworkTable::refresh(const monitoring::procfs::SystemSource& source) {
  for (auto& c : interfaces_) read_counters(source, c);
}

}  // namespace velmora::monitoring::sysfs
