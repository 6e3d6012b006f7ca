#pragma once
// One top-level window of the context: a GTK window holding the app's web view.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "app/context.hpp"
#include "host/app_handle.hpp"
#include "host/webview.hpp"

namespace velmora::host {

class App;

class Window final : public WindowHandle {
 public:
  Window(App& app, const WindowSettings& settings, const RgbaImage& icon, WebKitWebContext* context);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Status show() override;
  Status set_focus() override;

  WebView& webview() { return *webview_; }
  GtkWindow* gtk_window() const { return window_; }
  const std::string& label() const { return label_; }

 private:
  App& app_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  std::unique_ptr<WebView> webview_;
};

}  // namespace velmora::host
