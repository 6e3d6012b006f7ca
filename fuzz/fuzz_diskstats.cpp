// /proc/diskstats as the disk read and write totals read it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "monitoring/records.hpp"
#include "monitoring/live_figures.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  monitoring::DiskIoInfo info = monitoring::disk_io_from(text);
  fuzz::check_serializes(to_json(info));
  // Nothing read is nothing counted.
  monitoring::DiskIoInfo none = monitoring::disk_io_from(std::nullopt);
  fuzz::check_serializes(to_json(none));
  return 0;
}
