// smartctl -H as the drive health report judges it: exit status bits and the output's verdict.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "health/reports.hpp"

using namespace velmora;
namespace health = velmora::health;
using Outcome = velmora::platform::spawn::CaptureResult::Outcome;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: how the program ended; second: its exit status; the rest: what it printed.
  platform::spawn::CaptureResult run;
  run.outcome = static_cast<Outcome>(data[0] % 4);
  run.exit_status = data[1];
  run.out.assign(reinterpret_cast<const char*>(data) + 2, size - 2);

  health::SmartVerdict v = health::smart_verdict(run);
  VELMORA_FUZZ_CHECK(v.smart_status == "Passed" || v.smart_status == "Warning" ||
                     v.smart_status == "Unavailable");
  VELMORA_FUZZ_CHECK(v.is_available == (v.smart_status != "Unavailable"));
  VELMORA_FUZZ_CHECK(platform::text::is_valid_utf8(v.message));
  // A drive that said FAILED, or a status with trouble bits, is never reported healthy.
  if (run.out.find("FAILED") != std::string::npos || (run.exit_status & 0xf8)) {
    VELMORA_FUZZ_CHECK(v.smart_status != "Passed");
  }
  if (run.outcome != Outcome::exited || (run.exit_status & 0x07)) {
    VELMORA_FUZZ_CHECK(v.smart_status == "Unavailable");
  }
  return 0;
}
