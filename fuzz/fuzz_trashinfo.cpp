// .trashinfo records as the trash view reads them, and the percent-decoding of their Path=
// value into a restore target: a target is always absolute, with no "." or ".." component and
// no NUL byte, whatever the record holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "maintenance/trash.hpp"

using namespace velmora;
namespace trash = velmora::maintenance::trash;

namespace {

void check_target(std::string_view stored) {
  auto target = trash::decode_restore_path(stored);
  if (!target) return;
  VELMORA_FUZZ_CHECK(!target->empty() && target->front() == '/');
  VELMORA_FUZZ_CHECK(!platform::text::contains_nul(*target));
  VELMORA_FUZZ_CHECK(target->size() <= stored.size());
  std::string_view rest(*target);
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the slash
    size_t end = rest.find('/');
    std::string_view component = rest.substr(0, end);
    VELMORA_FUZZ_CHECK(component != "." && component != "..");
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  // Records are read only when they are valid UTF-8.
  const std::string content = platform::text::lossy_utf8(raw);
  trash::TrashInfo info = trash::parse_trash_info(content);
  if (info.path) check_target(*info.path);
  if (info.deletion_date) VELMORA_FUZZ_CHECK(platform::text::is_valid_utf8(*info.deletion_date));
  // The decoding alone, on any bytes.
  check_target(raw);
  return 0;
}
