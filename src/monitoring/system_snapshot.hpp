#pragma once
// A long-lived view of the machine: CPUs, memory and the process table, each refreshed on its
// own, so usage figures are differences between refreshes of the same snapshot.
#include <array>

#include "monitoring/procfs.hpp"
#include "monitoring/procfs_cpu.hpp"
#include "monitoring/procfs_processes.hpp"

namespace velmora::monitoring::procfs {

class SystemSnapshot {
 public:
  // Everything loaded: CPUs (first reading of their times), memory and every process with its
  // owner, command line and executable path.
  explicit SystemSnapshot(SystemSource source);

  void refresh_cpu();
  void refresh_memory();
  // Brings the CPU figures up to date too, as the processes' shares are measured against them.
  void refresh_processes();

  const SystemSource& source() const { return source_; }
  const CpuTable& cpu() const { return cpu_; }
  const MemInfo& memory() const { return memory_; }
  const ProcessTable& processes() const { return processes_; }
  // Read afresh on each call: the kernel's own averages need no history.
  std::array<double, 3> load_average() const;

 private:
  SystemSource source_;
  CpuTable cpu_;
  MemInfo memory_;
  ProcessTable processes_;
};

// Memory and swap in bytes, read now.
MemInfo read_memory(const SystemSource& source);

}  // namespace velmora::monitoring::procfs
