/*
 * Adds no workers: the table passes through as it came.
 */
#include "commands/registry.hpp"

namespace velmora {

void register_cleanup_commands(CommandTable& table) {}

}  // namespace velmora
