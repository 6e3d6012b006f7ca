#pragma once
// The page needs no network and no local files beyond its own scheme: a WebKit content filter
// blocks every http, https, ws, wss and file load it could start (fetches, scripts, style sheets,
// fonts, images, media, sockets), whatever frame starts it. Without it the page is not loaded.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fd.hpp"

namespace velmora::host {

// The filter's rules, in WebKit's content-blocker format.
extern const char kOfflineFilterRules[];

// A folder of our own for one compilation of the filter, made with mkdtemp (a new name, mode
// 0700) and removed, with what was written directly inside it, through the descriptor of its
// parent held since it was made.
class PrivateFolder {
 public:
  // Nothing, with the reason in `error`, when none can be made in `parent`.
  static std::unique_ptr<PrivateFolder> make(const std::string& parent, std::string& error);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }
  void remove();

 private:
  PrivateFolder() = default;
  platform::UniqueFd parent_;
  std::string name_;
  std::string path_;
};

// Where a private folder is tried when the cache folder cannot take the filter: the user's runtime
// folder, then the temporary folder.
std::vector<std::string> private_filter_parents();

// Adds the filter to `content`: the copy compiled at an earlier start and kept in `store_dir`, or
// a fresh compilation there; when that cannot be written, a compilation in a private folder made in
// the first of `private_parents` that allows one (removed once the filter is in). Then calls `done`
// on the main loop with true, or with false and the reasons when it could not be compiled
// anywhere. `content` is held until then; `done` must cope with its caller being gone meanwhile.
void add_offline_filter(WebKitUserContentManager* content, const std::string& store_dir,
                        std::function<void(bool added, const std::string& reason)> done,
                        std::vector<std::string> private_parents = private_filter_parents());

}  // namespace velmora::host
