#pragma once
// The command bridge of one view: the page's messages taken in (limits, this document's token),
// commands answered through the script-message reply API (JSON text, or a long list in parts the
// page fetches), events delivered with their payload as an argument (never as script source), and
// the navigation lock. What it remembers between messages is bridge::Protocol's; this only turns
// WebKit's calls into it.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/answer.hpp"
#include "core/bridge_protocol.hpp"
#include "core/dispatch.hpp"

namespace velmora::host {

class Bridge {
 public:
  // Registers the bridge's message handlers on `content` and installs the bridge script the first
  // document will run. `dispatcher` must outlive the bridge.
  Bridge(WebKitUserContentManager* content, Dispatcher& dispatcher);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The view whose top frame the bridge serves (its address is checked on every message), locked
  // to the app's own pages from now on.
  void attach(WebKitWebView* view);
  // A new document was committed in the top frame; see bridge::Protocol::document_committed().
  void document_committed();
  // Whether a token is the one the bridge of the document now shown holds; safe to call after the
  // bridge is gone (then nothing matches).
  std::function<bool(std::string_view)> token_check() const;
  // Held until the page's bridge has said it is ready.
  void emit(const std::string& event, const std::string& payload_json);

 private:
  bool shows_our_page() const;
  bool take_message(JSCValue* value, WebKitScriptMessageReply* reply);
  bool take_part_request(JSCValue* value, WebKitScriptMessageReply* reply);
  void take_ready(JSCValue* token);
  void deliver(const core::bridge::Event& event);
  void install_script();

  WebKitUserContentManager* content_;
  Dispatcher& dispatcher_;
  WebKitWebView* view_ = nullptr;
  WebKitUserScript* script_ = nullptr;
  // Shared with the replies still to be given: one given after the view is gone goes nowhere.
  std::shared_ptr<core::bridge::Protocol> protocol_ = std::make_shared<core::bridge::Protocol>();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmora::host
