#pragma once
// The process table read from /proc/<pid>/{stat,status,cmdline,exe}.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitoring/procfs.hpp"

namespace velmora::monitoring::procfs {

struct ProcessEntry {
  uint32_t pid = 0;
  std::string name;                // comm, as the kernel reports it (raw bytes)
  std::optional<std::string> exe;  // target of /proc/<pid>/exe, raw bytes
  std::vector<std::string> cmdline;
  float cpu_usage = 0.0f;  // percent of one CPU since the previous refresh
  uint64_t memory_bytes = 0;
  char state = '?';             // the letter of /proc/<pid>/stat
  std::optional<uint32_t> uid;  // real user id
  uint64_t run_time_secs = 0;
  std::optional<uint32_t> parent_pid;  // none for ppid 0

  // Kept to tell a reused pid from the same process and to measure CPU time.
  uint64_t start_ticks = 0;
  uint64_t cpu_ticks = 0;
};

// What one line of /proc/<pid>/stat says.
struct StatLine {
  std::string name;
  char state = '?';
  uint32_t ppid = 0;
  uint64_t cpu_ticks = 0;  // utime + stime
  uint64_t start_ticks = 0;
  uint64_t rss_pages = 0;
};

std::optional<StatLine> parse_pid_stat(std::string_view text);
// The real user id of the "Uid:" line of /proc/<pid>/status.
std::optional<uint32_t> parse_status_uid(std::string_view text);
// NUL-separated arguments; trailing NULs (terminator, padding) are not arguments.
std::vector<std::string> parse_cmdline(std::string_view raw);

// The state letter as the process view names it.
std::string_view status_text(char state);

class ProcessTable {
 public:
  // Re-reads every process. Processes seen for the first time (or whose pid was reused) get
  // their owner, command line and executable path loaded; known ones keep them. CPU usage is
  // measured against the previous refresh; the first one reports 0.
  void refresh(const SystemSource& source, size_t logical_cpus);

  // Ascending pid.
  const std::vector<ProcessEntry>& entries() const { return entries_; }

 private:
  std::vector<ProcessEntry> entries_;
  std::optional<std::chrono::nanoseconds> last_refresh_;
};

}  // namespace velmora::monitoring::procfs
