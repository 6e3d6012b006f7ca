#pragma once
// Records of the cleanup catalogue, the cleanup execution, the user's trash, the installed
// applications, the application-leftovers review and the autostart entries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/record_json.hpp"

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

// One installed application, from a desktop entry or from the Flatpak / Snap listings.
struct InstalledApp {
  std::string id;
  std::string name;
  std::optional<std::string> generic_name;
  std::optional<std::string> comment;
  std::optional<std::string> version;
  std::string package_type;  // "System Package", "User Desktop", "Flatpak" or "Snap"
  std::optional<std::string> exec;
  std::optional<std::string> icon_name_or_path;
  std::optional<std::string> desktop_file_path;
  std::optional<std::string> install_location;
  std::optional<uint64_t> estimated_size_bytes;
  std::optional<std::string> estimated_size_readable;
  std::vector<std::string> categories;
  bool is_removable = false;
  std::optional<int64_t> last_modified;
};

// One path left behind in the user's configuration, cache, data or state folder.
struct AppLeftoverItem {
  std::string path;
  std::string category;  // "Configuration", "Cache", "Application Data" or "State"
  uint64_t size_bytes = 0;
  std::string size_readable;
  uint64_t file_count = 0;
  bool is_selected = true;
};

// The leftover paths that share one entry name across those folders.
struct AppLeftoverCandidate {
  std::string app_name;
  std::string app_id;
  bool is_app_installed = false;
  uint64_t total_size_bytes = 0;
  std::string total_size_readable;
  std::vector<AppLeftoverItem> items;
};

struct StartupItem {
  std::string id;  // the full path, same text as file_path
  std::string name;
  std::string exec;  // never empty
  std::optional<std::string> comment;
  std::string file_path;
  bool is_enabled = true;
  std::string source_type;  // "User Autostart" or "System Autostart"
  bool is_editable = false;
};

// to_json(record) → Json for the commands; the overloads below are written in records.cpp.
using platform::to_json;
void to_json(Json& json, const CleanupItem& record);
void to_json(Json& json, const CleanupCategory& record);
void to_json(Json& json, const CleanupScanResult& record);
void to_json(Json& json, const CleanupActionResult& record);
void to_json(Json& json, const TrashItem& record);
void to_json(Json& json, const TrashOverview& record);
void to_json(Json& json, const InstalledApp& record);
void to_json(Json& json, const AppLeftoverItem& record);
void to_json(Json& json, const AppLeftoverCandidate& record);
void to_json(Json& json, const StartupItem& record);

}  // namespace velmora::maintenance
