#pragma once
// The application's own scheme: every page, script and image the window shows is answered from
// the assets embedded at build time, and only pages of this origin may talk to the back end.
#include <webkit2/webkit2.h>

#include <string>

#include "core/serving.hpp"

namespace velmora::host {

inline constexpr const char* kScheme = "velmora";
inline constexpr const char* kSchemeHost = "localhost";
// The page every window starts from, and the only origin that may talk to the back end.
std::string app_url(const std::string& page);
bool is_app_origin(const char* uri);
// What every page of the origin matches, for scripts that must run in the app's own pages only.
std::string app_pages_pattern();

// One per application: the scheme handler answering from `assets` (which must outlive the
// context) and where the page's storage lives, in folders named after `identifier`.
WebKitWebContext* create_web_context(const std::string& identifier, const core::serving::AssetTable& assets);

}  // namespace velmora::host
