#pragma once
// The application context: everything fixed when the program is built. Start-up builds it once
// from constants; it never changes afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "core/serving.hpp"

namespace velmora {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string package_authors;
  std::string package_description;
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
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, shadow = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool skip_taskbar = false, content_protected = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false, incognito = false;
};

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, row by row
};

struct AppContext {
  Identity identity;
  std::vector<WindowSettings> windows;
  std::vector<std::string> bundle_icons;
  RgbaImage default_window_icon;
  serving::AssetTable assets;
};

// Throws when the compiled-in icon cannot be decoded (a broken build).
AppContext build_context();

// The embedded interface, generated from the built dist/ at build time.
serving::AssetTable embedded_assets();

}  // namespace velmora
