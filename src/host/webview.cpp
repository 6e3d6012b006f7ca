#include "host/webview.hpp"

#include <cstdio>
#include <utility>

#include "host/fail_closed.hpp"
#include "host/offline_filter.hpp"
#include "host/rendering.hpp"
#include "host/scheme.hpp"
#include "host/web_data.hpp"

namespace velmora::host {

namespace {

void add_page_script(WebKitUserContentManager* content, const char* source, WebKitUserScriptInjectionTime when) {
  const std::string pattern = app_pages_pattern();
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

WebView::WebView(WebKitWebContext* context, Dispatcher& dispatcher, const std::string& identifier,
                 const PageTestHooks& hooks)
    : on_test_message_(hooks.on_message) {
  content_ = webkit_user_content_manager_new();
  // The bridge's script goes in first, so it runs before any other of the page's own.
  bridge_ = std::make_unique<Bridge>(content_, dispatcher);
  gchar* filters = g_build_filename(g_get_user_cache_dir(), identifier.c_str(),
                                    "content-filters", nullptr);
  add_offline_filter(content_, filters, [this, alive = alive_](bool added, const std::string& reason) {
    if (*alive) filter_settled(added, reason);
  });
  g_free(filters);

  if (webkit_website_data_manager_is_ephemeral(webkit_web_context_get_website_data_manager(context)))
    add_page_script(content_, kMarkDiskFull, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);

  if (on_test_message_) {
    webkit_user_content_manager_register_script_message_handler(content_, "velmoraTest");
    g_signal_connect(content_, "script-message-received::velmoraTest",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                       auto* view = static_cast<WebView*>(self);
                       gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                       view->on_test_message_(text ? text : "");
                       g_free(text);
                     }),
                     this);
  }
  // The mark follows the rasteriser actually chosen (a user may choose either way); the scrolled
  // areas below follow the GL, which is emulated whenever there is no render node.
  if (rasterises_on_cpu()) add_page_script(content_, kMarkCpuRaster, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  for (const std::string& source : hooks.scripts)
    add_page_script(content_, source.c_str(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content_, nullptr));
  g_object_ref_sink(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, TRUE);
  // Every document in the top frame is a new one, created with the bridge script of its own load:
  // one restored from the back-forward cache would hold a token that is no longer accepted.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Nothing the page names is looked up ahead of a load: there is no load to speed up.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  webkit_settings_set_enable_dns_prefetching(settings, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (lacks_gpu_render_node()) draw_scrolled_areas_in_page(settings);

  bridge_->attach(view_);
  // A web process that dies (out of memory, a driver's fault) would leave the window blank: the
  // page starts again in a new one, a few times a run at most.
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
                     auto* view = static_cast<WebView*>(self);
                     if (view->closed_ || view->home_page_.empty() || view->restarts_ >= kMostRestarts) return;
                     ++view->restarts_;
                     webkit_web_view_load_uri(view->view_, app_url(view->home_page_).c_str());
                   }),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     static_cast<WebView*>(self)->on_load_changed(event);
                   }),
                   this);
}

WebView::~WebView() {
  *alive_ = false;
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  bridge_.reset();
  g_object_unref(view_);
  g_object_unref(content_);
}

void WebView::on_load_changed(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_FINISHED) load_finished_.happened();
  if (closed_) return;  // the closed page stays
  const char* uri = webkit_web_view_get_uri(view_);
  if ((event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) && !is_app_origin(uri)) {
    // A top frame that leaves the app's own pages (about:blank and about:srcdoc are the other
    // addresses the navigation lock lets through, for frames) would leave an empty window: bring
    // the page back.
    if (!home_page_.empty()) webkit_web_view_load_uri(view_, app_url(home_page_).c_str());
  }
  if (event == WEBKIT_LOAD_COMMITTED) bridge_->document_committed();
}

void WebView::filter_settled(bool added, const std::string& reason) {
  filter_settled_ = true;
  if (!added) {
    // Without the filter the page could reach the network: it is not loaded at all.
    std::fprintf(stderr, "velmora: the offline content filter could not be set up: %s\n", reason.c_str());
    closed_ = true;
    load_waiting_ = false;
    webkit_settings_set_enable_javascript(webkit_web_view_get_settings(view_), FALSE);
    webkit_web_view_load_html(view_, closed_page_html("The content filter could not be set up: " + reason).c_str(),
                              nullptr);
    load_asked_.happened();
    return;
  }
  if (load_waiting_) {
    load_waiting_ = false;
    webkit_web_view_load_uri(view_, app_url(home_page_).c_str());
    load_asked_.happened();
  }
}

void WebView::FirstTime::happened() {
  if (happened_) return;
  happened_ = true;
  for (auto& then : std::exchange(waiting_, {})) then();
}

void WebView::FirstTime::then(std::function<void()> then) {
  if (happened_)
    then();
  else
    waiting_.push_back(std::move(then));
}

void WebView::load(const std::string& page) {
  home_page_ = page;
  if (closed_) return;
  if (!filter_settled_) {
    load_waiting_ = true;  // nothing loads before the filter is in
    return;
  }
  webkit_web_view_load_uri(view_, app_url(page).c_str());
  load_asked_.happened();
}

std::function<bool(std::string_view)> WebView::token_check() const { return bridge_->token_check(); }

void WebView::emit(const std::string& event, const std::string& payload_json) { bridge_->emit(event, payload_json); }

}  // namespace velmora::host
