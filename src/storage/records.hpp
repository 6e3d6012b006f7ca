#pragma once
// Records of the storage feature: directory listings, large files and folders, the treemap,
// duplicate groups, drives, the storage overview, the deep scan's answer, its category rows and
// its progress event, and the options of one deep scan.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/record_json.hpp"

namespace velmora::storage {

struct FileItem {
  std::string path;
  std::string name;
  uint64_t size = 0;
  bool is_dir = false;
  std::optional<int64_t> modified;       // whole seconds since the epoch; null before it or unknown
  std::optional<std::string> extension;  // as found in the name, not lower-cased
  std::string category;
  std::optional<std::string> mime_type;  // always null
};

struct DirectoryListing {
  std::string current_path;
  std::optional<std::string> parent_path;
  uint64_t total_size = 0;
  std::vector<FileItem> items;
};

struct LargeFileItem {
  std::string path;
  std::string name;
  uint64_t size = 0;
  std::optional<int64_t> modified;
  std::string category;
  std::string readable_size;
};

struct LargeFolderItem {
  std::string path;
  std::string name;
  uint64_t size = 0;
  uint64_t file_count = 0;
  uint64_t folder_count = 0;
  std::string readable_size;
};

struct TreemapNode {
  std::string name;
  std::string path;
  uint64_t value = 0;
  bool is_dir = false;
  std::string category;
  uint64_t file_count = 0;
  std::vector<TreemapNode> children;
};

struct DuplicateFile {
  std::string path;
  std::string name;
  uint64_t size = 0;
  std::optional<int64_t> modified;
  std::string hash;
  bool is_original = false;
  bool selected = false;
};

struct DuplicateGroup {
  std::string hash;
  uint64_t size = 0;
  uint64_t reclaimable_size = 0;
  std::vector<DuplicateFile> files;
};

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
  std::vector<LargeFileItem> largest_files;
  std::vector<LargeFolderItem> largest_folders;
};

// The options of one deep scan; never serialized.
struct ScanOptions {
  std::string target_path;
  std::optional<uint32_t> max_depth;  // absent: the scan's default (20)
  bool scan_hidden = false;
  std::vector<std::string> excluded_paths;
};

// to_json(record) → Json for the commands; the overloads below are written in records.cpp.
using platform::to_json;
void to_json(Json& json, const FileItem& record);
void to_json(Json& json, const DirectoryListing& record);
void to_json(Json& json, const LargeFileItem& record);
void to_json(Json& json, const LargeFolderItem& record);
void to_json(Json& json, const TreemapNode& record);
void to_json(Json& json, const DuplicateFile& record);
void to_json(Json& json, const DuplicateGroup& record);
void to_json(Json& json, const DriveInfo& record);
void to_json(Json& json, const CategorySize& record);
void to_json(Json& json, const StorageOverview& record);
void to_json(Json& json, const ScanProgressEvent& record);
void to_json(Json& json, const StorageScanResult& record);

}  // namespace velmora::storage
