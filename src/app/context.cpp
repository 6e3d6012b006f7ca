/*
 * Fills the context in one pass from the window settings, icons and embedded assets, and throws
 * with the icon error before any assets are attached.
 */
#include "app/context.hpp"

#include <stdexcept>

#include "host/icons.hpp"

namespace velmora::app {

using host::AppContext;
using host::RgbaImage;
using host::WindowSettings;

namespace {

WindowSettings main_window() {
  WindowSettings w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Velmora";
  w.width = 1280;
  w.height = 840;
  w.min_width = 960;
  w.min_height = 640;
  return w;  // every other key keeps its default
}

}  // namespace

AppContext build_context() {
  AppContext context;
  context.identity = host::Identity{"Velmora", "com.velmora.utility"};
  context.windows.push_back(main_window());
  auto icons = host::application_icons();
  if (!icons) throw std::runtime_error(icons.error());
  context.icons = std::move(*icons);
  // Only the width is compared and the loop runs on, so widths 32, 128, 32 pick the third; no
  // match leaves the default untouched.
  for (const RgbaImage& icon : context.icons)
    if (icon.width == 32) context.default_window_icon = icon;
  context.assets = embedded_assets();
  return context;
}

}  // namespace velmora::app
