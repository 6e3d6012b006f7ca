#pragma once
// The deep scan's control flags, shared by every call for the life of the window: the scan
// commands set them on the main thread, a running scan polls them between entries.
#include <atomic>
#include <memory>

namespace velmora::storage {

struct ScannerState {
  std::shared_ptr<std::atomic<bool>> is_cancelled = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> is_paused = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace velmora::storage
