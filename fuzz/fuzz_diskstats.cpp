// /proc/diskstats as the disk read and write totals read it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "models/process.hpp"
#include "services/monitoring.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  models::DiskIoInfo info = services::monitoring::disk_io_from(text);
  fuzz::check_serializes(to_json(info));
  // Nothing read is nothing counted.
  models::DiskIoInfo none = services::monitoring::disk_io_from(std::nullopt);
  fuzz::check_serializes(to_json(none));
  return 0;
}
