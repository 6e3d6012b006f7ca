// The one origin whose pages are served, may navigate, and may talk to the back end.
#include <gtest/gtest.h>

#include "host/webview.hpp"

using velmora::host::app_url;
using velmora::host::is_app_origin;

TEST(AppOrigin, OnlyTheAppsOwnSchemeAndHost) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"velmora://localhost/index.html", true},
      {"velmora://localhost/", true},
      {"velmora://localhost", true},
      {"velmora://localhost/storage?x=1#top", true},
      {"VELMORA://localhost/", true},  // schemes are case-insensitive
      // The app's own page whatever follows the authority: the serving rule reads it leniently.
      {"velmora://localhost/index.html#100%", true},
      {"velmora://localhost/index.html?q=%FF", true},
      {"velmora://localhost/assets/%zz.js", true},
      {"velmora://localhost:8080/", false},
      {"velmora://user@localhost/", false},
      {"velmora://evil/", false},
      {"velmora://localhost.evil/", false},
      {"velmora:///index.html", false},
      {"https://localhost/", false},
      {"http://example.com/velmora://localhost/", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_origin(uri), expected) << (uri ? uri : "(null)");
  EXPECT_EQ(app_url("index.html"), "velmora://localhost/index.html");
  EXPECT_TRUE(is_app_origin(app_url("index.html").c_str()));
}
