/*
 * Registers no workers, so the table is the same after the call.
 */
#include "commands/registry.hpp"

namespace velmora {

void register_monitor_commands(CommandTable& table) {}

}  // namespace velmora
