/*
 * Builds a GTK top-level window around a web view it owns, and takes the two apart in a fixed
 * order. The constructor applies the settings, queues the icons behind the first load, puts the
 * view in the window, and only then asks for the page and shows the result. When GTK destroys the
 * window, the owner's callback runs; when the object itself goes, that signal is cut first.
 */
#include "host/window.hpp"

#include "host/icons.hpp"
#include "host/theme.hpp"

namespace velmora::host {

Window::Window(const WindowSettings& s, const std::vector<RgbaImage>& icons, const std::string& identifier,
               std::unique_ptr<WebView> webview, std::function<void()> on_destroyed)
    : on_destroyed_(std::move(on_destroyed)), webview_(std::move(webview)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref(window_);  // kept until we drop it, even after GTK destroys the widget
  gtk_window_set_title(window_, s.title.c_str());
  gtk_window_set_default_size(window_, s.width, s.height);
  // One positive side is enough to send the hint: 400 by 0 asks for a least width and no least
  // height.
  if (s.min_width > 0 || s.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = s.min_width;
    geometry.min_height = s.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window_, s.resizable);
  gtk_window_set_decorated(window_, s.decorations);
  gtk_window_set_deletable(window_, s.closable);
  gtk_window_set_keep_above(window_, s.always_on_top);
  gtk_window_set_keep_below(window_, s.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window_, s.skip_taskbar);
  gtk_window_set_accept_focus(window_, s.focusable);
  gtk_window_set_focus_on_map(window_, s.focus);
  if (s.visible_on_all_workspaces) gtk_window_stick(window_);
  // Every size: a task switcher or dock picks the one it draws instead of scaling up a small one.
  // Handing them to the X server took some 10 ms of the start-up, so they follow the page's load.
  webview_->after_first_load_asked([window = window_, icons] {
    // The web view holds this callback and is destroyed before our last reference to the window
    // goes, so the captured pointer stays valid. The icons are captured as a copy.
    GList* pixbufs = nullptr;
    for (const RgbaImage& icon : icons)
      if (GdkPixbuf* pixbuf = pixbuf_from(icon)) pixbufs = g_list_append(pixbufs, pixbuf);
    if (pixbufs) gtk_window_set_icon_list(window, pixbufs);
    g_list_free_full(pixbufs, g_object_unref);
  });

  start_in_stored_theme(window_, WEBKIT_WEB_VIEW(webview_->widget()), identifier, webview_->token_check());
  gtk_container_add(GTK_CONTAINER(window_), webview_->widget());

  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* window = static_cast<Window*>(self);
                     if (window->on_destroyed_) window->on_destroyed_();
                   }),
                   this);

  // While the offline filter is unsettled this only notes the page; the view loads it later.
  webview_->load(s.url);
  if (s.maximized) gtk_window_maximize(window_);
  if (s.fullscreen) gtk_window_fullscreen(window_);
  if (s.visible) {
    gtk_widget_show_all(GTK_WIDGET(window_));
    if (s.focus) gtk_window_present(window_);
  }
}

Window::~Window() {
  // Must come before the destroy call, which would otherwise run on_destroyed_ on a half-destroyed
  // object.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  webview_.reset();
  g_object_unref(window_);
}

Status Window::show() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_deiconify(window_);
  return ok_status();
}

Status Window::set_focus() {
  gtk_window_present(window_);
  return ok_status();
}

}  // namespace velmora::host
