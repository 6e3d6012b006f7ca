/*
 * Sets nothing in the table, whose entries stay as they were.
 */
#include "commands/registry.hpp"

namespace velmora {

void register_drive_commands(CommandTable& table) {}

}  // namespace velmora
