#pragma once
// The WebKit view of a window: its settings, the scripts of the app's own pages, the offline
// filter that must be in before anything loads, and the page brought back whenever the top frame
// would leave it. The scheme it shows is host/scheme's, its bridge host/bridge's.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dispatch.hpp"
#include "host/bridge.hpp"
#include "host/config.hpp"
#include "host/scheme.hpp"

namespace velmora::host {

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
  // Run `then` once the first load has been asked of the web process (or the closed page shown
  // instead), or once a first load has finished (a failed one too); at once when it already has.
  // What the window or the application needs and the page does not waits for these.
  void after_first_load_asked(std::function<void()> then) { load_asked_.then(std::move(then)); }
  void after_first_load_finished(std::function<void()> then) { load_finished_.then(std::move(then)); }
  // Whether a token is the one the bridge of the document now shown holds; safe to call after the
  // view is gone (then nothing matches).
  std::function<bool(std::string_view)> token_check() const;
  // Queued until the page's bridge has said it is ready.
  void emit(const std::string& event, const std::string& payload_json);

 private:
  void on_load_changed(WebKitLoadEvent event);
  void filter_settled(bool added, const std::string& reason);

  std::function<void(const std::string&)> on_test_message_;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::unique_ptr<Bridge> bridge_;
  std::string home_page_;
  bool filter_settled_ = false;
  bool load_waiting_ = false;
  // Something that happens once, and what waits for it.
  class FirstTime {
   public:
    void then(std::function<void()> then);
    void happened();

   private:
    bool happened_ = false;
    std::vector<std::function<void()>> waiting_;
  };
  FirstTime load_asked_;
  FirstTime load_finished_;
  bool closed_ = false;  // the filter failed: the closed page is shown and nothing else loads
  static constexpr int kMostRestarts = 3;
  int restarts_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmora::host
