#pragma once
// The monitoring commands' work: live CPU, memory and network figures from MonitorState, the
// process list, terminating a process and the disks' cumulative totals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitoring/records.hpp"
#include "monitoring/procfs.hpp"
#include "platform/result.hpp"

namespace velmora::monitoring {
class MonitorState;

monitoring::CpuUsageInfo get_cpu_info(MonitorState& state);
monitoring::MemoryUsageInfo get_memory_info(MonitorState& state);
monitoring::NetworkStatsInfo get_network_info(MonitorState& state);
std::vector<monitoring::ProcessItem> get_all_processes(MonitorState& state);

// SIGTERM, or SIGKILL when forced, through a pidfd so a recycled pid is never hit.
Status terminate_process(uint32_t pid, bool force);

// Sectors read and written since boot by the whole disks of /proc/diskstats.
monitoring::DiskIoInfo get_disk_io_stats(const monitoring::procfs::SystemSource& source);

// Pieces exposed for tests.
struct MemoryFigures {
  uint64_t total = 0, free = 0, available = 0, swap_total = 0, swap_free = 0;
};
monitoring::MemoryUsageInfo memory_usage_from(const MemoryFigures& m);
// bytes / seconds, truncated, saturating; 0 for anything not a positive number.
uint64_t rate_per_second(uint64_t bytes, double seconds);
// sdX, vdX and nvmeXnY: whole disks, not their partitions nor loop, dm, md, sr, mmcblk, zram.
bool is_counted_disk(std::string_view name);
monitoring::DiskIoInfo disk_io_from(const std::optional<std::string>& diskstats);

}  // namespace velmora::monitoring
