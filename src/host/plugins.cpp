#include "host/plugins.hpp"

namespace velmora::host {

namespace {
// With default settings and no command served, there is nothing to set up.
Plugin with_defaults(const char* name) { return Plugin{name, [] { return ok_status(); }}; }
}  // namespace

Plugin shell_plugin() { return with_defaults("shell"); }
Plugin dialog_plugin() { return with_defaults("dialog"); }
Plugin process_plugin() { return with_defaults("process"); }
Plugin notification_plugin() { return with_defaults("notification"); }
Plugin fs_plugin() { return with_defaults("fs"); }

}  // namespace velmora::host
