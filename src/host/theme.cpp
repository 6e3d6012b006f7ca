#include "host/theme.hpp"

#include "core/bridge_message.hpp"
#include "host/scheme.hpp"
#include "host/script_text.hpp"

namespace velmora::host {

namespace {

// Constant scripts: the host never writes script source out of data.
// Reports the theme the page applies (its <html data-theme>) whenever it changes, through the
// bridge, which adds this load's token.
constexpr const char kFollowTheme[] = R"JS((() => {
  const root = document.documentElement;
  if (!root) return;
  let last = null;
  const report = () => {
    const theme = root.getAttribute('data-theme');
    const bridge = window.__VELMORA_INTERNALS__;
    if ((theme === 'light' || theme === 'dark') && theme !== last && bridge && bridge.reportTheme) {
      last = theme;
      bridge.reportTheme(theme);
    }
  };
  new MutationObserver(report).observe(root, { attributes: true, attributeFilter: ['data-theme'] });
})();)JS";
// The page's style sheet is dark until its script has read the stored theme; this keeps a light
// page light from its first frame.
constexpr const char kStartLight[] =
    "if (document.documentElement) document.documentElement.setAttribute('data-theme', 'light');";

struct Follower {
  std::string path;
  Theme theme;
  WebKitWebView* view;  // weak: cleared when the view goes
  TokenCheck from_bridge;
};

void add_top_frame_script(WebKitUserContentManager* content, const char* source) {
  const std::string pattern = std::string(kScheme) + "://" + kSchemeHost + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void on_theme_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* follower = static_cast<Follower*>(data);
  if (!follower->view || !is_app_origin(webkit_web_view_get_uri(follower->view))) return;
  // A token and a theme name: anything longer is not even copied.
  const auto text = short_text(webkit_javascript_result_get_js_value(result), core::bridge::kTokenLength + 8);
  std::optional<Theme> theme = text ? theme_in_message(*text, follower->from_bridge) : std::nullopt;
  if (!theme || *theme == follower->theme) return;
  if (write_theme(follower->path, *theme)) follower->theme = *theme;
}

// "<user data dir>/<identifier>/window-theme".
std::string theme_file(const std::string& identifier) {
  gchar* path = g_build_filename(g_get_user_data_dir(), identifier.c_str(), "window-theme", nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

// "light" / "dark" as the page names them; anything else is no theme.
std::optional<Theme> theme_named(std::string_view name) {
  if (name == "light") return Theme::light;
  if (name == "dark") return Theme::dark;
  return std::nullopt;
}

}  // namespace

std::optional<Theme> theme_in_message(std::string_view message, const TokenCheck& from_bridge) {
  if (message.size() <= core::bridge::kTokenLength || !from_bridge ||
      !from_bridge(message.substr(0, core::bridge::kTokenLength)))
    return std::nullopt;
  return theme_named(message.substr(core::bridge::kTokenLength));
}

Theme read_theme(const std::string& path) {
  // Only a small regular file: the name is ours, but the folder is the user's.
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return Theme::dark;
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return Theme::dark;
  std::string_view text(contents, length);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  Theme theme = theme_named(text).value_or(Theme::dark);
  g_free(contents);
  return theme;
}

bool write_theme(const std::string& path, Theme theme) {
  gchar* folder = g_path_get_dirname(path.c_str());
  const bool made = g_mkdir_with_parents(folder, 0700) == 0;
  g_free(folder);
  if (!made) return false;
  const char* text = theme == Theme::light ? "light\n" : "dark\n";
  return g_file_set_contents(path.c_str(), text, -1, nullptr);
}

const char* background_of(Theme theme) { return theme == Theme::light ? "#f6f5f4" : "#1e1e1e"; }

void start_in_stored_theme(GtkWindow* window, WebKitWebView* view, const std::string& identifier,
                           TokenCheck from_bridge) {
  const std::string path = theme_file(identifier);
  const Theme theme = read_theme(path);

  GdkRGBA colour;
  gdk_rgba_parse(&colour, background_of(theme));
  webkit_web_view_set_background_color(view, &colour);
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = std::string("window { background-color: ") + background_of(theme) + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  // The X window itself too, so the server fills it when it maps, before GTK has drawn anything
  // (with no compositor the first frame is otherwise whatever lay beneath: black).
  auto* fill = new GdkRGBA(colour);
  g_signal_connect_data(
      window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_set_background_rgba(gtk_widget_get_window(widget), static_cast<GdkRGBA*>(data));
        G_GNUC_END_IGNORE_DEPRECATIONS
      }),
      fill, [](gpointer data, GClosure*) { delete static_cast<GdkRGBA*>(data); }, G_CONNECT_AFTER);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (theme == Theme::light) add_top_frame_script(content, kStartLight);
  add_top_frame_script(content, kFollowTheme);
  auto* follower = new Follower{path, theme, view, std::move(from_bridge)};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&follower->view));
  webkit_user_content_manager_register_script_message_handler(content, "velmoraTheme");
  g_signal_connect_data(
      content, "script-message-received::velmoraTheme", G_CALLBACK(on_theme_message), follower,
      [](gpointer data, GClosure*) {
        auto* ended = static_cast<Follower*>(data);
        if (ended->view)
          g_object_remove_weak_pointer(G_OBJECT(ended->view), reinterpret_cast<gpointer*>(&ended->view));
        delete ended;
      },
      GConnectFlags(0));
}

}  // namespace velmora::host
