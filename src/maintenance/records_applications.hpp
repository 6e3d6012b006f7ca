#pragma once
// Records of the installed-applications list and of the application-leftovers review.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.hpp"

namespace velmora::maintenance {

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

Json to_json(const InstalledApp& app);
Json to_json(const AppLeftoverItem& item);
Json to_json(const AppLeftoverCandidate& candidate);

}  // namespace velmora::maintenance
