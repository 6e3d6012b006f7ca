#include "core/commands.hpp"

#include <cstring>

namespace velmora {
namespace {

constexpr std::array<std::string_view, kCommandCount> kNames = {
    "open_file",
    "reveal_path",
    "empty_trash",
    "kill_process",
    "get_processes",
    "get_cpu_usage",
    "list_directory",
    "get_large_files",
    "find_duplicates",
    "execute_cleanup",
    "get_trash_items",
    "get_system_info",
    "get_mount_points",
    "get_treemap_data",
    "get_memory_usage",
    "get_large_folders",
    "get_hardware_info",
    "get_network_stats",
    "start_storage_scan",
    "pause_storage_scan",
    "delete_file_safely",
    "restore_trash_item",
    "get_storage_health",
    "cancel_storage_scan",
    "resume_storage_scan",
    "get_storage_overview",
    "get_disk_io_stats_cmd",
    "scan_cleanup_candidates",
    "get_startup_applications",
    "get_application_leftovers",
    "get_installed_applications",
    "toggle_startup_application",
};

constexpr size_t kMinLen = 9, kMaxLen = 26;

// Per length: the first index into kNames and how many names share that length. kNames is
// ordered by length, so each group is one contiguous run.
struct Group {
  int first = 0;
  int count = 0;
};

constexpr std::array<Group, kMaxLen + 1> make_groups() {
  std::array<Group, kMaxLen + 1> groups{};
  for (int i = 0; i < kCommandCount; ++i) {
    auto& g = groups[kNames[static_cast<size_t>(i)].size()];
    if (g.count == 0) g.first = i;
    ++g.count;
  }
  return groups;
}

constexpr auto kGroups = make_groups();

static_assert([] {
  for (int i = 1; i < kCommandCount; ++i)
    if (kNames[static_cast<size_t>(i)].size() < kNames[static_cast<size_t>(i - 1)].size()) return false;
  return true;
}(), "names must be grouped by length");
static_assert(kGroups[10].count == 0 && kGroups[22].count == 0);

// Whole-name comparison, eight bytes at a time; memcmp on fixed lengths compiles to word loads.
bool same(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

std::optional<CommandId> match_command(std::string_view name) {
  if (name.size() < kMinLen || name.size() > kMaxLen) return std::nullopt;
  const Group& g = kGroups[name.size()];
  for (int i = g.first; i < g.first + g.count; ++i) {
    if (same(name, kNames[static_cast<size_t>(i)])) return static_cast<CommandId>(i);
  }
  return std::nullopt;
}

std::string_view command_name(CommandId id) { return kNames[static_cast<size_t>(id)]; }

}  // namespace velmora
