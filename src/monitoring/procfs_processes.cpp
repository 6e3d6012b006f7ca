/*
 * Turns the numeric directories under /proc into a table sorted by pid. ProcessTable::refresh
 * builds a new vector beside the old one, matches each process with its former entry by pid and
 * start time, and moves the new vector into place at the end. That match decides both whether a
 * CPU share can be measured and whether owner, command line and executable have to be read. The
 * parsers work on text alone, apart from any file access.
 */
#include "monitoring/procfs_processes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/directory.hpp"

namespace velmora::monitoring::procfs {

namespace {

std::optional<std::string> read_link_at(int dir_fd, const char* relative) {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = readlinkat(dir_fd, relative, buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    // readlinkat cuts a long target short without an error, so a completely filled buffer may hold
    // a truncated one. Only a result shorter than the buffer is accepted; otherwise the buffer
    // grows from 256 to 1024 bytes and so on, until a full 1 MiB buffer ends the attempt.
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    if (buf.size() >= (1u << 20)) return std::nullopt;
    buf.resize(buf.size() * 4);
  }
}

bool all_digits(const char* s) {
  // An empty name has no digit to fail on, so it is ruled out first.
  if (!*s) return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// The pids listed in /proc, in directory order.
std::vector<uint32_t> list_pids(int proc_fd) {
  std::vector<uint32_t> pids;
  // A descriptor of its own, read from the start whatever was read through `proc_fd` before.
  platform::Directory dir(platform::UniqueFd(openat(proc_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  std::string_view name;
  unsigned char type;
  while (dir.next(name, type)) {
    if (!all_digits(name.data())) continue;
    auto pid = parse_u64(name);
    if (pid && *pid <= UINT32_MAX) pids.push_back(static_cast<uint32_t>(*pid));
  }
  return pids;
}

// The binary search needs ascending pids, an order refresh restores before it stores a table. The
// pointer is into the vector and lasts only while that is not changed.
ProcessEntry* find_entry(std::vector<ProcessEntry>& sorted, uint32_t pid) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), pid,
                             [](const ProcessEntry& e, uint32_t p) { return e.pid < p; });
  return it != sorted.end() && it->pid == pid ? &*it : nullptr;
}

}  // namespace

std::optional<StatLine> parse_pid_stat(std::string_view text) {
  // The name sits in parentheses and may itself hold spaces and parentheses: take the last ')'.
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  StatLine s;
  // For "42 (a) b) S 1" the first '(' and the last ')' enclose "a) b", and the fields start after
  // it at "S".
  s.name = std::string(text.substr(open + 1, close - open - 1));
  auto fields = split_fields(text.substr(close + 1));
  // fields[0] is field 3 of proc(5): state; ppid 4, utime 14, stime 15, starttime 22, rss 24.
  if (fields.size() < 22 || fields[0].size() != 1) return std::nullopt;
  s.state = fields[0][0];
  auto ppid = parse_u64(fields[1]);
  // A parent that cannot be read becomes 0, which refresh turns into no parent.
  s.ppid = ppid && *ppid <= UINT32_MAX ? static_cast<uint32_t>(*ppid) : 0;
  // The split begins at field 3, so field n has index n - 3: utime, field 14, is fields[11].
  uint64_t utime = parse_u64(fields[11]).value_or(0);
  uint64_t stime = parse_u64(fields[12]).value_or(0);
  s.cpu_ticks = utime + stime;
  s.start_ticks = parse_u64(fields[19]).value_or(0);
  s.rss_pages = parse_u64(fields[21]).value_or(0);  // a negative count reads as 0
  return s;
}

std::optional<uint32_t> parse_status_uid(std::string_view text) {
  size_t pos = 0;
  std::string_view line;
  while (next_line(text, pos, line)) {
    if (line.substr(0, 4) != "Uid:") continue;
    auto fields = split_fields(line.substr(4));
    if (fields.empty()) return std::nullopt;
    auto uid = parse_u64(fields[0]);
    if (!uid || *uid > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(*uid);
  }
  return std::nullopt;
}

std::vector<std::string> parse_cmdline(std::string_view raw) {
  std::vector<std::string> args;
  while (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
  // Empty input and input of NULs alone both end here with no arguments, as with kernel threads.
  if (raw.empty()) return args;
  size_t pos = 0;
  for (;;) {
    size_t nul = raw.find('\0', pos);
    if (nul == std::string_view::npos) {
      args.emplace_back(raw.substr(pos));
      break;
    }
    // Empty arguments in the middle are kept, so "a", NUL, NUL, "b" gives three arguments, the
    // second one empty.
    args.emplace_back(raw.substr(pos, nul - pos));
    pos = nul + 1;
  }
  return args;
}

std::string_view status_text(char state) {
  switch (state) {
    case 'I':
      return "Idle";
    case 'R':
      return "Running";
    case 'S':
      return "Sleeping";
    case 'T':
      return "Stopped";
    case 'Z':
      return "Zombie";
    default:
      return "Active";  // D, t, X, x, K, W, P and anything unnamed
  }
}

void ProcessTable::refresh(const SystemSource& source, size_t logical_cpus) {
  const std::chrono::nanoseconds now = source.clock ? source.clock() : std::chrono::nanoseconds{0};
  double elapsed = 0.0;
  // On the first refresh, or when the clock has not moved forward, elapsed stays 0 and no CPU
  // share is computed, which also avoids a division by zero.
  if (last_refresh_ && now > *last_refresh_)
    elapsed = std::chrono::duration<double>(now - *last_refresh_).count();
  last_refresh_ = now;

  // The later reads go through this one descriptor with relative names such as "42/stat".
  const platform::UniqueFd proc(open(source.path("proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int proc_fd = proc.get();
  if (!proc) {
    // With the old entries gone, the next successful refresh treats each process as new and
    // reports no usage for it.
    entries_.clear();
    return;
  }
  std::optional<uint64_t> uptime;
  if (auto text = read_file_at(proc_fd, "uptime")) uptime = parse_uptime(*text);

  const double hz = static_cast<double>(source.ticks_per_second ? source.ticks_per_second : 100);
  // A process with threads on several CPUs can pass 100 percent; with 4 CPUs the ceiling is 400. A
  // count of 0 is taken as 1.
  const float max_usage = 100.0f * static_cast<float>(std::max<size_t>(logical_cpus, 1));

  std::vector<ProcessEntry> next;
  next.reserve(entries_.size() + 64);
  char rel[64];
  for (uint32_t pid : list_pids(proc_fd)) {
    std::snprintf(rel, sizeof rel, "%u/stat", pid);
    auto text = read_generated_at(proc_fd, rel);
    if (!text) continue;  // ended meanwhile
    auto stat = parse_pid_stat(*text);
    if (!stat) continue;

    ProcessEntry e;
    e.pid = pid;
    e.name = std::move(stat->name);
    e.state = stat->state;
    e.parent_pid = stat->ppid ? std::optional<uint32_t>(stat->ppid) : std::nullopt;
    e.cpu_ticks = stat->cpu_ticks;
    e.start_ticks = stat->start_ticks;
    e.memory_bytes = stat->rss_pages * source.page_size;
    if (uptime) {
      // Start time is counted in ticks since boot: 12345 ticks at 100 Hz are 123 whole seconds, so
      // an uptime of 200 gives a run time of 77. The comparison below keeps the unsigned
      // subtraction from wrapping.
      uint64_t started = stat->start_ticks / static_cast<uint64_t>(hz);
      e.run_time_secs = *uptime > started ? *uptime - started : 0;
    }

    ProcessEntry* old = find_entry(entries_, pid);
    // A pid can be reused, so the start time must agree as well; otherwise another program's name,
    // owner and ticks would be mixed.
    if (old && old->start_ticks == e.start_ticks) {
      // The old table is replaced below, so its texts can move over.
      e.exe = std::move(old->exe);
      e.cmdline = std::move(old->cmdline);
      e.uid = old->uid;
      // Counters that went backwards would wrap when subtracted, so usage stays 0 for this round.
      if (elapsed > 0.0 && e.cpu_ticks >= old->cpu_ticks) {
        double seconds = static_cast<double>(e.cpu_ticks - old->cpu_ticks) / hz;
        // With 100 ticks per second, 50 more ticks are 0.5 seconds of CPU time; over 2 seconds
        // elapsed that is 25 percent.
        float usage = static_cast<float>(seconds / elapsed * 100.0);
        e.cpu_usage = std::clamp(usage, 0.0f, max_usage);
      }
    } else {
      // First sight of this process: what does not change while it lives is read once.
      std::snprintf(rel, sizeof rel, "%u/status", pid);
      if (auto status = read_generated_at(proc_fd, rel)) e.uid = parse_status_uid(*status);
      std::snprintf(rel, sizeof rel, "%u/cmdline", pid);
      if (auto raw = read_file_at(proc_fd, rel, 4u << 20)) e.cmdline = parse_cmdline(*raw);
      std::snprintf(rel, sizeof rel, "%u/exe", pid);
      e.exe = read_link_at(proc_fd, rel);
    }
    next.push_back(std::move(e));
  }
  // /proc usually lists pids in ascending order already, so one linear check mostly spares the
  // sort. find_entry depends on the result at the next refresh.
  if (!std::is_sorted(next.begin(), next.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; })) {
    std::sort(next.begin(), next.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  }
  entries_ = std::move(next);
}

}  // namespace velmora::monitoring::procfs
