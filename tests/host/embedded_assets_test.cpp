// The interface as it is compiled into the window.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/context.hpp"
#include "core/serving.hpp"

using namespace velmora;

// The shell is looked up with ASSERT, so a table without it ends the test before the loop. In the
// loop each entry is unpacked on its own, and a stream that does not decode is reported by its
// key.
TEST(EmbeddedAssets, EveryEntryDecodesAndTheShellIsThere) {
  auto table = app::embedded_assets();
  ASSERT_NE(core::serving::find_asset(table, "/index.html"), nullptr);
  for (const auto& asset : table) {
    EXPECT_EQ(asset.key.front(), '/');
    EXPECT_TRUE(core::serving::brotli_decode(asset.data, asset.size).has_value()) << asset.key;
  }
  // A bare slash has to lead to a page: the type is checked so that a fallback to some other entry
  // would not pass.
  auto served = core::serving::serve(table, "/");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->content_type, "text/html");
}

TEST(EmbeddedAssets, IconAndFaviconShareOneStoredStream) {
  auto table = app::embedded_assets();
  const auto* icon = core::serving::find_asset(table, "/velmora.png");
  const auto* favicon = core::serving::find_asset(table, "/favicon.png");
  ASSERT_TRUE(icon && favicon);
  // Compares where the bytes are stored, not what they are: two equal copies of the picture would
  // fail here.
  EXPECT_EQ(icon->data, favicon->data);
  EXPECT_EQ(icon->size, favicon->size);
  EXPECT_EQ(core::serving::serve(table, "/favicon.png")->content_type, "image/png");
}

TEST(EmbeddedAssets, HostModulesAreServedAsScripts) {
  auto table = app::embedded_assets();
  // The keys are written out with their suffixes, so this list has to change whenever these files
  // get other names.
  for (const char* key : {"/assets/core-DhEqZVGG.js", "/assets/event-CNdo2oXa.js"}) {
    ASSERT_NE(core::serving::find_asset(table, key), nullptr) << key;
    EXPECT_EQ(core::serving::serve(table, key)->content_type, "text/javascript") << key;
  }
}

// The page is self-contained: the shell names nothing but the app's own files, and the fonts its
// style sheet declares are embedded and served as fonts.
TEST(EmbeddedAssets, ThePageNamesNoRemoteHostAndCarriesItsFonts) {
  const auto table = app::embedded_assets();
  auto shell = core::serving::serve(table, "/index.html");
  ASSERT_TRUE(shell);
  const std::string html(shell->body.begin(), shell->body.end());
  // Searched in the decoded text as it stands, so a match inside a comment or a script counts too.
  // The bare double slash also catches addresses that leave the scheme out.
  for (const char* remote : {"http:", "https:", "//", "preconnect", "dns-prefetch"})
    EXPECT_EQ(html.find(remote), std::string::npos) << remote;

  auto sheet = core::serving::serve(table, "/assets/index-DMD2nomH.css");
  ASSERT_TRUE(sheet);
  const std::string css(sheet->body.begin(), sheet->body.end());
  std::size_t fonts = 0;
  for (std::size_t at = css.find("url(/assets/"); at != std::string::npos; at = css.find("url(/assets/", at + 1)) {
    const std::size_t end = css.find(')', at);
    // Skips the four characters of "url(" and stops before the bracket: for "url(/assets/a.woff2)"
    // found at 0 the bracket is at 19, and the 15 characters from 4 are "/assets/a.woff2".
    const std::string key = css.substr(at + 4, end - at - 4);
    if (!key.ends_with(".woff2")) continue;
    ++fonts;
    auto font = core::serving::serve(table, key);
    ASSERT_TRUE(font) << key;
    EXPECT_EQ(font->content_type, "font/woff2") << key;
  }
  // Counts references rather than distinct files, and as a lower bound, so adding a face does not
  // break the test.
  EXPECT_GE(fonts, 14u) << "every face of the four families";
}
