#pragma once
// Where the page's web data lives, and the network it gets: none. The content filter refuses every
// load that could leave the machine; behind it, the network session sends whatever would still get
// through to a proxy that leads nowhere (a port on this machine that we hold closed), so such a
// request is neither sent nor has its host looked up.
#include <webkit2/webkit2.h>

#include <string>

namespace velmora::host {

// Whether a folder can hold the page's data: it exists or can be made, and a new file in it can be
// written (a full disk cannot). Leaves nothing behind but the folder.
bool folder_takes_data(const std::string& folder);

// The page's data and cache folders ("<user data dir>/<identifier>" and "<user cache dir>/<identifier>"),
// or, when either cannot be made or written (a full disk), data kept in memory for this run only
// (an ephemeral manager; a full cache folder also turns the GL driver's shader cache off for the
// run). Nothing already stored is touched either way. The manager's network goes
// through the proxy that leads nowhere.
WebKitWebsiteDataManager* offline_data_manager(const std::string& identifier);

// The proxy address that leads nowhere: "http://127.0.0.1:<port>", the port bound by this process
// (and so free of any listener) for as long as it runs, never listened on. Empty when no port
// could be held.
const std::string& proxy_to_nowhere();

}  // namespace velmora::host
