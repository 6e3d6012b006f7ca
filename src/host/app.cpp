#include "host/app.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "core/runtime.hpp"
#include "host/rendering.hpp"
#include "host/tray.hpp"
#include "host/webview.hpp"
#include "host/window.hpp"

namespace velmora::host {

namespace {

class GtkMenuItemRef final : public MenuItem {
 public:
  explicit GtkMenuItemRef(GtkWidget* item) : item_(GTK_WIDGET(g_object_ref_sink(item))) {}
  ~GtkMenuItemRef() override { g_object_unref(item_); }
  GtkWidget* widget() const { return item_; }

 private:
  GtkWidget* item_;
};

class GtkMenuRef final : public Menu {
 public:
  explicit GtkMenuRef(GtkWidget* menu) : menu_(GTK_WIDGET(g_object_ref_sink(menu))) {}
  ~GtkMenuRef() override { g_object_unref(menu_); }
  GtkMenu* menu() const { return GTK_MENU(menu_); }

 private:
  GtkWidget* menu_;
};

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

void flush_session_bus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

// Assistive technologies name the application after its root accessible, which GTK names after the
// program name: the identifier, kept for the window class. The root is the one object of its
// class, so the class answers with the application's name instead.
void name_accessible_application() {
  AtkObject* root = atk_get_root();
  if (!root) return;
  ATK_OBJECT_GET_CLASS(root)->get_name = [](AtkObject*) -> const gchar* { return g_get_application_name(); };
}

struct MenuItemSignal {
  App* app;
  std::string id;
};

}  // namespace

Builder& Builder::plugin(Plugin p) {
  plugins_.push_back(std::move(p));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandlerFactory factory) {
  invoke_handler_ = std::move(factory);
  return *this;
}

Builder& Builder::options(HostOptions options) {
  options_ = std::move(options);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(AppContext context) {
  // GTK is given no argv, so without these the windows carry no class (X11) or application id
  // (Wayland) at all. Named after the identifier, like the desktop entry, a dock can match the
  // windows to that entry however the program was started. The application's name goes first:
  // once a program name is set, GLib reports that as the application's name too.
  const std::string& identifier = context.identity.identifier;
  if (!context.identity.product_name.empty() && !g_get_application_name())
    g_set_application_name(context.identity.product_name.c_str());
  if (!identifier.empty() && !g_get_prgname()) g_set_prgname(identifier.c_str());
  // Before GTK starts any thread of its own, and long before the first web process.
  prefer_cpu_rendering_without_gpu();
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = gdk_get_display_arg_name();
    return fail(std::string("cannot start GTK: no display could be opened") +
                (display ? std::string(" (") + display + ")" : std::string()));
  }
  // The class half of WM_CLASS would otherwise be the capitalised program name.
  if (!identifier.empty()) gdk_set_program_class(identifier.c_str());
  name_accessible_application();
  for (const Plugin& p : plugins_) {
    Status initialised = p.initialise ? p.initialise() : ok_status();
    if (!initialised) return fail("plugin `" + p.name + "` failed to initialise: " + initialised.error());
  }
  std::unique_ptr<App> app(new App(std::move(context), std::move(setup_), std::move(options_)));
  App* raw = app.get();
  EventSink sink = [raw](const std::string& event, const std::string& payload) {
    core::runtime::post_to_main([raw, event, payload] { raw->emit(event, payload); });
  };
  app->dispatcher_ = invoke_handler_ ? invoke_handler_(sink) : std::make_unique<Dispatcher>(CommandContext{});
  return app;
}

App::App(AppContext context, SetupHook setup, HostOptions options)
    : context_(std::move(context)), setup_(std::move(setup)), options_(std::move(options)) {}

App::~App() {
  if (tray_timer_ != 0) g_source_remove(tray_timer_);
  trays_.clear();
  windows_.clear();
  if (loop_) g_main_loop_unref(static_cast<GMainLoop*>(loop_));
}

std::vector<RgbaImage> App::window_icons() const {
  if (context_.icons.empty()) return {context_.default_window_icon};
  return context_.icons;
}

Status App::create_windows() {
  const std::string& identifier = context_.identity.identifier;
  WebKitWebContext* web_context = create_web_context(identifier, context_.assets);
  for (const WindowSettings& settings : context_.windows) {
    if (!settings.create) continue;
    if (windows_.count(settings.label)) return fail("a window labelled `" + settings.label + "` already exists");
    auto view = std::make_unique<WebView>(web_context, *dispatcher_, identifier, options_.page_tests);
    windows_.emplace(settings.label,
                     std::make_unique<Window>(settings, window_icons(), identifier, std::move(view),
                                              [this, label = settings.label] { window_destroyed(label); }));
  }
  g_object_unref(web_context);  // the views keep it
  return ok_status();
}

RunOutcome App::run() {
  loop_ = g_main_loop_new(nullptr, FALSE);
  if (Status created = create_windows(); !created) return RunOutcome{101, created.error()};
  if (setup_) {
    if (Status s = setup_(*this); !s)
      return RunOutcome{101, "error encountered during setup hook: " + s.error()};
  }
  g_main_loop_run(static_cast<GMainLoop*>(loop_));
  // The tray talks over the session bus; what it queued there (the answer to the menu call that
  // asked us to quit among it) is written before the process ends.
  if (!trays_.empty()) flush_session_bus();
  return RunOutcome{exit_status_, std::nullopt};
}

Result<MenuItemRef> App::create_menu_item(const std::string& id, const std::string& text, bool enabled,
                                          const std::string& accelerator) {
  if (!options_.failing_menu_item.empty() && id == options_.failing_menu_item)
    return fail("menu item `" + id + "` could not be created");
  GtkWidget* item = gtk_menu_item_new_with_label(text.c_str());
  auto ref = std::make_shared<GtkMenuItemRef>(item);
  gtk_widget_set_sensitive(item, enabled);
  if (!accelerator.empty()) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
    if (key == 0) return fail("invalid accelerator `" + accelerator + "`");
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    if (GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
  }
  g_signal_connect_data(
      item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
        auto* signal = static_cast<MenuItemSignal*>(data);
        signal->app->menu_event(MenuEvent{signal->id});
      }),
      new MenuItemSignal{this, id}, [](gpointer data, GClosure*) { delete static_cast<MenuItemSignal*>(data); },
      GConnectFlags(0));
  return MenuItemRef(ref);
}

