#pragma once
// The monitoring subsystem's rows of the command table: CPU, memory, network, processes and disk
// input/output.
#include <memory>

#include "core/commands.hpp"

namespace velmora::monitoring {

class MonitorState;  // monitoring/monitor_state.hpp

// The live figures share `monitor` between calls (usage is a difference between two refreshes).
CommandRows command_rows(std::shared_ptr<MonitorState> monitor);

}  // namespace velmora::monitoring
