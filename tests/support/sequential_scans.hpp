#pragma once
// Sequential reference engines for the deep scan and the treemap: the plain depth-first walk,
// one entry after another, giving the answers the parallel engines of the product must match
// (same entries, same order among equal sizes, the same events and cancel rules).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/result.hpp"
#include "storage/deep_scan.hpp"
#include "storage/records.hpp"
#include "storage/scanner_state.hpp"

namespace velmora::test {

// perform_deep_scan, entry after entry (same checks, events, pause and cancel).
Result<storage::StorageScanResult> sequential_deep_scan(const storage::deep_scan::EventSink& emit,
                                                        const storage::ScanOptions& options,
                                                        std::shared_ptr<storage::ScannerState> state,
                                                        const storage::deep_scan::ScanHooks& hooks = {});

// get_treemap_data_task, listing one directory after another and measuring each node at the
// depth limit with a walk of its own.
Result<storage::TreemapNode> sequential_treemap(const std::string& target, uint32_t max_depth);

}  // namespace velmora::test