Result<MenuRef> App::create_menu(const std::vector<MenuItemRef>& items) {
  auto menu = std::make_shared<GtkMenuRef>(gtk_menu_new());
  for (const MenuItemRef& item : items) {
    auto* gtk_item = dynamic_cast<GtkMenuItemRef*>(item.get());
    if (!gtk_item) return fail("a menu item of another application");
    if (gtk_widget_get_parent(gtk_item->widget())) return fail("a menu item already in a menu");
    gtk_menu_shell_append(GTK_MENU_SHELL(menu->menu()), gtk_item->widget());
  }
  return MenuRef(menu);
}

// Putting the icon up talks to the session bus and the accessibility registry, and doing that while
// the web process starts held the page's first request up by 40-90 ms, the start-up's largest cost
// of our own. The hook still runs before the page loads (no command can come before it); only the
// icon waits until the first window's page has loaded and had time for its first frame.
constexpr unsigned kTrayAfterPageLoadMs = 250;
// When no page load finishes (a stuck or crashed web process), the icon still comes up, so the
// window can be brought back and the program quit.
constexpr unsigned kTrayAtTheLatestMs = 2000;

Status App::build_tray_icon(TrayIconSpec spec) {
  if (!dynamic_cast<GtkMenuRef*>(spec.menu.get())) return fail("a tray icon needs a menu");
  pending_trays_.push_back(std::move(spec));
  if (pending_trays_.size() == 1) build_trays_once_page_is_up();
  return ok_status();
}

void App::build_trays_once_page_is_up() {
  if (windows_.empty()) {
    build_pending_trays();
    return;
  }
  set_tray_timer(kTrayAtTheLatestMs);
  windows_.begin()->second->webview().after_first_load_finished([this] { page_loaded(); });
}

void App::page_loaded() {
  if (tray_timer_ != 0) set_tray_timer(kTrayAfterPageLoadMs);
}

void App::set_tray_timer(unsigned delay_ms) {
  if (tray_timer_ != 0) g_source_remove(tray_timer_);
  tray_timer_ = g_timeout_add(delay_ms, +[](gpointer self) {
    auto* app = static_cast<App*>(self);
    app->tray_timer_ = 0;
    app->build_pending_trays();
    return G_SOURCE_REMOVE;
  }, this);
}

// Built as the framework promised: the outcome is not the program's to see, and a desktop without
// a tray host or indicator library leaves the window working as usual.
void App::build_pending_trays() {
  std::vector<TrayIconSpec> specs = std::move(pending_trays_);
  pending_trays_.clear();
  const std::string& identifier = context_.identity.identifier;
  for (TrayIconSpec& spec : specs) {
    GtkMenu* gtk_menu = dynamic_cast<GtkMenuRef*>(spec.menu.get())->menu();
    TrayLook look;
    look.title = context_.identity.product_name;
    look.icon_name = identifier;
    look.images = window_icons();
    // Short-lived, per session and the user's alone; GLib falls back to the cache folder.
    look.image_folder = g_get_user_runtime_dir();
    look.image_subfolder = {identifier, "tray-icons"};
    auto tray = Tray::build(identifier, look, gtk_menu, std::move(spec), options_.tray_libraries);
    if (tray) trays_.push_back(std::move(*tray));
  }
}

void App::menu_event(const MenuEvent& event) {
  for (const auto& tray : trays_)
    if (tray->spec().on_menu_event) tray->spec().on_menu_event(*this, event);
}

WindowHandle* App::get_window(std::string_view label) {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

Status App::emit(const std::string& event, const std::string& payload_json) {
  for (auto& [label, window] : windows_) window->webview().emit(event, payload_json);
  return ok_status();
}

void App::exit(int status) {
  exit_status_ = status;
  auto* loop = static_cast<GMainLoop*>(loop_);
  if (loop && g_main_loop_is_running(loop)) {
    // Not from inside the handler that asked: a tray menu item is activated by a D-Bus call,
    // which may be answered only once the handler has returned. The loop ends on a later turn.
    if (!exit_scheduled_) {
      exit_scheduled_ = true;
      g_idle_add_full(G_PRIORITY_DEFAULT, quit_loop, g_main_loop_ref(loop),
                      [](gpointer held) { g_main_loop_unref(static_cast<GMainLoop*>(held)); });
    }
    return;
  }
  std::fflush(nullptr);
  _exit(status);
}

// The framework's default: the application ends, with status 0, when its last window is gone.
void App::window_destroyed(const std::string& label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  // GTK holds its own reference while the signal runs; the window object goes at the next turn.
  Window* gone = found->second.release();
  windows_.erase(found);
  g_idle_add_full(
      G_PRIORITY_DEFAULT, [](gpointer p) { delete static_cast<Window*>(p); return G_SOURCE_REMOVE; }, gone,
      nullptr);
  if (windows_.empty()) exit(0);
}

}  // namespace velmora::host
