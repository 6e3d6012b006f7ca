#pragma once
// A long-lived view of the machine: CPUs, memory and the process table, each refreshed on its
// own, so usage figures are differences between refreshes of the same snapshot.
#include <array>
#include <memory>

#include "monitoring/procfs.hpp"
#include "monitoring/procfs_cpu.hpp"
#include "monitoring/procfs_processes.hpp"

namespace velmora::monitoring::procfs {

// When the first reading of the process table is taken. Listing every process with its command
// line costs about a tenth of a second with two thousand of them, which a start-up should not wait
// for when only the process view needs it: `on_worker` takes it on a worker thread started at once,
// and the first use of the table waits for it.
enum class FirstProcessListing { now, on_worker };

class SystemSnapshot {
 public:
  // Everything loaded: CPUs (first reading of their times), memory and every process with its
  // owner, command line and executable path (that last one on a worker, when asked).
  explicit SystemSnapshot(SystemSource source, FirstProcessListing first = FirstProcessListing::now);

  void refresh_cpu();
  void refresh_memory();
  // Brings the CPU figures up to date too, as the processes' shares are measured against them.
  void refresh_processes();

  const SystemSource& source() const { return source_; }
  const CpuTable& cpu() const { return cpu_; }
  const MemInfo& memory() const { return memory_; }
  const ProcessTable& processes() {
    adopt_first_listing();
    return processes_;
  }
  // Read afresh on each call: the kernel's own averages need no history.
  std::array<double, 3> load_average() const;

 private:
  struct FirstListing;
  void adopt_first_listing();

  SystemSource source_;
  CpuTable cpu_;
  MemInfo memory_;
  ProcessTable processes_;
  std::shared_ptr<FirstListing> first_listing_;  // until the worker's table is taken over
};

// Memory and swap in bytes, read now.
MemInfo read_memory(const SystemSource& source);

}  // namespace velmora::monitoring::procfs
