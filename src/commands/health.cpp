/*
 * Takes the command table and leaves every entry as it was.
 */
#include "commands/registry.hpp"

namespace velmora {

void register_health_commands(CommandTable& table) {}

}  // namespace velmora
