/*
 * Makes no entries in the command table handed to it.
 */
#include "commands/registry.hpp"

namespace velmora {

void register_finder_commands(CommandTable& table) {}

}  // namespace velmora
