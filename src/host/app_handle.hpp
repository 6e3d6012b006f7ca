#pragma once
// What the program's setup hook and tray handlers may ask of the application. Free of GTK so the
// hook and handlers can be exercised against a stand-in.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace velmora::host {

class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual Status show() = 0;
  virtual Status set_focus() = 0;
};

// A menu item or a menu; released when the last reference goes.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
};
class Menu {
 public:
  virtual ~Menu() = default;
};
using MenuItemRef = std::shared_ptr<MenuItem>;
using MenuRef = std::shared_ptr<Menu>;

struct MenuEvent {
  std::string id;  // the id the item was created with
};

class AppHandle;

using MenuEventHandler = std::function<void(AppHandle&, const MenuEvent&)>;

struct TrayIconSpec {
  MenuRef menu;
  std::string tooltip;
  MenuEventHandler on_menu_event;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual Result<MenuItemRef> create_menu_item(const std::string& id, const std::string& text, bool enabled,
                                               const std::string& accelerator) = 0;
  // Items in display order.
  virtual Result<MenuRef> create_menu(const std::vector<MenuItemRef>& items) = 0;
  // Once built, the application keeps the icon until exit and routes its menu's events to the handler.
  // The icon goes up once the first window's page has loaded (or at the latest two seconds on), so
  // only an unusable menu is an error here; an icon that then cannot be shown is left out.
  virtual Status build_tray_icon(TrayIconSpec spec) = 0;

  // Nothing when no window has that label.
  virtual WindowHandle* get_window(std::string_view label) = 0;
  // To every listener of every window; the payload is JSON text.
  virtual Status emit(const std::string& event, const std::string& payload_json) = 0;
  // Ends the event loop; the process exits with `status`.
  virtual void exit(int status) = 0;
};

}  // namespace velmora::host
