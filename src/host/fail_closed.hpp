#pragma once
// What the window shows instead of the app when it cannot keep the page offline, and what it tells
// the page when the page's data cannot be kept on disk.
#include <string>
#include <string_view>

namespace velmora::host {

// A page of our own saying that the interface was not loaded and why; `reason` appears as text
// (escaped), and the page holds no script.
std::string closed_page_html(std::string_view reason);

// Constant script for the app's page: marks it (window.__VELMORA_DISK_FULL__) when this run keeps
// the page's data in memory only, so the page can say so.
extern const char kMarkDiskFull[];

}  // namespace velmora::host
