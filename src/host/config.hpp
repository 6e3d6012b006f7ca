#pragma once
// What the host is given to create the application: everything fixed when the program is built.
// Start-up fills it once from constants; it never changes afterwards.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/serving.hpp"

namespace velmora::host {

struct Identity {
  std::string product_name;  // the application name GTK gives the desktop
  std::string identifier;    // program class and application id; names the folders of the page's data
};

// The settings of one window, under the names of its configuration keys.
struct WindowSettings {
  std::string label;
  std::string url;  // a page of the application's own assets
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;  // 0: no minimum
  bool create = true;
  bool visible = true, focus = true, focusable = true;
  bool resizable = true, closable = true;
  bool decorations = true;
  bool fullscreen = false, maximized = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool skip_taskbar = false;
};

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, row by row
};

struct AppContext {
  Identity identity;
  std::vector<WindowSettings> windows;
  RgbaImage default_window_icon;
  // The application's icon in every size a desktop asks for, smallest first (default_window_icon
  // among them): the windows offer them all, and the tray hands them over when the icon theme
  // does not know the application's icon.
  std::vector<RgbaImage> icons;
  core::serving::AssetTable assets;
};

// For the end-to-end harness: scripts added to the app's own page at document end, and a sink for
// their reports. The real program has none.
struct PageTestHooks {
  std::vector<std::string> scripts;
  std::function<void(const std::string&)> on_message;
};

}  // namespace velmora::host
