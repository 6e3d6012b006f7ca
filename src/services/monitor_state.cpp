/*
 * Creates a new, separately owned monitor state on each call.
 */
#include "services/monitor_state.hpp"

namespace velmora {

std::shared_ptr<MonitorState> create_monitor_state() { return std::make_shared<MonitorState>(); }

}  // namespace velmora
