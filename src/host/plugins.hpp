#pragma once
// The framework plugins the application registers. None of their commands is served to the page
// (only event listen / unlisten are); they keep their place in the start-up order.
#include <vector>

#include "host/app.hpp"

namespace velmora::host {

Plugin shell_plugin();
Plugin dialog_plugin();
Plugin process_plugin();
Plugin notification_plugin();
Plugin fs_plugin();

}  // namespace velmora::host
