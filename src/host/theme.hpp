#pragma once
// The window starts in the page's own background colour, so no light frame shows before the page
// paints. The page keeps its theme in its local storage, which the host cannot read before the
// page runs; the host keeps its own copy of the last theme the page applied, in a small file
// beside the page's web data, and follows every change the page makes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::host {

enum class Theme { dark, light };

// Dark unless the file holds exactly "light" (a missing, unreadable or odd file is dark, the
// page's own default).
Theme read_theme(const std::string& path);
// Atomically; the folder is made when missing. False when it could not be written.
bool write_theme(const std::string& path, Theme theme);
// Whether a token is the one the bridge of the page now shown holds.
using TokenCheck = std::function<bool(std::string_view presented)>;
// The theme a message of the page's bridge names: the bridge's token followed by "light" or
// "dark". Nothing for any other message (a frame without the token cannot rewrite the theme).
std::optional<Theme> theme_in_message(std::string_view message, const TokenCheck& from_bridge);
// The page's background colour (--bg-app) of a theme, "#rrggbb".
const char* background_of(Theme theme);

// Paints `window` and `view` in the stored theme's background, makes the page start in that
// theme, and records every theme the app's own page's bridge reports from now on (messages whose
// token `from_bridge` refuses are ignored). Call before the view loads its page.
void start_in_stored_theme(GtkWindow* window, WebKitWebView* view, const std::string& identifier,
                           TokenCheck from_bridge);

}  // namespace velmora::host
