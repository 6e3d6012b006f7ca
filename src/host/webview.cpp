#include "host/webview.hpp"

#include <libsoup/soup.h>

#include <string_view>

#include "core/args.hpp"
#include "core/serving.hpp"
#include "host/app.hpp"
#include "host/downloads.hpp"
#include "util/json.hpp"

namespace velmora::host {

extern const char kBridgeScript[];  // bridge.js, compiled in by the build

namespace {

bool is_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!(g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  return true;
}

// Holds what an answer given later needs: the reply itself and the script context it belongs to.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const Answer& answer) {
    if (answer.ok) {
      GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
      JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
    } else {
      std::string text = answer.body;
      std::erase(text, '\0');  // the reply API takes a C string
      webkit_script_message_reply_return_error_message(reply_, text.c_str());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  App& app = *static_cast<App*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_origin(uri)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not the application's origin");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serving::serve(app.context().assets, path ? path : "");
  if (!served) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset answers %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = served->body.size();
  auto* body = new std::vector<std::uint8_t>(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

bool is_blank(const char* uri) {
  return uri && (g_str_equal(uri, "about:blank") || g_str_equal(uri, "about:srcdoc"));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_app_origin(uri) || is_blank(uri)) return FALSE;  // WebKit's default: go ahead
      if (is_app_blob(uri)) {  // a file the page hands over ("Save File"): saved, never shown
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// New windows are never opened, whatever asks for them.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

std::string app_url(const std::string& page) {
  return std::string(kScheme) + "://" + kSchemeHost + "/" + page;
}

bool is_app_origin(const char* uri) {
  if (!uri) return false;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  bool ours = scheme && host && g_ascii_strcasecmp(scheme, kScheme) == 0 && g_str_equal(host, kSchemeHost) &&
              g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr;
  g_uri_unref(parsed);
  return ours;
}

WebKitWebContext* create_web_context(App& app) {
  const std::string& id = app.context().identity.identifier;
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                   "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(context, kScheme, serve_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so the page counts as a secure context; CORS-enabled, so its crossorigin module
  // scripts load.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  handle_downloads(context);
  return context;
}

WebView::WebView(App& app, WebKitWebContext* context) : app_(app) {
  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "velmora", nullptr);
  webkit_user_content_manager_register_script_message_handler(content_, "velmoraReady");
  g_signal_connect(content_, "script-message-with-reply-received::velmora", G_CALLBACK(on_bridge_message), this);
  g_signal_connect(content_, "script-message-received::velmoraReady",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
                     static_cast<WebView*>(self)->page_ready();
                   }),
                   this);

  // Only the top frame of the app's own pages gets the host globals.
  const std::string pattern = std::string(kScheme) + "://" + kSchemeHost + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_, bridge);
  webkit_user_script_unref(bridge);

  const HostOptions& options = app_.options();
  if (options.on_test_message) {
    webkit_user_content_manager_register_script_message_handler(content_, "velmoraTest");
    g_signal_connect(content_, "script-message-received::velmoraTest",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                       auto* view = static_cast<WebView*>(self);
                       gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                       view->app_.options().on_test_message(text ? text : "");
                       g_free(text);
                     }),
                     this);
  }
  for (const std::string& source : options.test_scripts) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, allow, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content_, nullptr));
  g_object_ref_sink(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, TRUE);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
  // A new document has no listeners until its bridge says it is ready.
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebView*>(self)->ready_ = false;
                   }),
                   this);
}

WebView::~WebView() {
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
  g_object_unref(content_);
}

void WebView::load(const std::string& page) { webkit_web_view_load_uri(view_, app_url(page).c_str()); }

void WebView::page_ready() {
  if (!is_app_origin(webkit_web_view_get_uri(view_))) return;
  ready_ = true;
  while (ready_ && !pending_events_.empty()) {
    auto [event, payload] = std::move(pending_events_.front());
    pending_events_.pop_front();
    deliver(event, payload);
  }
}

void WebView::emit(const std::string& event, const std::string& payload_json) {
  if (!ready_) {
    pending_events_.emplace_back(event, payload_json);
    return;
  }
  deliver(event, payload_json);
}

void WebView::deliver(const std::string& event, const std::string& payload_json) {
  // The body is constant; the name and payload travel as arguments.
  static constexpr const char* kBody =
      "if (window.__VELMORA_IPC__) window.__VELMORA_IPC__.dispatch(event, payload);";
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "event", "s", event.c_str());
  g_variant_dict_insert_value(&arguments, "payload",
                              g_variant_new_take_string(g_strndup(payload_json.data(), payload_json.size())));
  webkit_web_view_call_async_javascript_function(view_, kBody, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

// Of the framework's plugin commands the page may only attach and detach event listeners; every
// other one is refused as unknown. The listeners themselves live in the page's bridge.
Answer WebView::plugin_command(const std::string& cmd, Json args) {
  if (cmd == "plugin:event|listen") {
    Args decoded = Args::from_json("listen", std::move(args));
    auto event = decoded.required<std::string>("event");
    if (!event) return Answer::error(event.error());
    if (!is_event_name(*event))
      return Answer::error(decoded.error_text(
          "event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    auto handler = decoded.required<uint32_t>("handler");
    if (!handler) return Answer::error(handler.error());
    return Answer::value(Json(next_event_id_++));
  }
  if (cmd == "plugin:event|unlisten") {
    Args decoded = Args::from_json("unlisten", std::move(args));
    auto event = decoded.required<std::string>("event");
    if (!event) return Answer::error(event.error());
    auto id = decoded.required<uint32_t>("eventId");
    if (!id) return Answer::error(id.error());
    return Answer::null();
  }
  return Answer::error(Dispatcher::not_found_text(cmd));
}

gboolean WebView::on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
  return static_cast<WebView*>(self)->handle_bridge_message(value, reply);
}

bool WebView::handle_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!is_app_origin(webkit_web_view_get_uri(view_))) {
    pending->answer(Answer::error("Refused: the page is not one of the application's own"));
    return true;
  }
  if (!jsc_value_is_string(value)) {
    pending->answer(Answer::error("Refused: a bridge message must be JSON text"));
    return true;
  }
  gchar* raw = jsc_value_to_string(value);
  Json message = Json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    pending->answer(Answer::error("Refused: a bridge message must be {\"cmd\": text, \"args\": object}"));
    return true;
  }
  const std::string cmd = message["cmd"].get<std::string>();
  Json args = message.contains("args") ? std::move(message["args"]) : Json::object();

  if (cmd.starts_with("plugin:")) {
    pending->answer(plugin_command(cmd, std::move(args)));
    return true;
  }
  const std::string raw_args = dump_json(args);
  bool handled = app_.dispatcher().dispatch(cmd, raw_args, [pending](const Answer& answer) { pending->answer(answer); });
  if (!handled) pending->answer(Answer::error(Dispatcher::not_found_text(cmd)));
  return true;
}

}  // namespace velmora::host
