#pragma once
// The logical CPUs: brand and vendor once, usage and frequency on each refresh.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitoring/procfs.hpp"

namespace velmora::monitoring::procfs {

struct Cpu {
  uint32_t id = 0;  // N of /proc/stat's "cpuN"
  std::string brand;
  std::string vendor;
  float usage = 0.0f;  // percent since the previous refresh
  uint64_t frequency_mhz = 0;
};

class CpuTable {
 public:
  // Lists the CPUs with brand, vendor and frequency, and takes the first reading of their times,
  // so the first refresh reports usage since now.
  explicit CpuTable(const SystemSource& source);

  // Usage since the previous refresh (or creation), and current frequencies.
  void refresh(const SystemSource& source);

  const std::vector<Cpu>& cpus() const { return cpus_; }
  float overall_usage() const { return overall_usage_; }
  std::optional<uint64_t> physical_core_count() const { return physical_cores_; }

 private:
  void read_frequencies(const SystemSource& source, const std::vector<CpuInfoEntry>* known);
  void describe(const std::vector<CpuInfoEntry>& info);

  std::vector<Cpu> cpus_;
  std::vector<CpuTimes> last_times_;
  CpuTimes last_overall_;
  float overall_usage_ = 0.0f;
  std::optional<uint64_t> physical_cores_;
};

}  // namespace velmora::monitoring::procfs
