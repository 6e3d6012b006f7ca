// The setup hook and the tray menu handler against a stand-in application that records every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lifecycle.hpp"

using namespace velmora;
using namespace velmora::host;

namespace {

// Keeps the id it was made with, so that the menu can later tell which items it was given.
struct FakeItem : MenuItem {
  explicit FakeItem(std::string item_id) : id(std::move(item_id)) {}
  std::string id;
};
struct FakeMenu : Menu {
  std::vector<std::string> ids;
};

// Writes into the application's log rather than one of its own, so a single list shows the order
// of window calls and events. The log has to outlive the window.
class FakeWindow : public WindowHandle {
 public:
  explicit FakeWindow(std::vector<std::string>& log) : log_(log) {}
  Status show() override {
    // Logged before the failure is returned, so a show that fails still leaves its line.
    log_.push_back("show");
    if (fail_show) return fail("cannot show");
    return ok_status();
  }
  Status set_focus() override {
    log_.push_back("focus");
    return ok_status();
  }
  bool fail_show = false;

 private:
  std::vector<std::string>& log_;
};

class FakeApp : public AppHandle {
 public:
  Result<MenuItemRef> create_menu_item(const std::string& id, const std::string& text, bool enabled,
                                       const std::string& accelerator) override {
    // An enabled item without an accelerator adds nothing after its quoted text. The expected
    // lines in the tests therefore also check that the items are enabled and have no shortcut.
    log.push_back("item " + id + " '" + text + "'" + (enabled ? "" : " disabled") + accelerator);
    if (id == failing_item) return fail("no item " + id);
    return MenuItemRef(std::make_shared<FakeItem>(id));
  }
  Result<MenuRef> create_menu(const std::vector<MenuItemRef>& items) override {
    auto menu = std::make_shared<FakeMenu>();
    // The downcast holds because the items handed in were made by create_menu_item above, which
    // makes only FakeItem.
    for (const auto& item : items) menu->ids.push_back(static_cast<FakeItem&>(*item).id);
    std::string listed;
    for (const auto& id : menu->ids) listed += (listed.empty() ? "" : ",") + id;
    log.push_back("menu " + listed);
    return MenuRef(menu);
  }
  Status build_tray_icon(TrayIconSpec spec) override {
    log.push_back("tray '" + spec.tooltip + "'");
    // Kept even when the call is about to fail. The tooltip is logged first because the move may
    // empty the spec.
    tray = std::move(spec);
    if (tray_fails) return fail("Failed to load ayatana-appindicator3 or appindicator3 dynamic library");
    return ok_status();
  }
  WindowHandle* get_window(std::string_view label) override {
    return has_window && label == "main" ? &window : nullptr;
  }
  Status emit(const std::string& event, const std::string& payload) override {
    log.push_back("emit " + event + " " + payload);
    // Reports failure on every call, so the scan cases also show that the handler gets through an
    // emission error.
    return fail("emission errors are ignored");
  }
  void exit(int status) override { log.push_back("exit " + std::to_string(status)); }

  std::vector<std::string> log;
  // Bound to this object's log: the window of a copied FakeApp would go on writing to the first
  // one's log, so each test makes a fresh application.
  FakeWindow window{log};
  bool has_window = true;
  bool tray_fails = false;
  std::string failing_item;
  TrayIconSpec tray;
};

using Log = std::vector<std::string>;

TEST(SetupHook, CreatesQuitShowScanAndListsShowScanQuit) {
  FakeApp app;
  ASSERT_TRUE(velmora::app::setup_hook(app));
  // Items are made in the order quit, show, scan but listed as show, scan, quit. The log pins both
  // orders.
  EXPECT_EQ(app.log, (Log{"item quit 'Quit Velmora'", "item show 'Open Velmora'", "item scan 'Scan Storage'",
                          "menu show,scan,quit", "tray 'Velmora - System Utility'"}));
  EXPECT_TRUE(app.tray.on_menu_event);
}

TEST(SetupHook, AMissingTrayLibraryIsNotAnError) {
  FakeApp app;
  app.tray_fails = true;
  EXPECT_TRUE(velmora::app::setup_hook(app));
}

TEST(SetupHook, AnItemThatCannotBeMadeStopsTheHookWithItsError) {
  // Each item fails in turn, after the earlier ones were made: with "scan" the log holds three
  // item lines and must hold no tray line.
  for (const std::string id : {"quit", "show", "scan"}) {
    FakeApp app;
    app.failing_item = id;
    auto status = velmora::app::setup_hook(app);
    ASSERT_FALSE(status) << id;
    EXPECT_EQ(status.error(), "no item " + id);
    for (const auto& line : app.log) EXPECT_NE(line.rfind("tray", 0), 0u) << "no tray after a failure";
  }
}

TEST(TrayMenu, EachItemDoesItsOwnThing) {
  struct Case {
    std::string id;
    bool has_window;
    Log expected;
  };
  // Ids match exactly, so another case or a trailing space does nothing. The event's payload is a
  // JSON string, which is why its quotes are part of the expected line. Quitting is the one action
  // that needs no window.
  const std::vector<Case> cases = {
      {"quit", true, {"exit 0"}},
      {"show", true, {"show", "focus"}},
      {"scan", true, {"show", "focus", "emit navigate-to \"storage\""}},
      {"show", false, {}},
      {"scan", false, {}},  // no window: no event either
      {"quit", false, {"exit 0"}},
      {"Scan", true, {}},
      {"scan ", true, {}},
      {"", true, {}},
      {"open", true, {}},
  };
  for (const auto& c : cases) {
    FakeApp app;
    app.has_window = c.has_window;
    velmora::app::tray_menu_event_handler(app, MenuEvent{c.id});
    EXPECT_EQ(app.log, c.expected) << "'" << c.id << "' window=" << c.has_window;
  }
}

// The show's error must not cut the sequence short: the log is the same as for a show that works.
TEST(TrayMenu, AFailedShowStillFocusesAndEmits) {
  FakeApp app;
  app.window.fail_show = true;
  velmora::app::tray_menu_event_handler(app, MenuEvent{"scan"});
  EXPECT_EQ(app.log, (Log{"show", "focus", "emit navigate-to \"storage\""}));
}

}  // namespace
