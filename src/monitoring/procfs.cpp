/*
 * Reads the kernel's text files below a chosen root and parses them into plain figures.
 * SystemSource builds the paths and carries the clock and unit sizes, the file readers share one
 * loop that turns a descriptor into text, and the parsers work on that text alone, with no file
 * access or shared state. Malformed input does not stop a parser: an unreadable number becomes 0,
 * a fallback or an absent value. The views from trim, next_line and split_fields point into the
 * caller's text, which must outlive them.
 */
#include "monitoring/procfs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/fd.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmora::monitoring::procfs {

namespace {

// Independent of the locale and defined for negative char values, unlike isspace().
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Owns the descriptor, so it is closed on every return. An error part way discards what was
// already read, so a caller does not mistake a fragment for the file.
std::optional<std::string> read_fd_whole(platform::UniqueFd fd, size_t cap, bool stop_at_short_read = false) {
  if (!fd) return std::nullopt;
  std::string out;
  // Kernel text files report size 0, so read until EOF in chunks.
  char buf[16384];
  while (out.size() < cap) {
    // Asking for no more than the cap leaves keeps the result from growing past it.
    ssize_t n = read(fd.get(), buf, std::min(sizeof buf, cap - out.size()));
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing is lost by trying again.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    // A read that fills the buffer may have more behind it, so the loop goes on in that case.
    if (stop_at_short_read && static_cast<size_t>(n) < sizeof buf) break;
  }
  return out;
}

uint64_t saturating_mul(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

// from_chars skips no leading whitespace, hence the trim, and stops quietly at the first foreign
// character, hence the check of the end: "12x" gives nothing, not 12.
std::optional<double> parse_double(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<int64_t> parse_i64(std::string_view s) {
  s = trim(s);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string SystemSource::path(std::string_view relative) const {
  // The empty root is the live system's "/", not the current directory.
  return platform::join_path(root.empty() ? std::string_view("/") : std::string_view(root), relative);
}

SystemSource SystemSource::live() {
  SystemSource s;
  s.clock = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  };
  long hz = sysconf(_SC_CLK_TCK);
  long page = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 when it cannot tell; the fallbacks keep both units above zero.
  s.ticks_per_second = hz > 0 ? static_cast<uint64_t>(hz) : 100;
  s.page_size = page > 0 ? static_cast<uint64_t>(page) : 4096;
  return s;
}

// Tick rate and page size still come from the running machine, so a fixture written for other
// units needs these two fields set afterwards.
SystemSource SystemSource::at(std::string root, MonotonicClock clock) {
  SystemSource s = live();
  s.root = std::move(root);
  if (clock) s.clock = std::move(clock);
  return s;
}

std::optional<std::string> read_file(const std::string& path, size_t cap) {
  return read_fd_whole(platform::UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)), cap);
}

std::optional<std::string> read_file_at(int dir_fd, const char* relative, size_t cap) {
  return read_fd_whole(platform::UniqueFd(openat(dir_fd, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY)), cap);
}

std::optional<std::string> read_generated_at(int dir_fd, const char* relative, size_t cap) {
  return read_fd_whole(platform::UniqueFd(openat(dir_fd, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY)), cap, true);
}

std::optional<std::string> read_trimmed(const std::string& path) {
  // Cut at 1 MiB, well below read_file's default cap. An empty file gives an empty string, not an
  // absent one.
  auto text = read_file(path, 1u << 20);
  if (!text) return std::nullopt;
  return std::string(trim(*text));
}

std::optional<std::string> read_utf8_trimmed(const std::string& path) {
  auto text = read_trimmed(path);
  if (!text || !platform::text::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

std::optional<float> parse_f32(std::string_view s) {
  // from_chars rejects a leading plus, so it is removed here. Whitespace is not trimmed: " 1.5"
  // gives nothing.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Start with pos at 0 and hand it back unchanged between calls. "a\n\nb" yields "a", an empty line
// and "b", while "a\n" yields just "a".
bool next_line(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  size_t nl = text.find('\n', pos);
  line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
  pos = nl == std::string_view::npos ? text.size() : nl + 1;
  return true;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    // Trailing whitespace brings the scan to the end with nothing after it; the check keeps that
    // from becoming an empty field.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

std::optional<uint64_t> parse_u64(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Both steps are checked, so 18446744073709551615 is accepted and 18446744073709551616 gives
    // nothing instead of wrapping to 0.
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<uint64_t>(c - '0'), &v)) {
      return std::nullopt;
    }
  }
  return v;
}

StatTimes parse_proc_stat(std::string_view text) {
  StatTimes out;
  size_t pos = 0;
  std::string_view line;
  while (next_line(text, pos, line)) {
    if (line.substr(0, 3) != "cpu") {
      // The cpu lines come first; nothing after them concerns us.
      if (!out.per_cpu.empty() || out.overall) break;
      continue;
    }
    auto fields = split_fields(line);
    if (fields.empty()) continue;
    CpuTimes t;
    // user nice system idle iowait irq softirq steal; guest time is already part of user.
    for (size_t i = 1; i < fields.size() && i <= 8; ++i) {
      // Field 0 is the name, so 4 is idle and 5 is iowait. "cpu 10 0 5 80 5" gives a total of 100
      // with 85 idle. Older kernels with fewer columns simply add fewer.
      uint64_t v = parse_u64(fields[i]).value_or(0);
      t.total = saturating_add(t.total, v);
      if (i == 4 || i == 5) t.idle = saturating_add(t.idle, v);
    }
    std::string_view name = fields[0];
    if (name == "cpu") {
      out.overall = t;
    } else if (auto id = parse_u64(name.substr(3)); id && name.size() > 3 && name[3] != '+') {
      // Both lists grow together, so per_cpu[i] belongs to CPU cpu_ids[i]. The ids can have gaps,
      // for instance when a CPU is offline, so position is not the CPU number.
      out.per_cpu.push_back(t);
      out.cpu_ids.push_back(static_cast<uint32_t>(*id));
    }
  }
  return out;
}

float usage_between(const CpuTimes& before, const CpuTimes& after) {
  // iowait may go backwards on some kernels; never let a counter step below zero.
  uint64_t total = after.total > before.total ? after.total - before.total : 0;
  uint64_t idle = after.idle > before.idle ? after.idle - before.idle : 0;
  if (total == 0) return 0.0f;
  // Idle may have grown more than the total if another counter fell; without the cap the unsigned
  // subtraction below would wrap. A total up by 200 with idle up by 150 gives 25 percent.
  idle = std::min(idle, total);
  float usage = static_cast<float>(total - idle) / static_cast<float>(total) * 100.0f;
  return std::clamp(usage, 0.0f, 100.0f);
}

// Collects keys into one entry until the next "processor" line, which closes the entry and opens
// another. Keys are case-sensitive, so "Processor" is a brand and does not start a block.
std::vector<CpuInfoEntry> parse_cpuinfo(std::string_view text) {
  std::vector<CpuInfoEntry> out;
  CpuInfoEntry current;
  bool open_block = false;
  auto flush = [&] {
    if (open_block) out.push_back(std::move(current));
    // Moving leaves the numbers and optionals with their old values, so without this reset one
    // processor's ids would carry over to the next.
    current = CpuInfoEntry{};
    open_block = false;
  };
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // One past the end marks that the last line was handled; pos equal to the size still allows a
    // final empty line, which has no colon and is skipped.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, colon));
    std::string_view value = trim(line.substr(colon + 1));
    if (key == "processor") {
      flush();
      open_block = true;
      // flush() has already stored the previous block, so out.size() is this block's position and
      // serves when the number is unreadable.
      current.processor = static_cast<uint32_t>(parse_u64(value).value_or(out.size()));
      continue;
    }
    if (!open_block) continue;
    // "model name" replaces any brand found so far; the two other keys fill in only while there is
    // none.
    if (key == "model name" || ((key == "Processor" || key == "cpu model") && current.brand.empty())) {
      current.brand = std::string(value);
    } else if (key == "vendor_id") {
      current.vendor = std::string(value);
    } else if (key == "cpu MHz") {
      current.mhz = parse_double(value);
    } else if (key == "physical id") {
      current.physical_id = parse_i64(value);
    } else if (key == "core id") {
      current.core_id = parse_i64(value);
    }
  }
  // The last block has no following "processor" line to close it.
  flush();
  return out;
}

// Hardware threads of one core share a pair, and the set keeps it once: (0,0), (0,1), (0,0), (0,1)
// count as 2. Without a physical id the core is placed in package 0; entries without a core id are
// passed over.
std::optional<uint64_t> count_physical_cores(const std::vector<CpuInfoEntry>& entries) {
  std::set<std::pair<int64_t, int64_t>> cores;
  for (const auto& e : entries) {
    if (!e.core_id) continue;
    cores.emplace(e.physical_id.value_or(0), *e.core_id);
  }
  if (cores.empty()) return std::nullopt;
  return cores.size();
}

MemInfo parse_meminfo(std::string_view text) {
  MemInfo m;
  std::optional<uint64_t> available;
  size_t pos = 0;
  std::string_view line;
  while (next_line(text, pos, line)) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    auto fields = split_fields(line.substr(colon + 1));
    if (fields.empty()) continue;
    uint64_t value = parse_u64(fields[0]).value_or(0);
    // The kernel's "kB" stands for 1024 bytes, so "16 kB" becomes 16384. A value without the unit
    // is taken as it is.
    if (fields.size() > 1 && fields[1] == "kB") value = saturating_mul(value, 1024);
    if (key == "MemTotal")
      m.total = value;
    else if (key == "MemFree")
      m.free = value;
    else if (key == "MemAvailable")
      available = value;
    else if (key == "SwapTotal")
      m.swap_total = value;
    else if (key == "SwapFree")
      m.swap_free = value;
  }
  // Kernels before 3.14 do not estimate it; free memory is the cautious stand-in.
  m.available = available.value_or(m.free);
  return m;
}

// Reads the 1, 5 and 15 minute averages in that order and ignores the fields after them. A missing
// or unreadable one is 0.
std::array<double, 3> parse_loadavg(std::string_view text) {
  std::array<double, 3> load{0.0, 0.0, 0.0};
  auto fields = split_fields(text);
  for (size_t i = 0; i < 3 && i < fields.size(); ++i) load[i] = parse_double(fields[i]).value_or(0.0);
  return load;
}

std::optional<uint64_t> parse_uptime(std::string_view text) {
  auto fields = split_fields(text);
  if (fields.empty()) return std::nullopt;
  auto v = parse_double(fields[0]);
  // The negated comparison also turns away NaN, and the upper bound lies below 2^64, about
  // 1.84e19, so the cast is defined. "12345.67" gives 12345.
  if (!v || !(*v >= 0) || *v >= 1.8e19) return std::nullopt;
  return static_cast<uint64_t>(*v);
}

}  // namespace velmora::monitoring::procfs
