#pragma once
// Our small webview application framework: a GTK main loop, the windows of the context (each a
// WebKit view on the app's own scheme), the plugins, the tray, and the command bridge.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch.hpp"
#include "host/app_handle.hpp"
#include "host/config.hpp"
#include "platform/result.hpp"

namespace velmora::host {

struct Plugin {
  std::string name;
  std::function<Status()> initialise;
};

// Knobs for the end-to-end harness; the real program leaves them all at their defaults.
struct HostOptions {
  // Tried in order when the tray is first built.
  std::vector<std::string> tray_libraries = {"libayatana-appindicator3.so.1", "libappindicator3.so.1"};
  PageTestHooks page_tests;
  // Creating a menu item with this id fails.
  std::string failing_menu_item;
};

class App;
using SetupHook = std::function<Status(AppHandle&)>;
// Builds the command handler once the application exists (events need the application).
using InvokeHandlerFactory = std::function<std::unique_ptr<Dispatcher>(EventSink)>;

class Builder {
 public:
  Builder& plugin(Plugin p);
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(InvokeHandlerFactory factory);
  Builder& options(HostOptions options);

  // Starts the toolkit and initialises the plugins in registration order.
  Result<std::unique_ptr<App>> build(AppContext context);

 private:
  std::vector<Plugin> plugins_;
  SetupHook setup_;
  InvokeHandlerFactory invoke_handler_;
  HostOptions options_;
};

class Window;
class Tray;

struct RunOutcome {
  int status = 0;
  // Set when start-up failed inside the loop (a window or the setup hook); the loop never ran.
  std::optional<std::string> setup_failure;
};

class App final : public AppHandle {
 public:
  ~App() override;

  // Creates the windows, calls the setup hook, then runs the loop until exit() or until the last
  // window closes (status 0).
  RunOutcome run();

  // AppHandle
  Result<MenuItemRef> create_menu_item(const std::string& id, const std::string& text, bool enabled,
                                       const std::string& accelerator) override;
  Result<MenuRef> create_menu(const std::vector<MenuItemRef>& items) override;
  Status build_tray_icon(TrayIconSpec spec) override;
  WindowHandle* get_window(std::string_view label) override;
  Status emit(const std::string& event, const std::string& payload_json) override;
  void exit(int status) override;

 private:
  friend class Builder;
  App(AppContext context, SetupHook setup, HostOptions options);
  Status create_windows();
  std::vector<RgbaImage> window_icons() const;
  void window_destroyed(const std::string& label);
  void menu_event(const MenuEvent& event);
  void build_trays_once_page_is_up();
  void page_loaded();
  void set_tray_timer(unsigned delay_ms);
  void build_pending_trays();

  AppContext context_;
  SetupHook setup_;
  HostOptions options_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::vector<std::unique_ptr<Tray>> trays_;
  std::vector<TrayIconSpec> pending_trays_;
  unsigned tray_timer_ = 0;     // GLib source
  void* loop_ = nullptr;  // GMainLoop
  int exit_status_ = 0;
  bool exit_scheduled_ = false;
};

}  // namespace velmora::host
