#pragma once
// Small readers of the kernel's text files under /proc and /sys. Everything is read relative to
// a root directory, so tests can hand in a fixture tree instead of the live system, and every
// time difference comes from an injectable monotonic clock.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::monitoring::procfs {

using MonotonicClock = std::function<std::chrono::nanoseconds()>;

// Where the kernel's files live and how its units convert.
struct SystemSource {
  std::string root;                 // "" for the live system; else a directory holding proc/, sys/, etc/
  MonotonicClock clock;             // monotonic time, only differences matter
  uint64_t ticks_per_second = 100;  // USER_HZ of /proc/<pid>/stat
  uint64_t page_size = 4096;        // unit of the resident set size in /proc/<pid>/stat

  // "proc/stat" becomes "<root>/proc/stat".
  std::string path(std::string_view relative) const;

  static SystemSource live();
  // A fixture tree; the clock defaults to the real monotonic clock.
  static SystemSource at(std::string root, MonotonicClock clock = {});
};

// The whole file, or nothing when it cannot be opened or read. Files larger than `cap` are cut.
std::optional<std::string> read_file(const std::string& path, size_t cap = 16u << 20);
// The same relative to an open directory.
std::optional<std::string> read_file_at(int dir_fd, const char* relative, size_t cap = 16u << 20);
// For the kernel's small generated files (/proc/<pid>/stat, status), which come whole in one
// read: stops at the first short read, saving the read that would only see the end.
std::optional<std::string> read_generated_at(int dir_fd, const char* relative, size_t cap = 65536);
// Read whole and trimmed of surrounding whitespace.
std::optional<std::string> read_trimmed(const std::string& path);
// The same, but a file that is not valid UTF-8 counts as unreadable.
std::optional<std::string> read_utf8_trimmed(const std::string& path);

std::string_view trim(std::string_view s);
// Steps through `text` a line at a time from `pos` ('\n' ends a line; a last line without one
// still counts); false once nothing is left.
bool next_line(std::string_view text, size_t& pos, std::string_view& line);
// Runs of ASCII whitespace separate fields.
std::vector<std::string_view> split_fields(std::string_view line);
// All decimal digits, optionally after one '+'; nothing on anything else or on overflow.
std::optional<uint64_t> parse_u64(std::string_view s);
// A decimal floating-point number (one leading '+' accepted); nothing when the whole text is not one.
std::optional<float> parse_f32(std::string_view s);

// Jiffies of one CPU line of /proc/stat.
struct CpuTimes {
  uint64_t total = 0;  // user + nice + system + idle + iowait + irq + softirq + steal
  uint64_t idle = 0;   // idle + iowait
};

struct StatTimes {
  std::optional<CpuTimes> overall;  // the "cpu" line
  std::vector<CpuTimes> per_cpu;    // "cpuN" lines, in file order
  std::vector<uint32_t> cpu_ids;    // N of each "cpuN" line
};

StatTimes parse_proc_stat(std::string_view text);

// Busy share of the interval between two readings, in percent (0 when no time passed).
float usage_between(const CpuTimes& before, const CpuTimes& after);

// One "processor" block of /proc/cpuinfo.
struct CpuInfoEntry {
  uint32_t processor = 0;
  std::string brand;   // "model name" (or "Processor"/"cpu model" on other architectures)
  std::string vendor;  // "vendor_id"
  std::optional<double> mhz;
  std::optional<int64_t> physical_id;
  std::optional<int64_t> core_id;
};

std::vector<CpuInfoEntry> parse_cpuinfo(std::string_view text);

// Distinct (package, core) pairs; nothing when the text names no core ids.
std::optional<uint64_t> count_physical_cores(const std::vector<CpuInfoEntry>& entries);

// /proc/meminfo, in bytes.
struct MemInfo {
  uint64_t total = 0;
  uint64_t free = 0;
  uint64_t available = 0;
  uint64_t swap_total = 0;
  uint64_t swap_free = 0;
};

MemInfo parse_meminfo(std::string_view text);

std::array<double, 3> parse_loadavg(std::string_view text);

// Whole seconds of the first figure of /proc/uptime.
std::optional<uint64_t> parse_uptime(std::string_view text);

}  // namespace velmora::monitoring::procfs
