#include "host/offline_filter.hpp"

namespace velmora::host {

extern const char kOfflineFilterRules[] = R"([
  {"trigger": {"url-filter": "^https?:"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^wss?:"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^file:"}, "action": {"type": "block"}}
])";

namespace {

struct Pending {
  WebKitUserContentManager* content;
  std::function<void(bool, const std::string&)> done;
};

}  // namespace

void add_offline_filter(WebKitUserContentManager* content, const std::string& store_dir,
                        std::function<void(bool, const std::string&)> done) {
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(store_dir.c_str());
  GBytes* rules = g_bytes_new_static(kOfflineFilterRules, sizeof(kOfflineFilterRules) - 1);
  // The manager is held until the filter is in, so it outlives a view closed meanwhile.
  auto* pending = new Pending{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content)), std::move(done)};
  webkit_user_content_filter_store_save(
      store, "velmora-offline", rules, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        GError* error = nullptr;
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
        if (filter) {
          webkit_user_content_manager_add_filter(p->content, filter);
          webkit_user_content_filter_unref(filter);
          p->done(true, {});
        } else {
          p->done(false, error ? error->message : "unknown error");
        }
        if (error) g_error_free(error);
        g_object_unref(p->content);
        delete p;
      },
      pending);
  g_bytes_unref(rules);
  g_object_unref(store);  // the pending save keeps what it needs
}

}  // namespace velmora::host
