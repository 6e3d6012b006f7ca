#pragma once
// The tray icon, through the desktop's appindicator library, loaded with dlopen when the first icon
// is built. Without the library, building the icon fails and the application goes on without it.
// The indicator shows the menu on a click of its own; the only events it raises are the menu's.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "host/app_handle.hpp"
#include "host/config.hpp"
#include "platform/result.hpp"

namespace velmora::host {

// How the desktop shows and names the icon: the application's own icon and name.
struct TrayLook {
  std::string title;
  // Looked up in the icon theme, where an installed application's icon is.
  std::string icon_name;
  // Written into `image_folder` and named to the indicator when the theme lacks `icon_name`
  // (a program run from its build tree): the indicator protocol carries no pixels.
  std::vector<RgbaImage> images;
  std::string image_folder;
  std::vector<std::string> image_subfolder;
};

class Tray final {
 public:
  // `identifier` prefixes the indicator's id; `libraries` are tried in order.
  static Result<std::unique_ptr<Tray>> build(const std::string& identifier, const TrayLook& look,
                                             GtkMenu* menu, TrayIconSpec spec,
                                             const std::vector<std::string>& libraries);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  const TrayIconSpec& spec() const { return spec_; }

 private:
  explicit Tray(TrayIconSpec spec) : spec_(std::move(spec)) {}
  TrayIconSpec spec_;
  void* indicator_ = nullptr;  // AppIndicator*
};

}  // namespace velmora::host
