/* frame-floor: the gaps between animation frames that a bare WebKitGTK window has right after its first
 * paint, on this machine: the floor for the app's start-up frame gap. A GtkWindow with one WebKitWebView
 * showing two lines of text; the page counts its animation frames for 1.5 s from its first one.
 * Prints "frames first=<ms from navigation> count=<n> gap_max=<ms> nav=<navigation start, ms since the epoch>"
 * and ends. Without a GPU render node it rasterises on the CPU, as the app does there. Built and run by
 * bench/window.sh. */
#include <dirent.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static gboolean quit_cb(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

static void on_message(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer data) {
  (void)manager;
  (void)data;
  char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  printf("frames %s\n", text);
  fflush(stdout);
  g_free(text);
  g_idle_add(quit_cb, NULL);
}

static int has_render_node(void) {
  DIR *dir = opendir("/dev/dri");
  struct dirent *entry;
  int found = 0;
  if (!dir) return 0;
  while (!found && (entry = readdir(dir))) {
    if (strncmp(entry->d_name, "renderD", 7) != 0) continue;
    char path[300];
    snprintf(path, sizeof path, "/dev/dri/%s", entry->d_name);
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      found = 1;
      close(fd);
    }
  }
  closedir(dir);
  return found;
}

static const char kPage[] =
    "<!doctype html><html><body style='background:#1e1e1e;color:#e0e0e0;font:14px sans-serif'>"
    "<h1>floor</h1><p>frame gaps after the first paint</p><script>"
    "const frames = [];"
    "const tick = (t) => { frames.push(t); if (t - frames[0] < 1500) requestAnimationFrame(tick); else report(); };"
    "const report = () => { let gap = 0;"
    "  for (let i = 1; i < frames.length; i++) gap = Math.max(gap, frames[i] - frames[i - 1]);"
    "  window.webkit.messageHandlers.floor.postMessage("
    "    `first=${frames[0].toFixed(0)} count=${frames.length} gap_max=${gap.toFixed(0)}`"
    "    + ` nav=${performance.timeOrigin.toFixed(0)}`); };"
    "requestAnimationFrame(tick);"
    "</script></body></html>";

int main(int argc, char **argv) {
  if (!getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING") && !has_render_node())
    setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
  gtk_init(&argc, &argv);
  WebKitUserContentManager *manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-received::floor", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(manager, "floor");
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, NULL));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  g_timeout_add_seconds(10, quit_cb, NULL);  // a page that never reports still ends
  gtk_main();
  return 0;
}
