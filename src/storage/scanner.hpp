#pragma once
// The deep scan (categories, extensions, largest files and folders of one tree, with live
// progress and pause / resume / cancel) and the treemap hierarchy.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "storage/scanner_state.hpp"
#include "storage/records.hpp"
#include "platform/result.hpp"

namespace velmora::storage::scanner {

// Delivers one event (name, JSON payload text); called from worker threads.
using EventSink = std::function<void(const std::string& event, const std::string& payload_json)>;

enum class Engine {
  parallel,    // directories listed on all cores; the answer of the sequential order
  sequential,  // the plain depth-first walk, one entry after another (reference)
};

// What a test may watch of a running scan; the program passes none.
struct ScanHooks {
  // Called each time a control poll finds the scan paused, just before it waits (from whichever
  // thread polls).
  std::function<void()> on_paused_poll;
};

inline constexpr uint32_t kDefaultScanDepth = 20;
inline constexpr uint32_t kTreemapDepthLimit = 64;

// Walks options.target_path once and reports where its bytes are. Emits "scan-progress" at
// most every 100 ms and a final event before returning a result; nothing after a cancel.
//
// The caller clears the state's flags when the scan is requested (on the thread that also
// handles pause / cancel), so a cancel sent right after the start is not lost; the scan itself
// only reads them.
Result<storage::StorageScanResult> perform_deep_scan(const EventSink& emit,
                                                              const storage::ScanOptions& options,
                                                              std::shared_ptr<ScannerState> state,
                                                              Engine engine = Engine::parallel,
                                                              const ScanHooks& hooks = {});

// The node of `path` at `depth`: listed down to `max_depth`, measured whole at the limit.
// Never fails; whatever cannot be read is a zero-valued node.
storage::TreemapNode build_treemap(const std::string& path, uint32_t depth, uint32_t max_depth,
                                        Engine engine = Engine::parallel);

// Checks the target, then builds its tree ("Target path '<p>' does not exist" when missing).
// max_depth is clamped to kTreemapDepthLimit.
Result<storage::TreemapNode> get_treemap_data_task(const std::string& target, uint32_t max_depth,
                                                        Engine engine = Engine::parallel);

}  // namespace velmora::storage::scanner
