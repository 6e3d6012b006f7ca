#pragma once
// What sits directly inside the user's configuration, cache, data and state folders, grouped by
// entry name and judged against the installed applications, for review before removal. The
// desktop's own entries (menus, keyrings, the trash...), the trash and Velmora's own data folder
// under any name, and any folder holding either of them, are never offered.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/records.hpp"

namespace velmora::maintenance::apps {

using InstalledAppsSource = std::function<std::vector<maintenance::InstalledApp>()>;

// Groups sorted by total size, largest first (stable). `filter` keeps entries whose lower-cased
// name contains it lower-cased, and is applied before anything is measured. Without a home
// directory the result is empty and `installed` is not called.
std::vector<maintenance::AppLeftoverCandidate> scan_application_leftovers(
    const std::optional<std::string>& filter, const std::optional<std::string>& home,
    const InstalledAppsSource& installed);

// This session's home directory and installed-applications scan.
std::vector<maintenance::AppLeftoverCandidate> scan_application_leftovers(const std::optional<std::string>& filter);

}  // namespace velmora::maintenance::apps
