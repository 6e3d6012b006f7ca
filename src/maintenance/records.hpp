#pragma once
// Records of the cleanup catalogue, the cleanup execution and the user's trash.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.hpp"

namespace velmora::maintenance {

// One measured place of the catalogue.
struct CleanupItem {
  std::string id;
  std::string name;
  std::string path;
  uint64_t size_bytes = 0;
  std::string size_readable;
  std::string category_id;
  std::string safety_level;  // "Safe" or "Review"
  std::string description;
  bool is_selected = false;
  uint64_t file_count = 0;
  std::optional<int64_t> last_modified;  // old downloads only
};

struct CleanupCategory {
  std::string id;
  std::string title;
  std::string description;
  bool default_selected = false;
  std::string safety_level;
  uint64_t total_bytes = 0;
  std::string total_readable;
  std::vector<CleanupItem> items;  // discovery order, never empty in a result
};

struct CleanupScanResult {
  uint64_t total_reclaimable_bytes = 0;
  std::string total_reclaimable_readable;
  uint64_t safe_reclaimable_bytes = 0;
  std::string safe_reclaimable_readable;
  std::vector<CleanupCategory> categories;
};

struct CleanupActionResult {
  bool success = true;
  uint64_t freed_bytes = 0;
  std::string freed_readable;
  uint64_t items_removed_count = 0;
  std::vector<std::string> errors;
};

// One entry of the trash's `files` directory.
struct TrashItem {
  std::string id;
  std::string name;
  std::string original_path;
  std::string trash_path;
  uint64_t size_bytes = 0;
  std::string size_readable;
  std::optional<std::string> deletion_date;
  bool is_dir = false;
};

struct TrashOverview {
  uint64_t total_bytes = 0;
  std::string total_readable;
  uint64_t file_count = 0;
  std::vector<TrashItem> items;  // largest first
};

Json to_json(const CleanupItem& item);
Json to_json(const CleanupCategory& category);
Json to_json(const CleanupScanResult& result);
Json to_json(const CleanupActionResult& result);
Json to_json(const TrashItem& item);
Json to_json(const TrashOverview& overview);

}  // namespace velmora::maintenance
