#pragma once
// The tray icon, through the desktop's appindicator library, loaded with dlopen when the first icon
// is built. Without the library, building the icon fails and the application goes on without it.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "host/app_handle.hpp"
#include "platform/result.hpp"

namespace velmora::host {

class App;

class Tray final : public TrayIcon {
 public:
  static Result<std::unique_ptr<Tray>> build(App& app, GtkMenu* menu, TrayIconSpec spec,
                                             const std::vector<std::string>& libraries);
  ~Tray() override;
  AppHandle& app() override;
  const TrayIconSpec& spec() const { return spec_; }

 private:
  Tray(App& app, TrayIconSpec spec) : app_(app), spec_(std::move(spec)) {}
  App& app_;
  TrayIconSpec spec_;
  void* indicator_ = nullptr;  // AppIndicator*
};

}  // namespace velmora::host
