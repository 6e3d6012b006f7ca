#pragma once
// The page needs no network and no local files beyond its own scheme: a WebKit content filter
// blocks every http, https, ws, wss and file load it could start (fetches, scripts, style sheets,
// fonts, images, media, sockets), whatever frame starts it.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace velmora::host {

// The filter's rules, in WebKit's content-blocker format.
extern const char kOfflineFilterRules[];

// Adds the filter to `content`: the copy compiled at an earlier start and kept in `store_dir`, or
// a fresh compilation when there is none. Then calls `done` on the main
// loop with true, or with false and a reason when it could not be compiled. `content` is held
// until then; `done` must cope with its caller being gone meanwhile.
void add_offline_filter(WebKitUserContentManager* content, const std::string& store_dir,
                        std::function<void(bool added, const std::string& reason)> done);

}  // namespace velmora::host
