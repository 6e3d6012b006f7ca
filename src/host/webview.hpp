#pragma once
// The WebKit view of a window: the app's own scheme answered from the embedded assets, the
// command bridge (JSON text both ways, replies through the script-message reply API), event
// delivery (payload passed as an argument, never as script source) and the navigation lock.
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/answer.hpp"
#include "core/dispatch.hpp"
#include "core/serving.hpp"
#include "host/config.hpp"
#include "platform/json.hpp"

namespace velmora::host {

struct PartedAnswers;

inline constexpr const char* kScheme = "velmora";
inline constexpr const char* kSchemeHost = "localhost";
// The page every window starts from, and the only origin that may talk to the back end.
std::string app_url(const std::string& page);
bool is_app_origin(const char* uri);

// One per application: the scheme handler answering from `assets` (which must outlive the
// context) and where the page's storage lives, in folders named after `identifier`.
WebKitWebContext* create_web_context(const std::string& identifier, const serving::AssetTable& assets);

class WebView {
 public:
  // Commands of the page go to `dispatcher`, which must outlive the view.
  WebView(WebKitWebContext* context, Dispatcher& dispatcher, const std::string& identifier,
          const PageTestHooks& hooks);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  // The window's page. Loaded once the offline filter is in place; the top frame is brought back
  // to it whenever it would leave the app's own pages.
  void load(const std::string& page);
  // Whether a token is the one the bridge of the document now shown holds; safe to call after the
  // view is gone (then nothing matches).
  std::function<bool(std::string_view)> token_check() const;
  // Queued until the page's bridge has said it is ready.
  void emit(const std::string& event, const std::string& payload_json);

 private:
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  bool handle_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply);
  bool handle_part_request(JSCValue* value, WebKitScriptMessageReply* reply);
  Answer plugin_command(const std::string& cmd, Json args);
  void page_ready(JSCValue* token);
  void deliver(const std::string& event, const std::string& payload_json);
  void install_bridge(const std::string& token);
  void on_load_changed(WebKitLoadEvent event);
  void filter_settled(bool added, const std::string& reason);

  Dispatcher& dispatcher_;
  std::function<void(const std::string&)> on_test_message_;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  bool ready_ = false;
  // The token of the document now in the top frame, and the one the bridge script now installed
  // will give the next document. Both are ours, generated per load; see install_bridge().
  std::string token_;
  std::string next_token_;
  WebKitUserScript* bridge_script_ = nullptr;
  std::string home_page_;
  bool filter_settled_ = false;
  bool load_waiting_ = false;
  bool closed_ = false;  // the filter failed: the closed page is shown and nothing else loads
  static constexpr int kMostRestarts = 3;
  int restarts_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::deque<std::pair<std::string, std::string>> pending_events_;
  std::shared_ptr<PartedAnswers> parted_;
  unsigned next_event_id_ = 1;
};

}  // namespace velmora::host
