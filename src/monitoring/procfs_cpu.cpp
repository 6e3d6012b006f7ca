/*
 * Builds the list of logical CPUs from /proc/stat and derives usage from the difference between
 * two readings of their time counters. The constructor fills cpus_ and the baseline last_times_
 * from the same parse, so index i means the same CPU in both; refresh relies on this and rebuilds
 * the whole table when the ids differ. Brand, vendor and core count are settled at construction,
 * while frequencies are read again on each refresh.
 */
#include "monitoring/procfs_cpu.hpp"

#include <set>
#include <utility>

namespace velmora::monitoring::procfs {

namespace {

std::vector<CpuInfoEntry> read_cpuinfo(const SystemSource& source) {
  auto text = read_file(source.path("proc/cpuinfo"));
  return text ? parse_cpuinfo(*text) : std::vector<CpuInfoEntry>{};
}

const CpuInfoEntry* find_processor(const std::vector<CpuInfoEntry>& info, uint32_t id) {
  for (const auto& e : info) {
    if (e.processor == id) return &e;
  }
  return nullptr;
}

// sysfs topology, for kernels whose cpuinfo names no core ids (most non-x86 ones).
std::optional<uint64_t> count_cores_from_topology(const SystemSource& source, const std::vector<Cpu>& cpus) {
  // Hardware threads of one core share a pair and collapse into one element. The package is part
  // of the key because core ids repeat between sockets: two packages with cores 0 to 3 give 8
  // pairs, not 4.
  std::set<std::pair<uint64_t, uint64_t>> cores;
  for (const auto& cpu : cpus) {
    std::string dir = source.path("sys/devices/system/cpu/cpu" + std::to_string(cpu.id) + "/topology/");
    auto core = read_trimmed(dir + "core_id");
    if (!core) continue;
    auto package = read_trimmed(dir + "physical_package_id");
    auto core_id = parse_u64(*core);
    if (!core_id) continue;
    cores.emplace(package ? parse_u64(*package).value_or(0) : 0, *core_id);
  }
  if (cores.empty()) return std::nullopt;
  return cores.size();
}

}  // namespace

CpuTable::CpuTable(const SystemSource& source) {
  auto stat = read_file(source.path("proc/stat"));
  StatTimes times = stat ? parse_proc_stat(*stat) : StatTimes{};
  for (uint32_t id : times.cpu_ids) cpus_.push_back(Cpu{id, {}, {}, 0.0f, 0});
  last_times_ = std::move(times.per_cpu);
  last_overall_ = times.overall.value_or(CpuTimes{});

  std::vector<CpuInfoEntry> info = read_cpuinfo(source);
  describe(info);
  physical_cores_ = count_physical_cores(info);
  // The topology is only a fallback; if it names no core either, the count stays unset rather than
  // 0.
  if (!physical_cores_) physical_cores_ = count_cores_from_topology(source, cpus_);
  read_frequencies(source, &info);
}

void CpuTable::describe(const std::vector<CpuInfoEntry>& info) {
  for (auto& cpu : cpus_) {
    const CpuInfoEntry* e = find_processor(info, cpu.id);
    // Some kernels write the model once for all processors.
    if (!e && !info.empty()) e = &info.front();
    if (!e) continue;
    cpu.brand = e->brand;
    cpu.vendor = e->vendor;
  }
}

// The constructor passes the cpuinfo it has already parsed. refresh passes null, so the file is
// read only once some CPU lacks a usable cpufreq value, and that one reading then serves the
// remaining CPUs of the loop.
void CpuTable::read_frequencies(const SystemSource& source, const std::vector<CpuInfoEntry>* known) {
  std::vector<CpuInfoEntry> loaded;
  for (auto& cpu : cpus_) {
    auto khz = read_trimmed(
        source.path("sys/devices/system/cpu/cpu" + std::to_string(cpu.id) + "/cpufreq/scaling_cur_freq"));
    if (khz) {
      if (auto v = parse_u64(*khz)) {
        // cpufreq reports kHz, so 2400000 becomes 2400.
        cpu.frequency_mhz = *v / 1000;
        continue;
      }
    }
    // Without cpufreq (virtual machines, some ARM boards) the kernel still tells in cpuinfo.
    if (!known) {
      loaded = read_cpuinfo(source);
      known = &loaded;
    }
    const CpuInfoEntry* e = find_processor(*known, cpu.id);
    // The bounds keep the cast within the range of uint64_t, and a NaN fails both comparisons. The
    // fraction is dropped: 2399.998 becomes 2399.
    cpu.frequency_mhz = e && e->mhz && *e->mhz > 0 && *e->mhz < 1e12 ? static_cast<uint64_t>(*e->mhz) : 0;
  }
}

void CpuTable::refresh(const SystemSource& source) {
  auto stat = read_file(source.path("proc/stat"));
  if (!stat) {
    // The baselines stay as they are, so the next successful refresh measures across the gap.
    for (auto& cpu : cpus_) cpu.usage = 0.0f;
    overall_usage_ = 0.0f;
    read_frequencies(source, nullptr);
    return;
  }
  StatTimes times = parse_proc_stat(*stat);
  bool same_cpus = times.cpu_ids.size() == cpus_.size();
  for (size_t i = 0; same_cpus && i < cpus_.size(); ++i) same_cpus = cpus_[i].id == times.cpu_ids[i];
  if (!same_cpus) {
    // A CPU went on- or offline: start over with the new set.
    *this = CpuTable(source);
    // The rebuilt table holds new baselines, so usage reads 0 until the next refresh.
    return;
  }
  float sum = 0.0f;
  for (size_t i = 0; i < cpus_.size(); ++i) {
    cpus_[i].usage = usage_between(last_times_[i], times.per_cpu[i]);
    sum += cpus_[i].usage;
  }
  if (times.overall) {
    overall_usage_ = usage_between(last_overall_, *times.overall);
    last_overall_ = *times.overall;
  } else {
    // Without the aggregate line the overall figure is the plain mean: CPUs at 20 and 60 percent
    // give 40.
    overall_usage_ = cpus_.empty() ? 0.0f : sum / static_cast<float>(cpus_.size());
  }
  last_times_ = std::move(times.per_cpu);
  read_frequencies(source, nullptr);
}

}  // namespace velmora::monitoring::procfs
