#include "commands/registry.hpp"

namespace velmora {

void register_path_commands(CommandTable& table) {}

}  // namespace velmora
