#pragma once
// The health subsystem's rows of the command table: system overview, hardware and drive health.
#include "core/commands.hpp"

namespace velmora::health {

CommandRows command_rows();

}  // namespace velmora::health
