#pragma once
// Start-up and lifecycle of the application, its setup hook and the tray handlers.
#include "host/app.hpp"
#include "host/app_handle.hpp"

namespace velmora::app {

// Injected failures and extras for the end-to-end harness. The real program runs with none.
struct RunOptions {
  velmora::host::HostOptions host;
  // A plugin of this name fails to initialise with this text.
  std::string failing_plugin;
  std::string failing_plugin_reason = "injected failure";
};

// Creates the shared states, assembles the application, builds the context on a thread of its
// own, and runs the event loop. Never returns: the process ends with the loop's status, or with
// 101 after printing the reason when start-up fails.
[[noreturn]] void run();
[[noreturn]] void run(const RunOptions& options);

// Builds the tray menu (quit, show, scan; listed show, scan, quit) and the tray icon. A failure
// to build the icon itself is ignored.
velmora::Status setup_hook(velmora::host::AppHandle& app);

void tray_menu_event_handler(velmora::host::AppHandle& app, const velmora::host::MenuEvent& event);

}  // namespace velmora::app
