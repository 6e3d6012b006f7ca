#pragma once
// The deep scan: categories, extensions, largest files and folders of one tree, with live
// progress and pause / resume / cancel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "storage/scanner_state.hpp"
#include "storage/records.hpp"
#include "platform/result.hpp"

namespace velmora::storage::deep_scan {

// Delivers one event (name, JSON payload text); called from worker threads.
using EventSink = std::function<void(const std::string& event, const std::string& payload_json)>;

// What a test may watch of a running scan; the program passes none.
struct ScanHooks {
  // Called each time a control poll finds the scan paused, just before it waits (from whichever
  // thread polls).
  std::function<void()> on_paused_poll;
};

inline constexpr uint32_t kDefaultScanDepth = 20;

// Walks options.target_path once, its directories listed on all cores, and reports where its
// bytes are, with the answer of the plain depth-first walk (entry after entry). Emits
// "scan-progress" at most every 100 ms and a final event before returning a result; nothing
// after a cancel.
//
// The caller clears the state's flags when the scan is requested (on the thread that also
// handles pause / cancel), so a cancel sent right after the start is not lost; the scan itself
// only reads them.
Result<storage::StorageScanResult> perform_deep_scan(const EventSink& emit,
                                                              const storage::ScanOptions& options,
                                                              std::shared_ptr<ScannerState> state,
                                                              const ScanHooks& hooks = {});

}  // namespace velmora::storage::deep_scan
