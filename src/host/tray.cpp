#include "host/tray.hpp"

#include <dlfcn.h>
#include <unistd.h>


namespace velmora::host {

namespace {

// The few entry points we use, by their C signatures.
struct IndicatorLibrary {
  void* (*create)(const char* id, const char* icon_name, int category) = nullptr;
  void (*set_status)(void* indicator, int status) = nullptr;
  void (*set_menu)(void* indicator, GtkMenu* menu) = nullptr;
};

constexpr int kCategoryApplicationStatus = 0;
constexpr int kStatusActive = 1;
// What the tray shows when the program gives the icon no image of its own.
constexpr const char* kDefaultIconName = "application-x-executable";

// Loaded once; the handle is kept for the life of the process (the icon lives as long).
const IndicatorLibrary* load_library(const std::vector<std::string>& names) {
  static IndicatorLibrary library;
  static bool loaded = false;
  if (loaded) return &library;
  for (const std::string& name : names) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    IndicatorLibrary candidate;
    candidate.create = reinterpret_cast<decltype(candidate.create)>(dlsym(handle, "app_indicator_new"));
    candidate.set_status =
        reinterpret_cast<decltype(candidate.set_status)>(dlsym(handle, "app_indicator_set_status"));
    candidate.set_menu = reinterpret_cast<decltype(candidate.set_menu)>(dlsym(handle, "app_indicator_set_menu"));
    if (candidate.create && candidate.set_status && candidate.set_menu) {
      library = candidate;
      loaded = true;
      return &library;
    }
    dlclose(handle);
  }
  return nullptr;
}

}  // namespace

Result<std::unique_ptr<Tray>> Tray::build(const std::string& identifier, GtkMenu* menu, TrayIconSpec spec,
                                          const std::vector<std::string>& libraries) {
  const IndicatorLibrary* library = load_library(libraries);
  if (!library) return fail("Failed to load ayatana-appindicator3 or appindicator3 dynamic library");
  std::unique_ptr<Tray> tray(new Tray(std::move(spec)));
  // The indicator protocol has no tooltip; TrayIconSpec keeps it for back ends that do.
  const std::string id = identifier + ".tray-" + std::to_string(getpid());
  tray->indicator_ = library->create(id.c_str(), kDefaultIconName, kCategoryApplicationStatus);
  if (!tray->indicator_) return fail("the tray icon could not be created");
  gtk_widget_show_all(GTK_WIDGET(menu));
  library->set_menu(tray->indicator_, menu);
  library->set_status(tray->indicator_, kStatusActive);
  return tray;
}

Tray::~Tray() {
  if (indicator_) g_object_unref(indicator_);
}

}  // namespace velmora::host
