#pragma once
// The maintenance subsystem's rows of the command table: the cleanup catalogue and its execution,
// the trash, installed applications, application leftovers and autostart entries.
#include "core/commands.hpp"

namespace velmora::maintenance {

CommandRows command_rows();

}  // namespace velmora::maintenance
