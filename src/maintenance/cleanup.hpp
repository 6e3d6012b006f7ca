#pragma once
// The cleanup catalogue (measuring every known place where reclaimable data collects) and the
// execution of a chosen list of paths.
#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/records.hpp"

namespace velmora::maintenance::cleanup {

// What the catalogue reads from the outside; the command passes the real values.
struct ScanSources {
  std::string base;      // the home directory, or "/home" when there is none
  std::string temp_dir;  // where scratch entries are looked for ("/tmp")
  int64_t now_seconds = 0;  // the clock, whole seconds since the Unix epoch
};

// The real home (or "/home"), "/tmp" and the current time.
ScanSources real_scan_sources();

// Measures the whole catalogue; never fails, what cannot be read is left out.
maintenance::CleanupScanResult scan_all_cleanup_targets(const ScanSources& sources);
maintenance::CleanupScanResult scan_all_cleanup_targets();

// Handles each path in order: to the trash when `move_to_trash`, else removed for good.
// One message per refused or failed path; never fails as a whole.
maintenance::CleanupActionResult execute_safe_cleanup(std::vector<std::string> paths, bool move_to_trash);

}  // namespace velmora::maintenance::cleanup
