#include "host/tray.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include "host/icon_folder.hpp"

namespace velmora::host {

namespace {

// The few entry points we use, by their C signatures.
struct IndicatorLibrary {
  void* (*create)(const char* id, const char* icon_name, int category) = nullptr;
  void (*set_status)(void* indicator, int status) = nullptr;
  void (*set_menu)(void* indicator, GtkMenu* menu) = nullptr;
  // Not in every version of the libraries; each is used when present.
  void (*set_icon_theme_path)(void* indicator, const char* path) = nullptr;
  void (*set_icon_full)(void* indicator, const char* icon_name, const char* description) = nullptr;
  void (*set_title)(void* indicator, const char* title) = nullptr;
};

constexpr int kCategoryApplicationStatus = 0;
constexpr int kStatusActive = 1;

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
    candidate.set_icon_theme_path = reinterpret_cast<decltype(candidate.set_icon_theme_path)>(
        dlsym(handle, "app_indicator_set_icon_theme_path"));
    candidate.set_icon_full =
        reinterpret_cast<decltype(candidate.set_icon_full)>(dlsym(handle, "app_indicator_set_icon_full"));
    candidate.set_title =
        reinterpret_cast<decltype(candidate.set_title)>(dlsym(handle, "app_indicator_set_title"));
    if (candidate.create && candidate.set_status && candidate.set_menu) {
      library = candidate;
      loaded = true;
      return &library;
    }
    dlclose(handle);
  }
  return nullptr;
}

// Where the host finds the icon: nothing when the icon theme has it, else the folder it was
// written to. When it cannot be written the name is still given; the host then shows its default.
std::string icon_theme_path(const TrayLook& look) {
  if (look.icon_name.empty() || look.images.empty() || look.image_folder.empty()) return {};
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), look.icon_name.c_str())) return {};
  auto folder = write_icon_folder(look.image_folder, look.image_subfolder, look.icon_name, look.images);
  return folder ? *folder : std::string();
}

}  // namespace

Result<std::unique_ptr<Tray>> Tray::build(const std::string& identifier, const TrayLook& look, GtkMenu* menu,
                                          TrayIconSpec spec, const std::vector<std::string>& libraries) {
  const IndicatorLibrary* library = load_library(libraries);
  if (!library) return fail("Failed to load ayatana-appindicator3 or appindicator3 dynamic library");
  std::unique_ptr<Tray> tray(new Tray(std::move(spec)));
  // The indicator protocol has no tooltip; TrayIconSpec keeps it for back ends that do.
  const std::string id = identifier + ".tray-" + std::to_string(getpid());
  tray->indicator_ = library->create(id.c_str(), look.icon_name.c_str(), kCategoryApplicationStatus);
  if (!tray->indicator_) return fail("the tray icon could not be created");
  const std::string theme_path = icon_theme_path(look);
  if (!theme_path.empty() && library->set_icon_theme_path)
    library->set_icon_theme_path(tray->indicator_, theme_path.c_str());
  // The title names the icon in the host's lists; the description is what a screen reader says.
  if (library->set_icon_full)
    library->set_icon_full(tray->indicator_, look.icon_name.c_str(), look.title.c_str());
  if (library->set_title) library->set_title(tray->indicator_, look.title.c_str());
  gtk_widget_show_all(GTK_WIDGET(menu));
  library->set_menu(tray->indicator_, menu);
  library->set_status(tray->indicator_, kStatusActive);
  return tray;
}

Tray::~Tray() {
  if (indicator_) g_object_unref(indicator_);
}

}  // namespace velmora::host
