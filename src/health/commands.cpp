#include "health/reports.hpp"

#include "app/command_registry.hpp"

namespace velmora {

void register_health_commands(CommandTable& table) {
  namespace health = health;
  table.set_worker(CommandId::get_system_info, [](const Args&, const CommandContext&) {
    return Answer::value(to_json(health::get_system_overview_info()));
  });
  table.set_worker(CommandId::get_hardware_info, [](const Args&, const CommandContext&) {
    return Answer::value(to_json(health::get_hardware_details()));
  });
  table.set_worker(CommandId::get_storage_health, [](const Args&, const CommandContext&) {
    return Answer::value(to_json(health::get_storage_health_data()));
  });
}

}  // namespace velmora
