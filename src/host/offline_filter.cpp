#include "host/offline_filter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/directory.hpp"
#include "platform/fd.hpp"

namespace velmora::host {

extern const char kOfflineFilterRules[] = R"([
  {"trigger": {"url-filter": "^https?:"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^wss?:"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^file:"}, "action": {"type": "block"}}
])";

PrivateFolder::~PrivateFolder() { remove(); }

std::unique_ptr<PrivateFolder> PrivateFolder::make(const std::string& parent, std::string& error) {
  platform::UniqueFd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent_fd.valid()) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::string path = parent + "/velmora-filter-XXXXXX";
  // mkdtemp makes it ours alone: a new name, mode 0700.
  if (!::mkdtemp(path.data())) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<PrivateFolder> folder(new PrivateFolder);
  folder->parent_ = std::move(parent_fd);
  folder->name_ = path.substr(parent.size() + 1);
  folder->path_ = std::move(path);
  return folder;
}

// Through the parent held since it was made, never its path again, and only the entries WebKit
// wrote directly inside.
void PrivateFolder::remove() {
  if (!parent_.valid()) return;
  platform::UniqueFd folder(platform::open_dir_nofollow(parent_.get(), name_.c_str()));
  if (folder.valid()) {
    for (const std::string& name : platform::list_names_at(folder.get())) ::unlinkat(folder.get(), name.c_str(), 0);
    ::unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR);
  }
  parent_.reset();
}

std::vector<std::string> private_filter_parents() {
  std::vector<std::string> parents;
  const std::string runtime = g_get_user_runtime_dir();
  // Without XDG_RUNTIME_DIR GLib names the cache folder, which has just failed.
  if (runtime != g_get_user_cache_dir()) parents.push_back(runtime);
  parents.emplace_back(g_get_tmp_dir());
  return parents;
}

namespace {

struct Pending {
  WebKitUserContentManager* content;
  WebKitUserContentFilterStore* store;
  std::string identifier;
  std::function<void(bool, const std::string&)> done;
  std::vector<std::string> private_parents;
  std::unique_ptr<PrivateFolder> folder;
  std::string failures;

  ~Pending() {
    g_object_unref(content);
    g_object_unref(store);
  }

  void finish(WebKitUserContentFilter* filter) {
    if (filter) {
      webkit_user_content_manager_add_filter(content, filter);
      webkit_user_content_filter_unref(filter);
      // The compiled rules are in memory now: a private copy is not kept.
      folder.reset();
      done(true, {});
    } else {
      done(false, failures);
    }
    delete this;
  }

  void failed(const std::string& where, const std::string& why) {
    if (!failures.empty()) failures += "; ";
    failures += where + ": " + why;
  }

  void compile();
};

void compiled(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  if (filter) return p->finish(filter);
  p->failed(webkit_user_content_filter_store_get_path(p->store), error ? error->message : "unknown error");
  if (error) g_error_free(error);
  p->folder.reset();
  // The folder could not take it (a full disk, a file in the folder's place): a private one can.
  while (!p->private_parents.empty()) {
    const std::string parent = p->private_parents.front();
    p->private_parents.erase(p->private_parents.begin());
    std::string why;
    p->folder = PrivateFolder::make(parent, why);
    if (!p->folder) {
      p->failed("a private folder in " + parent, why);
      continue;
    }
    g_object_unref(p->store);
    p->store = webkit_user_content_filter_store_new(p->folder->path().c_str());
    return p->compile();
  }
  p->finish(nullptr);
}

void Pending::compile() {
  GBytes* rules = g_bytes_new_static(kOfflineFilterRules, sizeof(kOfflineFilterRules) - 1);
  webkit_user_content_filter_store_save(store, identifier.c_str(), rules, nullptr, compiled, this);
  g_bytes_unref(rules);
}

void loaded(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
  if (filter) return p->finish(filter);
  if (error) g_error_free(error);
  // Not compiled yet (or unreadable): compile it now.
  p->compile();
}

}  // namespace

void add_offline_filter(WebKitUserContentManager* content, const std::string& store_dir,
                        std::function<void(bool, const std::string&)> done,
                        std::vector<std::string> private_parents) {
  // Named after the rules themselves, so the compiled copy kept from an earlier start is reused
  // (compiling costs a start-up a tenth of a second) and a changed rule set is never mistaken for it.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, kOfflineFilterRules, -1);
  auto* pending = new Pending{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content)),
                              webkit_user_content_filter_store_new(store_dir.c_str()),
                              std::string("velmora-offline-") + std::string(digest, 16), std::move(done),
                              std::move(private_parents), nullptr, {}};
  g_free(digest);
  webkit_user_content_filter_store_load(pending->store, pending->identifier.c_str(), nullptr, loaded, pending);
}

}  // namespace velmora::host
