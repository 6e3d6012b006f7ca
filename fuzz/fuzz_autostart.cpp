// Autostart entries: the listing's reading of one file, and the toggle's rewrite. After a rewrite
// the listing must report the state that was asked for (an entry switched off lists as off, one
// switched on under its ".desktop" name lists as on), and rewriting again
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "maintenance/records.hpp"
#include "maintenance/autostart.hpp"

using namespace velmora;
namespace startup = velmora::maintenance::autostart;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // First byte: which name the entry carries; the rest is the file.
  const bool disabled_name = data[0] & 1;
  const std::string name = disabled_name ? "app.desktop.disabled" : "app.desktop";
  const std::string content =
      platform::text::lossy_utf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  if (auto item = maintenance::autostart::parse_startup_entry(name, content)) {
    VELMORA_FUZZ_CHECK(!item->exec.empty());
    if (disabled_name) VELMORA_FUZZ_CHECK(!item->is_enabled);
    fuzz::check_serializes(to_json(*item));
  }

  for (bool enable : {false, true}) {
    const std::string once = maintenance::autostart::rewrite_autostart_content(content, enable);
    VELMORA_FUZZ_CHECK(platform::text::is_valid_utf8(once));
    // Rewriting again changes nothing: every line keeps its line end, the file its last one.
    VELMORA_FUZZ_CHECK(maintenance::autostart::rewrite_autostart_content(once, enable) == once);
    // Enabling renames a ".desktop.disabled" entry to its ".desktop" name.
    if (auto listed = maintenance::autostart::parse_startup_entry("app.desktop", once)) {
      VELMORA_FUZZ_CHECK(listed->is_enabled == enable);
    }
    // The rest of the file is kept: the Exec the listing finds does not change.
    auto before = maintenance::autostart::parse_startup_entry("app.desktop", content);
    auto after = maintenance::autostart::parse_startup_entry("app.desktop", once);
    VELMORA_FUZZ_CHECK(before.has_value() == after.has_value());
    if (before && after) VELMORA_FUZZ_CHECK(before->exec == after->exec);
  }
  return 0;
}
