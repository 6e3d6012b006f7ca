// One process's files: /proc/<pid>/stat (the name in parentheses may hold anything, including
// spaces and parentheses), the Uid line of status, and the NUL-separated cmdline.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "monitoring/procfs_processes.hpp"

using namespace velmora;
namespace procfs = velmora::monitoring::procfs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto stat = procfs::parse_pid_stat(text)) {
    VELMORA_FUZZ_CHECK(stat->name.size() <= text.size());
    VELMORA_FUZZ_CHECK(text.find(stat->name) != std::string_view::npos);
    Json row = {{"name", platform::text::lossy_utf8(stat->name)},
                {"status", procfs::status_text(stat->state)},
                {"ppid", stat->ppid},
                {"cpu", stat->cpu_ticks},
                {"rss", stat->rss_pages}};
    fuzz::check_serializes(row);
  }

  (void)procfs::parse_status_uid(text);

  auto args = procfs::parse_cmdline(text);
  size_t total = 0;
  for (const auto& a : args) {
    VELMORA_FUZZ_CHECK(a.find('\0') == std::string::npos);
    total += a.size();
  }
  VELMORA_FUZZ_CHECK(total <= text.size());
  return 0;
}
