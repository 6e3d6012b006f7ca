/*
 * Turns the shared MonitorState and the kernel's disk counters into the records the monitoring
 * commands answer with, and sends termination signals. The CPU, memory, network and process
 * readings take the state's mutex first, refresh the part they need and then fill a record from
 * it. Network rates also rest on the totals and the time stored by the previous call, which the
 * current call replaces. Disk totals and termination use no shared state and take no lock. Sums
 * and differences of counters saturate, so inconsistent kernel figures end at 0 or the maximum
 * instead of wrapping.
 */
#include "monitoring/live_figures.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <limits>
#include <mutex>

#include "platform/fd.hpp"
#include "monitoring/monitor_state.hpp"
#include "platform/text.hpp"

namespace velmora::monitoring {

namespace {

using platform::text::format_bytes;

uint64_t saturating_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

uint64_t saturating_add(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

// A zero whole, as for swap on a machine that has none, gives 0 instead of a division by zero. A
// part of 2 in a whole of 8 gives 25.
float percent_of(uint64_t part, uint64_t whole) {
  if (whole == 0) return 0.0f;
  return static_cast<float>(part) / static_cast<float>(whole) * 100.0f;
}

std::string rate_text(uint64_t bps) { return format_bytes(bps) + "/s"; }

// Goes through syscall(), so no libc wrapper is needed. Failure is -1 with the reason in errno,
// which terminate_process reads to choose its answer.
int open_pidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// With a null siginfo the kernel fills in the sender's details as it does for kill().
int send_pidfd_signal(int fd, int sig) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

std::string not_found(uint32_t pid) { return "Process with PID " + std::to_string(pid) + " not found"; }
std::string not_sent(uint32_t pid) {
  return "Could not send termination signal to process " + std::to_string(pid);
}

}  // namespace

monitoring::CpuUsageInfo get_cpu_info(MonitorState& state) {
  std::lock_guard lock(state.mutex);
  auto& snapshot = state.snapshot;
  // Has to precede the reads below and share their lock: usage covers the time since the previous
  // refresh, so another refresh in between would change the interval being reported.
  snapshot.refresh_cpu();
  const auto& cpu = snapshot.cpu();

  monitoring::CpuUsageInfo info;
  info.overall_usage = cpu.overall_usage();
  // front() on an empty list would be undefined, so without CPUs the record gets a fixed brand and
  // keeps its default frequency.
  if (cpu.cpus().empty()) {
    info.brand = "Generic CPU";
  } else {
    // The first CPU speaks for the whole machine; a core running at another frequency shows it in
    // its own entry.
    info.brand = cpu.cpus().front().brand;
    info.frequency_mhz = cpu.cpus().front().frequency_mhz;
    uint64_t index = 0;
    for (const auto& c : cpu.cpus())
      info.cores.push_back(monitoring::CpuCoreInfo{index++, c.usage, c.frequency_mhz});
  }
  info.core_count = cpu.cpus().size();
  info.physical_core_count = cpu.physical_core_count();
  info.load_average = snapshot.load_average();
  return info;
}

monitoring::MemoryUsageInfo memory_usage_from(const MemoryFigures& m) {
  monitoring::MemoryUsageInfo info;
  info.total_bytes = m.total;
  info.free_bytes = m.free;
  info.available_bytes = m.available;
  // The kernel's figures are read at slightly different moments; never let them wrap.
  info.used_bytes = saturating_sub(m.total, m.available);
  // Cached is whatever neither used nor free covers. With total 16, available 10 and free 4, used
  // is 6 and cached is 16 - (6 + 4) = 6. If free exceeds available, the sum passes the total and
  // cached becomes 0.
  uint64_t used_and_free = saturating_add(info.used_bytes, m.free);
  info.cached_bytes = used_and_free <= m.total ? m.total - used_and_free : 0;
  info.swap_total_bytes = m.swap_total;
  info.swap_free_bytes = m.swap_free;
  info.swap_used_bytes = saturating_sub(m.swap_total, m.swap_free);
  info.usage_percentage = percent_of(info.used_bytes, m.total);
  info.swap_percentage = percent_of(info.swap_used_bytes, m.swap_total);
  return info;
}

monitoring::MemoryUsageInfo get_memory_info(MonitorState& state) {
  std::lock_guard lock(state.mutex);
  auto& snapshot = state.snapshot;
  snapshot.refresh_memory();
  const auto& m = snapshot.memory();
  return memory_usage_from(MemoryFigures{m.total, m.free, m.available, m.swap_total, m.swap_free});
}

uint64_t rate_per_second(uint64_t bytes, double seconds) {
  double rate = static_cast<double>(bytes) / seconds;
  // Zero bytes over zero seconds is NaN, which would slip past a plain comparison with 0, so it is
  // tested by itself.
  if (std::isnan(rate) || rate <= 0.0) return 0;
  // The constant is 2^64, the first double beyond the range of uint64_t. Casting it or anything
  // larger, infinity included, would be undefined behaviour.
  if (rate >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(rate);
}

monitoring::NetworkStatsInfo get_network_info(MonitorState& state) {
  std::lock_guard lock(state.mutex);
  auto& table = state.networks;
  table.refresh(state.source());

  const std::chrono::nanoseconds now = state.source().clock();
  std::chrono::nanoseconds elapsed = now - state.last_network_sample;
  // A clock that reads earlier than the stored sample counts as no time passed; the floor below
  // then supplies the divisor.
  if (elapsed.count() < 0) elapsed = std::chrono::nanoseconds{0};
  state.last_network_sample = now;

  auto& previous_rx = state.previous_rx;
  auto& previous_tx = state.previous_tx;

  // Polls closer together than a tenth of a second would make tiny intervals look like bursts.
  double seconds = std::chrono::duration<double>(elapsed).count();
  // With 1000 bytes after 0.02 s the rate comes out as 10000 per second rather than 50000.
  if (seconds < 0.1) seconds = 0.1;

  monitoring::NetworkStatsInfo info;
  for (const auto& iface : table.interfaces()) {
    // Loopback traffic stays inside the machine, so it is left out of both the list and the
    // totals.
    if (iface.name == "lo") continue;
    auto delta = [](std::map<std::string, uint64_t>& previous, const std::string& name, uint64_t now_total) {
      // Growth since the last call; the new total is stored as the next baseline either way. An
      // interface seen for the first time has no baseline and gives 0, as does a counter that
      // fell: 5000 before and 2000 now gives 0, and the next call measures from 2000.
      auto it = previous.find(name);
      uint64_t d = it != previous.end() && it->second <= now_total ? now_total - it->second : 0;
      previous[name] = now_total;
      return d;
    };
    uint64_t rx_delta = delta(previous_rx, iface.name, iface.rx_bytes);
    uint64_t tx_delta = delta(previous_tx, iface.name, iface.tx_bytes);

    monitoring::NetworkInterfaceStats s;
    s.name = iface.name;
    s.rx_bytes = iface.rx_bytes;
    s.tx_bytes = iface.tx_bytes;
    // The bps figures are bytes per second, not bits: 50000 bytes received in 0.5 s give 100000.
    s.rx_speed_bps = rate_per_second(rx_delta, seconds);
    s.tx_speed_bps = rate_per_second(tx_delta, seconds);
    s.rx_speed_readable = rate_text(s.rx_speed_bps);
    s.tx_speed_readable = rate_text(s.tx_speed_bps);
    info.total_rx_bytes = saturating_add(info.total_rx_bytes, s.rx_bytes);
    info.total_tx_bytes = saturating_add(info.total_tx_bytes, s.tx_bytes);
    info.current_rx_speed_bps = saturating_add(info.current_rx_speed_bps, s.rx_speed_bps);
    info.current_tx_speed_bps = saturating_add(info.current_tx_speed_bps, s.tx_speed_bps);
    info.interfaces.push_back(std::move(s));
  }
  info.rx_speed_readable = rate_text(info.current_rx_speed_bps);
  info.tx_speed_readable = rate_text(info.current_tx_speed_bps);
  return info;
}

std::vector<monitoring::ProcessItem> get_all_processes(MonitorState& state) {
  std::lock_guard lock(state.mutex);
  auto& snapshot = state.snapshot;
  snapshot.refresh_processes();
  // Taken from the snapshot as it stands; no memory refresh is requested here. It is the whole for
  // the memory percentages below, which are 0 if it is 0.
  const uint64_t total_memory = snapshot.memory().total;

  const auto& entries = snapshot.processes().entries();
  std::vector<monitoring::ProcessItem> items;
  items.reserve(entries.size());
  for (const auto& e : entries) {
    monitoring::ProcessItem item;
    item.pid = e.pid;
    item.name = e.name;
    item.exe_path = e.exe;
    item.cmdline = e.cmdline;
    item.cpu_usage = e.cpu_usage;
    item.memory_bytes = e.memory_bytes;
    item.memory_readable = format_bytes(e.memory_bytes);
    item.memory_percent = percent_of(e.memory_bytes, total_memory);
    item.status = std::string(monitoring::procfs::status_text(e.state));
    // The user is the numeric id as text, not a login name, and keeps its default when the uid is
    // unknown.
    if (e.uid) item.user = std::to_string(*e.uid);
    item.run_time_secs = e.run_time_secs;
    item.parent_pid = e.parent_pid;
    items.push_back(std::move(item));
  }
  // NaN compares false with everything, which would break the strict ordering the sort relies on.
  // As minus infinity such entries go last, and the stable sort keeps processes of equal usage in
  // snapshot order.
  auto key = [](float v) { return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v; };
  std::stable_sort(items.begin(), items.end(),
                   [&](const auto& a, const auto& b) { return key(a.cpu_usage) > key(b.cpu_usage); });
  return items;
}

// Success means the signal was accepted, not that the process has ended; SIGTERM can be handled or
// ignored. Pid 0 is refused along with init because kill() would take it as the caller's own
// process group.
Status terminate_process(uint32_t pid, bool force) {
  if (pid <= 1) return fail("Cannot terminate init / systemd process (PID <= 1)");
  // Larger values would turn negative as a pid_t and address whole process groups.
  if (pid > static_cast<uint32_t>(INT32_MAX)) return fail(not_found(pid));

  const int sig = force ? SIGKILL : SIGTERM;
  platform::UniqueFd fd(open_pidfd(static_cast<pid_t>(pid)));
  if (!fd) {
    // ESRCH: no such process. A thread that does not lead its process, which the list never
    // shows, gives ENOENT on current kernels and EINVAL on older ones.
    if (errno == ESRCH || errno == ENOENT || errno == EINVAL) return fail(not_found(pid));
    // Other failures, such as running out of descriptors, end here; a kernel without the call is
    // the one case that goes on to kill().
    if (errno != ENOSYS) return fail(not_sent(pid));
    // Kernels before 5.3 have no pidfd.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return fail(not_found(pid));
    // Signal 0 above checks for existence without sending anything. EPERM there means the process
    // exists, so the real signal is still tried and its refusal is reported as not sent.
    return kill(static_cast<pid_t>(pid), sig) == 0 ? ok_status() : Status(fail(not_sent(pid)));
  }
  // A process that ended and was reaped after the open makes this fail, even if its pid is in use
  // again, since the descriptor stays tied to the original process.
  if (send_pidfd_signal(fd.get(), sig) != 0) return fail(not_sent(pid));
  return ok_status();
}

bool is_counted_disk(std::string_view name) {
  // std::all_of is true for an empty range, so emptiness is ruled out first; otherwise a bare "sd"
  // would count as a disk.
  auto all_of = [](std::string_view s, auto pred) {
    return !s.empty() && std::all_of(s.begin(), s.end(), pred);
  };
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (name.substr(0, 2) == "sd" || name.substr(0, 2) == "vd") return all_of(name.substr(2), lower);
  if (name.substr(0, 4) == "nvme") {
    std::string_view rest = name.substr(4);
    // "nvme0n1" splits into "0" and "1" and counts. The partition "nvme0n1p2" leaves "1p2", which
    // is not all digits, and the controller "nvme0" has no second "n".
    size_t n = rest.find('n');
    if (n == std::string_view::npos) return false;
    return all_of(rest.substr(0, n), digit) && all_of(rest.substr(n + 1), digit);
  }
  return false;
}

// Absent or invalid text gives the same record as a machine without counted disks.
monitoring::DiskIoInfo disk_io_from(const std::optional<std::string>& diskstats) {
  monitoring::DiskIoInfo info;
  if (diskstats && platform::text::is_valid_utf8(*diskstats)) {
    for (const auto& line : platform::text::split_lines(*diskstats)) {
      auto fields = monitoring::procfs::split_fields(line);
      // Counting from 0, field 2 is the device name, 5 the sectors read and 9 the sectors written.
      // Leaving partitions out matters for the sums, since their traffic is already part of the
      // whole disk's.
      if (fields.size() < 14 || !is_counted_disk(fields[2])) continue;
      uint64_t read = monitoring::procfs::parse_u64(fields[5]).value_or(0);
      uint64_t written = monitoring::procfs::parse_u64(fields[9]).value_or(0);
      uint64_t r, w;
      // These sectors are 512 bytes whatever the disk's own sector size, so 2048 of them add
      // 1048576 bytes.
      info.read_bytes =
          saturating_add(info.read_bytes, __builtin_mul_overflow(read, 512u, &r) ? UINT64_MAX : r);
      info.written_bytes =
          saturating_add(info.written_bytes, __builtin_mul_overflow(written, 512u, &w) ? UINT64_MAX : w);
    }
  }
  // Despite their names these two texts hold the cumulative totals, hence no "/s".
  info.read_speed_readable = format_bytes(info.read_bytes);
  info.write_speed_readable = format_bytes(info.written_bytes);
  return info;
}

monitoring::DiskIoInfo get_disk_io_stats(const monitoring::procfs::SystemSource& source) {
  return disk_io_from(monitoring::procfs::read_file(source.path("proc/diskstats")));
}

}  // namespace velmora::monitoring
