// lspci's default listing as the hardware report reads it (display adapters only).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "health/records.hpp"
#include "health/reports.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The report makes lspci's output valid UTF-8 before parsing it.
  const std::string out =
      platform::text::lossy_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  Json list = Json::array();
  for (const auto& gpu : health::parse_lspci(out)) {
    VELMORA_FUZZ_CHECK(platform::text::is_valid_utf8(gpu.name));
    list.push_back(to_json(gpu));
  }
  fuzz::check_serializes(list);
  return 0;
}
