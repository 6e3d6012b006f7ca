#pragma once
// The 32 command names and their fixed-length matcher.
#include <array>
#include <optional>
#include <string_view>

namespace velmora {

enum class CommandId : int {
  open_file,
  reveal_path,
  empty_trash,
  kill_process,
  get_processes,
  get_cpu_usage,
  list_directory,
  get_large_files,
  find_duplicates,
  execute_cleanup,
  get_trash_items,
  get_system_info,
  get_mount_points,
  get_treemap_data,
  get_memory_usage,
  get_large_folders,
  get_hardware_info,
  get_network_stats,
  start_storage_scan,
  pause_storage_scan,
  delete_file_safely,
  restore_trash_item,
  get_storage_health,
  cancel_storage_scan,
  resume_storage_scan,
  get_storage_overview,
  get_disk_io_stats_cmd,
  scan_cleanup_candidates,
  get_startup_applications,
  get_application_leftovers,
  get_installed_applications,
  toggle_startup_application,
};

inline constexpr int kCommandCount = 32;

// Exact, case-sensitive match of a whole name; no trimming, no prefixes.
std::optional<CommandId> match_command(std::string_view name);

std::string_view command_name(CommandId id);

}  // namespace velmora
