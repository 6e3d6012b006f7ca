#pragma once
// Sampling state of the monitoring commands; filled in with the monitoring feature.
#include <memory>

#include "core/states.hpp"

namespace velmora {

class MonitorState {
 public:
  MonitorState() = default;
};

}  // namespace velmora
