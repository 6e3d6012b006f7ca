#pragma once
// Records of the storage feature: drives, the storage overview, the deep scan's answer, its
// category rows and its progress event, and the options of one deep scan.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "storage/records_files.hpp"

namespace velmora::storage {

struct DriveInfo {
  std::string name;
  std::string mount_point;
  uint64_t total_space = 0;
  uint64_t available_space = 0;
  uint64_t used_space = 0;
  std::string file_system;
  bool is_removable = false;
  bool is_root = false;
  double usage_percentage = 0.0;
};

struct CategorySize {
  std::string name;
  uint64_t bytes = 0;
  std::string formatted;
  uint64_t file_count = 0;
  double percentage = 0.0;
  std::string color;
};

// `categories` is always empty and the three counters always 0 in this answer.
struct StorageOverview {
  uint64_t total_space = 0;
  uint64_t used_space = 0;
  uint64_t free_space = 0;
  double usage_percentage = 0.0;
  std::optional<DriveInfo> root_drive;
  std::vector<DriveInfo> drives;
  std::vector<CategorySize> categories;
  uint64_t total_files_scanned = 0;
  uint64_t total_folders_scanned = 0;
  uint64_t scan_time_ms = 0;
};

// Payload of the "scan-progress" event.
struct ScanProgressEvent {
  std::string current_path;
  uint64_t files_scanned = 0;
  uint64_t folders_scanned = 0;
  uint64_t bytes_scanned = 0;
  std::optional<double> progress_percent;  // null while running, 100.0 in the final event
  std::string phase;
  bool is_complete = false;
};

struct StorageScanResult {
  std::string root_path;
  uint64_t total_bytes = 0;
  uint64_t file_count = 0;
  uint64_t folder_count = 0;
  uint64_t duration_ms = 0;
  std::vector<CategorySize> categories;
  std::map<std::string, uint64_t> extension_stats;  // key order is not part of the contract
  std::vector<storage::LargeFileItem> largest_files;
  std::vector<storage::LargeFolderItem> largest_folders;
};

// The options of one deep scan; never serialized.
struct ScanOptions {
  std::string target_path;
  std::optional<uint32_t> max_depth;  // absent: the scan's default (20)
  bool scan_hidden = false;
  std::vector<std::string> excluded_paths;
};

nlohmann::ordered_json to_json(const DriveInfo& r);
nlohmann::ordered_json to_json(const CategorySize& r);
nlohmann::ordered_json to_json(const StorageOverview& r);
nlohmann::ordered_json to_json(const ScanProgressEvent& r);
nlohmann::ordered_json to_json(const StorageScanResult& r);

}  // namespace velmora::storage
