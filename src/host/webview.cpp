#include "host/webview.hpp"

#include <libsoup/soup.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "core/answer_parts.hpp"
#include "core/app_origin.hpp"
#include "core/args.hpp"
#include "core/bridge_message.hpp"
#include "core/runtime.hpp"
#include "core/serving.hpp"
#include "host/downloads.hpp"
#include "host/fail_closed.hpp"
#include "host/offline_filter.hpp"
#include "host/rendering.hpp"
#include "host/script_text.hpp"
#include "host/web_data.hpp"
#include "platform/json.hpp"

namespace velmora::host {

extern const char kBridgeScript[];  // bridge.js, compiled in by the build

namespace {

bool is_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!(g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  return true;
}

}  // namespace

// Large answers waiting for the page to fetch their parts (see core/answer_parts.hpp), by the
// number the page was given. A new document starts a new generation: what the last one did not
// fetch is dropped, and an answer to one of its calls split later is not kept.
struct PartedAnswers {
  struct Open {
    std::vector<std::string> parts;
    std::size_t next = 0;
  };
  std::unordered_map<std::uint64_t, Open> open;
  std::uint64_t next_id = 1;
  std::uint64_t generation = 0;

  void new_document() {
    open.clear();
    ++generation;
  }
};

namespace {

// The page's bridge tells a split answer from a JSON text by its first character, which no JSON
// text starts with: then come the number to fetch its parts under, the list's key and the frame,
// a line each. Each part starts with kMorePart or kLastPart.
constexpr char kSplit = '\x01';
constexpr char kMorePart = '+';
constexpr char kLastPart = '.';
constexpr std::string_view kNoSuchParts = "Refused: no answer is waiting to be fetched under that number";

JSCValue* string_value(JSCContext* context, std::string text) {
  // The text moves into the bytes: an answer of megabytes is not copied on the main thread once
  // more before WebKit reads it.
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

// Holds what an answer given later needs: the reply itself and the script context it belongs to.
// Made, used and dropped on the main thread only.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::shared_ptr<PartedAnswers> parted = {})
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))),
        parted_(std::move(parted)), generation_(parted_ ? parted_->generation : 0) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  static void answer(std::shared_ptr<PendingReply> self, Answer answer) {
    if (!answer.ok) return self->error(std::move(answer.body));
    if (answer.split) {  // written in parts by the command itself
      if (self->parted_) return self->give_split(std::move(*answer.split));
      return self->text(bridge::join_answer(*answer.split));
    }
    if (!self->parted_ || answer.body.size() <= bridge::kAnswerPartBytes) return self->text(std::move(answer.body));
    // Looking through tens of megabytes for the cuts takes a while: done off the main loop, and
    // answered back on it (where the last hold on the reply is dropped).
    runtime::spawn_background([self = std::move(self), body = std::move(answer.body)]() mutable {
      auto split = bridge::split_answer(body);
      if (split) body.clear();
      runtime::post_to_main([self = std::move(self), body = std::move(body), split = std::move(split)]() mutable {
        if (split) self->give_split(std::move(*split));
        else self->text(std::move(body));
      });
    });
  }

  void text(std::string text) {
    JSCValue* value = string_value(context_, std::move(text));
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

  void error(std::string text) {
    std::erase(text, '\0');  // the reply API takes a C string
    webkit_script_message_reply_return_error_message(reply_, text.c_str());
  }

 private:
  void give_split(bridge::SplitAnswer split) {
    // The document that asked is gone: nothing will fetch the parts.
    if (parted_->generation != generation_) return error(std::string(bridge::kNotOurPage));
    const std::uint64_t id = parted_->next_id++;
    parted_->open.emplace(id, PartedAnswers::Open{std::move(split.parts), 0});
    text(kSplit + std::to_string(id) + '\n' + split.key + '\n' + split.frame);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::shared_ptr<PartedAnswers> parted_;
  std::uint64_t generation_;
};

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const serving::AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_origin(uri)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not the application's origin");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serving::serve(assets, path ? path : "");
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

bool is_app_origin(const char* uri) { return uri && is_origin_of(uri, kScheme, kSchemeHost); }

WebKitWebContext* create_web_context(const std::string& id, const serving::AssetTable& assets) {
  WebKitWebsiteDataManager* data = offline_data_manager(id);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(context, kScheme, serve_request,
                                         const_cast<serving::AssetTable*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so the page counts as a secure context; CORS-enabled, so its crossorigin module
  // scripts load.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  handle_downloads(context);
  return context;
}

WebView::WebView(WebKitWebContext* context, Dispatcher& dispatcher, const std::string& identifier,
                 const PageTestHooks& hooks)
    : dispatcher_(dispatcher), on_test_message_(hooks.on_message), parted_(std::make_shared<PartedAnswers>()) {
  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "velmora", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "velmoraPart", nullptr);
  webkit_user_content_manager_register_script_message_handler(content_, "velmoraReady");
  g_signal_connect(content_, "script-message-with-reply-received::velmora", G_CALLBACK(on_bridge_message), this);
  g_signal_connect(content_, "script-message-with-reply-received::velmoraPart",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     return static_cast<WebView*>(self)->handle_part_request(value, reply);
                   }),
                   this);
  g_signal_connect(content_, "script-message-received::velmoraReady",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                     static_cast<WebView*>(self)->page_ready(webkit_javascript_result_get_js_value(result));
                   }),
                   this);

  next_token_ = bridge::new_token();
  install_bridge(next_token_);
  gchar* filters = g_build_filename(g_get_user_cache_dir(), identifier.c_str(),
                                    "content-filters", nullptr);
  add_offline_filter(content_, filters, [this, alive = alive_](bool added, const std::string& reason) {
    if (*alive) filter_settled(added, reason);
  });
  g_free(filters);

  const std::string pattern = std::string(kScheme) + "://" + kSchemeHost + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  if (webkit_website_data_manager_is_ephemeral(webkit_web_context_get_website_data_manager(context))) {
    WebKitUserScript* script = webkit_user_script_new(kMarkDiskFull, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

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
  if (rasterises_on_cpu()) {
    WebKitUserScript* script = webkit_user_script_new(kMarkCpuRaster, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }
  for (const std::string& source : hooks.scripts) {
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
  // Every document in the top frame is a new one, created with the bridge script of its own load:
  // one restored from the back-forward cache would hold a token that is no longer accepted.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Nothing the page names is looked up ahead of a load: there is no load to speed up.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  webkit_settings_set_enable_dns_prefetching(settings, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (lacks_gpu_render_node()) draw_scrolled_areas_in_page(settings);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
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
  if (bridge_script_) webkit_user_script_unref(bridge_script_);
  g_object_unref(view_);
  g_object_unref(content_);
}

// The bridge script is fixed text; the one thing added to it is the call that hands it the token,
// which is our own hex text (never data from anywhere else). Injected into the top frame alone,
// so no other frame ever holds it.
void WebView::install_bridge(const std::string& token) {
  const bool hex = token.size() == bridge::kTokenLength &&
                   token.find_first_not_of("0123456789abcdef") == std::string::npos;
  const std::string source = std::string(kBridgeScript) + "(\"" + (hex ? token : std::string()) + "\");\n";
  const std::string pattern = std::string(kScheme) + "://" + kSchemeHost + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  if (bridge_script_) {
    webkit_user_content_manager_remove_script(content_, bridge_script_);
    webkit_user_script_unref(bridge_script_);
  }
  bridge_script_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_, bridge_script_);
}

void WebView::on_load_changed(WebKitLoadEvent event) {
  if (closed_) return;  // the closed page stays
  const char* uri = webkit_web_view_get_uri(view_);
  if ((event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) && !is_app_origin(uri)) {
    // A top frame that leaves the app's own pages (about:blank and about:srcdoc are the other
    // addresses the navigation lock lets through, for frames) would leave an empty window: bring
    // the page back.
    if (!home_page_.empty()) webkit_web_view_load_uri(view_, app_url(home_page_).c_str());
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // The document now committed was created with the script installed at the previous commit (its
  // document-start scripts run before the commit is reported), so it holds next_token_. The
  // script for the document after it gets a fresh token now. Messages of the document that is
  // gone are refused from here on.
  token_ = std::move(next_token_);
  next_token_ = bridge::new_token();
  install_bridge(next_token_);
  // A new document has no listeners until its bridge says it is ready.
  ready_ = false;
  parted_->new_document();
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
    return;
  }
  if (load_waiting_) {
    load_waiting_ = false;
    webkit_web_view_load_uri(view_, app_url(home_page_).c_str());
  }
}

void WebView::load(const std::string& page) {
  home_page_ = page;
  if (closed_) return;
  if (!filter_settled_) {
    load_waiting_ = true;  // nothing loads before the filter is in
    return;
  }
  webkit_web_view_load_uri(view_, app_url(page).c_str());
}

std::function<bool(std::string_view)> WebView::token_check() const {
  return [this, alive = std::weak_ptr<bool>(alive_)](std::string_view presented) {
    auto held = alive.lock();
    return held && *held && bridge::token_matches(presented, token_);
  };
}

void WebView::page_ready(JSCValue* token) {
  if (!is_app_origin(webkit_web_view_get_uri(view_))) return;
  if (!token || !jsc_value_is_string(token)) return;
  gchar* text = jsc_value_to_string(token);
  const bool ours = text && bridge::token_matches(text, token_);
  g_free(text);
  if (!ours) return;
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
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value), parted_);
  auto refuse = [&](std::string_view text) {
    pending->error(std::string(text));
    return true;
  };
  if (!is_app_origin(webkit_web_view_get_uri(view_))) return refuse(bridge::kNotOurPage);
  if (!jsc_value_is_string(value)) return refuse(bridge::kNotText);
  if (string_units(value) > static_cast<double>(bridge::kMaxMessageBytes)) return refuse(bridge::kTooLarge);
  // Only the bridge's messages are read whole: any other is refused on its first units.
  if (!bridge::token_matches(text_slice(value, 0, bridge::kTokenLength), token_))
    return refuse(bridge::kNotOurBridge);
  auto text = bridge_message_text(value);
  if (!text) return refuse(text.error());
  auto call = bridge::decode_message(*text, token_);
  if (!call) return refuse(call.error());

  if (call->cmd.starts_with("plugin:")) {
    PendingReply::answer(pending, plugin_command(call->cmd, std::move(call->args)));
    return true;
  }
  const std::string cmd = std::move(call->cmd);
  bool handled = dispatcher_.dispatch_parsed(cmd, std::move(call->args),
                                            [pending](Answer answer) { PendingReply::answer(pending, std::move(answer)); });
  if (!handled) pending->error(Dispatcher::not_found_text(cmd));
  return true;
}

