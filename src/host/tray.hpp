#pragma once
// The tray icon, through the desktop's appindicator library, loaded with dlopen when the first icon
// is built. Without the library, building the icon fails and the application goes on without it.
// The indicator shows the menu on a click of its own; the only events it raises are the menu's.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "host/app_handle.hpp"
#include "platform/result.hpp"

namespace velmora::host {

class Tray final {
 public:
  // `identifier` prefixes the indicator's id; `libraries` are tried in order.
  static Result<std::unique_ptr<Tray>> build(const std::string& identifier, GtkMenu* menu, TrayIconSpec spec,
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
