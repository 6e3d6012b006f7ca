// Desktop entry files as the installed-applications list reads them (the launcher rules) and the
// white-space helpers they share with the autostart entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "maintenance/desktop_entry.hpp"
#include "platform/record_json.hpp"

using namespace velmora;
namespace de = velmora::maintenance::desktop_entry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  // Files that are not valid UTF-8 are skipped before parsing; the parser only ever sees text.
  const std::string content = platform::text::lossy_utf8(raw);

  if (auto entry = de::parse_desktop_entry(content)) {
    VELMORA_FUZZ_CHECK(!entry->name.empty());
    Json record = {{"name", entry->name},
                   {"generic_name", platform::wire_json(entry->generic_name)},
                   {"comment", platform::wire_json(entry->comment)},
                   {"exec", platform::wire_json(entry->exec)},
                   {"icon", platform::wire_json(entry->icon)},
                   {"categories", entry->categories}};
    fuzz::check_serializes(record);
  }

  std::string_view trimmed = de::trim_space(content);
  VELMORA_FUZZ_CHECK(trimmed.size() <= content.size());
  VELMORA_FUZZ_CHECK(platform::text::is_valid_utf8(trimmed));
  VELMORA_FUZZ_CHECK(de::leading_space(content) <= content.size());
  for (std::string_view word : de::split_whitespace(content)) {
    VELMORA_FUZZ_CHECK(!word.empty());
    VELMORA_FUZZ_CHECK(platform::text::is_valid_utf8(word));
  }
  auto [key, line] = fuzz::split_at(content, '\n');
  VELMORA_FUZZ_CHECK(de::strip_key(line, key).size() <= line.size());
  return 0;
}