// The page's bridge fetching the next part of a parted answer: this load's token followed by the
// answer's number.
bool WebView::handle_part_request(JSCValue* value, WebKitScriptMessageReply* reply) {
  PendingReply pending(reply, jsc_value_get_context(value));
  if (!is_app_origin(webkit_web_view_get_uri(view_))) {
    pending.error(std::string(bridge::kNotOurPage));
    return true;
  }
  // A token and a number: anything longer is not copied at all.
  const std::string text = short_text(value, bridge::kTokenLength + 20).value_or(std::string());
  const std::string_view message = text;
  std::uint64_t id = 0;
  bool ours = message.size() > bridge::kTokenLength &&
              bridge::token_matches(message.substr(0, bridge::kTokenLength), token_);
  if (ours) {
    const std::string_view number = message.substr(bridge::kTokenLength);
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
    ours = ec == std::errc() && end == number.data() + number.size();
  }
  if (!ours) {
    pending.error(std::string(bridge::kNotOurBridge));
    return true;
  }
  auto found = parted_->open.find(id);
  if (found == parted_->open.end()) {
    pending.error(std::string(kNoSuchParts));
    return true;
  }
  PartedAnswers::Open& open = found->second;
  std::string part = std::move(open.parts[open.next++]);
  const bool last = open.next == open.parts.size();
  if (last) parted_->open.erase(found);
  part.insert(part.begin(), last ? kLastPart : kMorePart);
  pending.text(std::move(part));
  return true;
}

}  // namespace velmora::host
