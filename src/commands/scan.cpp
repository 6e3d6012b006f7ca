/*
 * Sets no workers and returns with the table untouched.
 */
#include "commands/registry.hpp"

namespace velmora {

void register_scan_commands(CommandTable& table) {}

}  // namespace velmora
