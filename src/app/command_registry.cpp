#include "app/command_registry.hpp"

namespace velmora {

void register_all_commands(CommandTable& table) {
  register_scan_control_commands(table);
  register_scan_commands(table);
  register_path_commands(table);
  register_drive_commands(table);
  register_finder_commands(table);
  register_cleanup_commands(table);
  register_application_commands(table);
  register_monitor_commands(table);
  register_health_commands(table);
}

}  // namespace velmora
