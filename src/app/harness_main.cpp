// velmora-e2e-harness: the real application with hooks for the end-to-end tests, read from the
// environment. The shipped `velmora` reads no option and has none of this.
//   VELMORA_HARNESS_SCRIPT=FILE[:FILE] scripts added to the app's page at document end; they report
//                                      through window.webkit.messageHandlers.velmoraTest.postMessage
//                                      (each report printed as "harness: TEXT" on stdout; the report
//                                      "close-window" asks the window manager's way to close `main`)
//   VELMORA_HARNESS_NO_TRAY=1          the tray library cannot be loaded
//   VELMORA_HARNESS_FAIL_PLUGIN=NAME   that plugin fails to initialise
//   VELMORA_HARNESS_FAIL_MENU_ITEM=ID  creating that tray menu item fails
//   VELMORA_HARNESS_STALLS=1           the main loop's stalls over 40 ms are reported as
//                                      "harness: host-stall AT+DURATION" (ms since start)
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/lifecycle.hpp"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// As a window manager would: a delete request, which GTK turns into the usual close.
void close_main_window() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && g_strcmp0(gtk_window_get_title(window), "Velmora") == 0)
      gtk_window_close(window);
  }
  g_list_free(windows);
}

// A high-priority tick every 5 ms: when one comes late, the main loop was held for the gap.
void watch_stalls() {
  static const gint64 start = g_get_monotonic_time();
  static gint64 last = start;
  g_timeout_add_full(G_PRIORITY_HIGH, 5, [](gpointer) -> gboolean {
    const gint64 t = g_get_monotonic_time();
    if (t - last > 40000) {
      std::printf("harness: host-stall %lld+%lld\n", static_cast<long long>((last - start) / 1000),
                  static_cast<long long>((t - last) / 1000));
      std::fflush(stdout);
    }
    last = t;
    return G_SOURCE_CONTINUE;
  }, nullptr, nullptr);
}

}  // namespace

int main() {
  if (!env("VELMORA_HARNESS_STALLS").empty()) watch_stalls();
  velmora::app::RunOptions options;
  // Several scripts are separated by ':', added in that order (the shared helpers first).
  std::istringstream paths(env("VELMORA_HARNESS_SCRIPT"));
  for (std::string path; std::getline(paths, path, ':');) {
    if (path.empty()) continue;
    std::ifstream in(path);
    if (!in) {
      std::fprintf(stderr, "velmora-e2e-harness: cannot read %s\n", path.c_str());
      return 2;
    }
    std::ostringstream source;
    source << in.rdbuf();
    options.host.page_tests.scripts.push_back(source.str());
  }
  options.host.page_tests.on_message = [](const std::string& message) {
    std::printf("harness: %s\n", message.c_str());
    std::fflush(stdout);
    if (message == "close-window") close_main_window();
  };
  if (!env("VELMORA_HARNESS_NO_TRAY").empty())
    options.host.tray_libraries = {"libvelmora-absent-indicator.so.1"};
  options.failing_plugin = env("VELMORA_HARNESS_FAIL_PLUGIN");
  options.host.failing_menu_item = env("VELMORA_HARNESS_FAIL_MENU_ITEM");
  velmora::app::run(options);
}
