#pragma once
// One top-level window of the context: a GTK window holding the app's web view.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/app_handle.hpp"
#include "host/config.hpp"
#include "host/webview.hpp"

namespace velmora::host {

class Window final : public WindowHandle {
 public:
  // `on_destroyed` runs when GTK destroys the window (the user closed it), not when this object
  // goes; `identifier` names the folder of the stored theme.
  Window(const WindowSettings& settings, const std::vector<RgbaImage>& icons, const std::string& identifier,
         std::unique_ptr<WebView> webview, std::function<void()> on_destroyed);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Status show() override;
  Status set_focus() override;

  WebView& webview() { return *webview_; }

 private:
  std::function<void()> on_destroyed_;
  GtkWindow* window_ = nullptr;
  std::unique_ptr<WebView> webview_;
};

}  // namespace velmora::host
