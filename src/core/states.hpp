#pragma once
// The two states shared by every call, created once at start-up.
#include <atomic>
#include <memory>

namespace velmora {

// Control flags of the deep scan; the scan polls them between entries.
struct ScannerState {
  std::shared_ptr<std::atomic<bool>> is_cancelled = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> is_paused = std::make_shared<std::atomic<bool>>(false);
};

class MonitorState;  // monitoring/monitor_state.hpp
std::shared_ptr<MonitorState> create_monitor_state();

}  // namespace velmora
