/*
 * The rows work alike: a body takes nothing from the caller's arguments, gathers its report when
 * the command runs and answers with it as JSON, so no report is cached here.
 */
#include "health/commands.hpp"

#include "health/reports.hpp"

namespace velmora::health {

CommandRows command_rows() {
  return {
      Command::worker("get_system_info",
                      [](const CommandContext&) { return Answer::value(to_json(health::get_system_overview_info())); }),
      Command::worker("get_hardware_info",
                      [](const CommandContext&) { return Answer::value(to_json(health::get_hardware_details())); }),
      Command::worker("get_storage_health",
                      [](const CommandContext&) { return Answer::value(to_json(health::get_storage_health_data())); }),
  };
}

}  // namespace velmora::health
