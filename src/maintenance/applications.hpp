#pragma once
// Installed applications: desktop entries of the system's and the user's folders, then the Flatpak and Snap listings for
// what no entry supplied, merged by id (first one wins) and sorted by name.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "maintenance/records.hpp"

namespace velmora::maintenance::apps {

struct AppScanSources {
  std::vector<std::string> desktop_dirs;   // read in this order
  std::optional<std::string> search_path;  // where flatpak and snap are looked up; nullopt: $PATH
  std::chrono::milliseconds program_deadline = std::chrono::seconds(30);
};

// The applications of one scan by id: whoever is entered first keeps the id.
class AppCatalog {
 public:
  bool contains(const std::string& id) const { return ids_.count(id) != 0; }
  bool add(maintenance::InstalledApp app);
  const std::vector<maintenance::InstalledApp>& apps() const { return apps_; }
  // Sorted by lower-cased name, byte-wise, stable.
  std::vector<maintenance::InstalledApp> take_sorted();

 private:
  std::vector<maintenance::InstalledApp> apps_;
  std::unordered_set<std::string> ids_;
};

// "Flatpak", "Snap", "User Desktop" or "System Package", judged on the whole path text.
std::string package_type_for_path(std::string_view path);

// The output of `flatpak list --app --columns=application,name,version,size` (valid UTF-8).
void add_flatpak_listing(AppCatalog& catalog, std::string_view output);

// The output of `snap list` (valid UTF-8); its first line is the header.
void add_snap_listing(AppCatalog& catalog, std::string_view output);

std::vector<maintenance::InstalledApp> scan_installed_applications(const AppScanSources& sources);
std::vector<maintenance::InstalledApp> scan_installed_applications();

}  // namespace velmora::maintenance::apps
