#include "monitoring/system_snapshot.hpp"

#include <utility>

namespace velmora::monitoring::procfs {

MemInfo read_memory(const SystemSource& source) {
  auto text = read_file(source.path("proc/meminfo"));
  return text ? parse_meminfo(*text) : MemInfo{};
}

SystemSnapshot::SystemSnapshot(SystemSource source)
    : source_(std::move(source)), cpu_(source_), memory_(read_memory(source_)) {
  processes_.refresh(source_, cpu_.cpus().size());
}

void SystemSnapshot::refresh_cpu() { cpu_.refresh(source_); }

void SystemSnapshot::refresh_memory() { memory_ = read_memory(source_); }

void SystemSnapshot::refresh_processes() {
  cpu_.refresh(source_);
  processes_.refresh(source_, cpu_.cpus().size());
}

std::array<double, 3> SystemSnapshot::load_average() const {
  auto text = read_file(source_.path("proc/loadavg"));
  return text ? parse_loadavg(*text) : std::array<double, 3>{0.0, 0.0, 0.0};
}

}  // namespace velmora::monitoring::procfs
