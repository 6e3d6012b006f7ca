/*
 * Receives the page's script messages, checks them, and sends answers and events back through
 * WebKit. A command enters at take_message(), is checked and decoded, then goes to the protocol
 * object or the dispatcher, with a shared PendingReply keeping the way back open until the answer
 * comes. A split answer is only announced there; the page then asks for its parts through
 * take_part_request(). Messages are refused until attach() has supplied a view showing an app
 * page. Each committed document makes the bridge install its script again with the protocol's next
 * token.
 */
#include "host/bridge.hpp"

#include <cstdint>
#include <utility>

#include "host/scheme.hpp"
#include "host/downloads.hpp"
#include "host/script_text.hpp"

namespace velmora::host {

extern const char kBridgeScript[];  // bridge.js, compiled in by the build

namespace {

// The returned value belongs to the caller, which has to unref it. The bytes point into the heap
// string, so that string may only be deleted by the free function, once nobody holds the bytes.
JSCValue* string_value(JSCContext* context, std::string text) {
  // The text moves into the bytes: an answer of megabytes is not copied on the main thread once
  // more before WebKit reads it.
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  // Drops this function's reference only; the string lives on for as long as something else still
  // holds the bytes.
  g_bytes_unref(bytes);
  return value;
}

// Holds what an answer given later needs: the reply itself, the script context it belongs to and
// the document the call was made in. Made, used and dropped on the main thread only.
class PendingReply {
 public:
  // Takes its own references because the answer may come long after the signal handler has
  // returned. The generation is read when the call arrives, not when it is answered, so announce()
  // is told which document asked. Without a protocol it stays 0 and is not used.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context,
               std::shared_ptr<core::bridge::Protocol> protocol = {})
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))),
        protocol_(std::move(protocol)), generation_(protocol_ ? protocol_->generation() : 0) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Errors leave first, as they are never split. After settle(), an answer without `split` goes
  // out as one text. A split one is announced through the protocol, or joined back into one text
  // when this reply was made without a protocol.
  void answer(Answer answer) {
    if (!answer.ok) return error(std::move(answer.body));
    answer.settle(core::bridge::kAnswerPartBytes);  // the dispatcher's answers come settled already
    if (!answer.split) return text(std::move(answer.body));
    if (!protocol_) return text(core::bridge::join_answer(*answer.split));
    give(protocol_->announce(std::move(*answer.split), generation_));
  }

  void give(Result<std::string> result) {
    if (result) text(std::move(*result));
    else error(result.error());
  }

  void text(std::string text) {
    JSCValue* value = string_value(context_, std::move(text));
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

  // A C string ends at its first NUL, so "ab\0cd" would reach the page as "ab"; with the NULs
  // erased it arrives as "abcd".
  void error(std::string text) {
    std::erase(text, '\0');  // the reply API takes a C string
    webkit_script_message_reply_return_error_message(reply_, text.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::shared_ptr<core::bridge::Protocol> protocol_;
  std::uint64_t generation_;
};

bool is_blank(const char* uri) {
  return uri && (g_str_equal(uri, "about:blank") || g_str_equal(uri, "about:srcdoc"));
}

// Returning TRUE tells WebKit that the decision has been made here, FALSE leaves it to the
// default. Navigation to an app page or a blank one proceeds, an app blob becomes a download, and
// every other address is ignored, leaving the current page in place. Decisions of other types,
// such as those on responses, keep WebKit's default.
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

// The detail after "::" in each signal name must equal the registered handler name, or the message
// reaches no callback. The unary plus turns each captureless lambda into the plain function
// pointer that G_CALLBACK can cast. `this` is passed as the data of all three connections, which
// is what the destructor disconnects them by.
Bridge::Bridge(WebKitUserContentManager* content, Dispatcher& dispatcher)
    : content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))), dispatcher_(dispatcher) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "velmora", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "velmoraPart", nullptr);
  webkit_user_content_manager_register_script_message_handler(content_, "velmoraReady");
  g_signal_connect(content_, "script-message-with-reply-received::velmora",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     return static_cast<Bridge*>(self)->take_message(value, reply);
                   }),
                   this);
  g_signal_connect(content_, "script-message-with-reply-received::velmoraPart",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     return static_cast<Bridge*>(self)->take_part_request(value, reply);
                   }),
                   this);
  g_signal_connect(content_, "script-message-received::velmoraReady",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                     static_cast<Bridge*>(self)->take_ready(webkit_javascript_result_get_js_value(result));
                   }),
                   this);
  install_script();
}

Bridge::~Bridge() {
  *alive_ = false;
  // The content manager is reference counted and may outlive the bridge, so its callbacks must go
  // before `this` does. The handlers set on the view carry no bridge pointer and can stay
  // connected.
  g_signal_handlers_disconnect_by_data(content_, this);
  // If the view outlives the bridge, a weak pointer left registered would later write null into
  // freed memory.
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  if (script_) webkit_user_script_unref(script_);
  g_object_unref(content_);
}

// The bridge holds no reference to the view. The weak pointer sets view_ to null when the view
// goes away, which is why shows_our_page() and deliver() test it first.
void Bridge::attach(WebKitWebView* view) {
  view_ = view;
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
}

