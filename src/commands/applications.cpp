/*
 * Leaves the command table it is given unchanged, setting no workers.
 */
#include "commands/registry.hpp"

namespace velmora {

void register_application_commands(CommandTable& table) {}

}  // namespace velmora
