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
  WebKitUserContentFilterStore* store;
  std::string identifier;
  std::function<void(bool, const std::string&)> done;

  ~Pending() {
    g_object_unref(content);
    g_object_unref(store);
  }

  void finish(WebKitUserContentFilter* filter, GError* error) {
    if (filter) {
      webkit_user_content_manager_add_filter(content, filter);
      webkit_user_content_filter_unref(filter);
      done(true, {});
    } else {
      done(false, error ? error->message : "unknown error");
    }
    if (error) g_error_free(error);
    delete this;
  }
};

void compiled(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  static_cast<Pending*>(data)->finish(filter, error);
}

void loaded(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  if (filter) {
    p->finish(filter, nullptr);
    return;
  }
  if (error) g_error_free(error);
  // Not compiled yet (or unreadable): compile it now.
  GBytes* rules = g_bytes_new_static(kOfflineFilterRules, sizeof(kOfflineFilterRules) - 1);
  webkit_user_content_filter_store_save(p->store, p->identifier.c_str(), rules, nullptr, compiled, p);
  g_bytes_unref(rules);
}

}  // namespace

void add_offline_filter(WebKitUserContentManager* content, const std::string& store_dir,
                        std::function<void(bool, const std::string&)> done) {
  // Named after the rules themselves, so the compiled copy kept from an earlier start is reused
  // (compiling costs a start-up a tenth of a second) and a changed rule set is never mistaken for it.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, kOfflineFilterRules, -1);
  auto* pending = new Pending{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content)),
                              webkit_user_content_filter_store_new(store_dir.c_str()),
                              std::string("velmora-offline-") + std::string(digest, 16), std::move(done)};
  g_free(digest);
  webkit_user_content_filter_store_load(pending->store, pending->identifier.c_str(), nullptr, loaded, pending);
}

}  // namespace velmora::host