// The bridge script is fixed text; the one thing added to it is the call that hands it the token,
// which is our own hex text (never data from anywhere else). Injected into the top frame alone,
// so no other frame ever holds it.
void Bridge::install_script() {
  const std::string& token = protocol_->next_token();
  // The token is pasted between quotes without escaping, so only text of the exact length made of
  // lowercase hex digits gets through. Anything else is replaced by an empty argument and cannot
  // alter the script's source.
  const bool hex = token.size() == core::bridge::kTokenLength &&
                   token.find_first_not_of("0123456789abcdef") == std::string::npos;
  // The argument list is appended straight to the script text, so bridge.js has to end as an
  // expression that can be called, with nothing after it that would break the call.
  const std::string source = std::string(kBridgeScript) + "(\"" + (hex ? token : std::string()) + "\");\n";
  const std::string pattern = app_pages_pattern();
  const char* allow[] = {pattern.c_str(), nullptr};
  // Added scripts stay with the content manager until removed. Without this step a new document
  // would run the earlier script and its old token as well.
  if (script_) {
    webkit_user_content_manager_remove_script(content_, script_);
    webkit_user_script_unref(script_);
  }
  script_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_, script_);
}

// The protocol has to hear of the new document first, because install_script() then asks it for
// the token to put in the script.
void Bridge::document_committed() {
  protocol_->document_committed();
  install_script();
}

std::function<bool(std::string_view)> Bridge::token_check() const {
  // Captures no `this`. The shared protocol remains usable after the bridge is destroyed, so it
  // could still match a token; the weak pointer and the flag are what turn the result to false
  // from then on.
  return [protocol = protocol_, alive = std::weak_ptr<bool>(alive_)](std::string_view presented) {
    auto held = alive.lock();
    return held && *held && protocol->is_current(presented);
  };
}

bool Bridge::shows_our_page() const { return view_ && is_app_origin(webkit_web_view_get_uri(view_)); }

// Announces the page's bridge as ready with the token it holds. page_ready() hands back the events
// due at that moment, and they are delivered in the order it returns them.
void Bridge::take_ready(JSCValue* token) {
  if (!shows_our_page() || !token || !jsc_value_is_string(token)) return;
  gchar* text = jsc_value_to_string(token);
  const std::vector<core::bridge::Event> due = protocol_->page_ready(text ? text : "");
  g_free(text);
  for (const core::bridge::Event& event : due) deliver(event);
}

// The protocol decides whether the event goes now. If it returns nothing, nothing is sent here,
// and a held event comes out later through take_ready().
void Bridge::emit(const std::string& event, const std::string& payload_json) {
  if (auto now = protocol_->emit(core::bridge::Event{event, payload_json})) deliver(*now);
}

void Bridge::deliver(const core::bridge::Event& event) {
  if (!view_) return;
  // The body is constant; the name and payload travel as arguments.
  static constexpr const char* kBody =
      "if (window.__VELMORA_IPC__) window.__VELMORA_IPC__.dispatch(event, payload);";
  GVariantDict arguments;
  // The dictionary keys become the parameter names of the function body, so they must match
  // `event` and `payload` in kBody. The payload travels as a string of JSON text. The variant
  // takes over the g_strndup() copy, so there is nothing to free here.
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "event", "s", event.name.c_str());
  g_variant_dict_insert_value(
      &arguments, "payload",
      g_variant_new_take_string(g_strndup(event.payload_json.data(), event.payload_json.size())));
  webkit_web_view_call_async_javascript_function(view_, kBody, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

// Returns true on each path, which tells WebKit that the reply is taken care of even if it is
// given later. The order of the checks matters: address, type, length and token are tested before
// the whole text is fetched and decoded.
bool Bridge::take_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value), protocol_);
  auto refuse = [&](std::string_view text) {
    pending->error(std::string(text));
    return true;
  };
  if (!shows_our_page()) return refuse(core::bridge::kNotOurPage);
  if (!jsc_value_is_string(value)) return refuse(core::bridge::kNotText);
  if (string_units(value) > static_cast<double>(core::bridge::kMaxMessageBytes))
    return refuse(core::bridge::kTooLarge);
  // Only the bridge's messages are read whole: any other is refused on its first units.
  if (!protocol_->is_current(text_slice(value, 0, core::bridge::kTokenLength)))
    return refuse(core::bridge::kNotOurBridge);
  auto text = bridge_message_text(value);
  if (!text) return refuse(text.error());
  auto call = protocol_->decode(*text);
  if (!call) return refuse(call.error());

  // Commands with this prefix, such as "plugin:x", are answered by the protocol at once and never
  // reach the dispatcher.
  if (call->cmd.starts_with("plugin:")) {
    pending->answer(protocol_->plugin_command(call->cmd, std::move(call->args)));
    return true;
  }
  const std::string cmd = std::move(call->cmd);
  // The callback holds a copy of `pending`, which keeps the reply alive until the dispatcher has
  // answered and dropped it. `cmd` is kept in a local because the not-found text below still needs
  // it.
  const bool handled = dispatcher_.dispatch_parsed(
      cmd, std::move(call->args), [pending](Answer answer) { pending->answer(std::move(answer)); });
  if (!handled) pending->error(Dispatcher::not_found_text(cmd));
  return true;
}

bool Bridge::take_part_request(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Lives on the stack because a part is answered before this function returns. It needs no
  // protocol, as the part goes out through give() and is not split again.
  PendingReply pending(reply, jsc_value_get_context(value));
  if (!shows_our_page()) {
    pending.error(std::string(core::bridge::kNotOurPage));
    return true;
  }
  // A token and a number: anything longer is not copied at all.
  pending.give(
      protocol_->next_part(short_text(value, core::bridge::kTokenLength + 20).value_or(std::string())));
  return true;
}

}  // namespace velmora::host
