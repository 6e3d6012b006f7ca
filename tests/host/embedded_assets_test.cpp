// The interface as it is compiled into the window.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/context.hpp"
#include "core/serving.hpp"

using namespace velmora;

TEST(EmbeddedAssets, EveryEntryDecodesAndTheShellIsThere) {
  auto table = embedded_assets();
  ASSERT_NE(serving::find_asset(table, "/index.html"), nullptr);
  for (const auto& asset : table) {
    EXPECT_EQ(asset.key.front(), '/');
    EXPECT_TRUE(serving::brotli_decode(asset.data, asset.size).has_value()) << asset.key;
  }
  auto served = serving::serve(table, "/");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->content_type, "text/html");
}

TEST(EmbeddedAssets, IconAndFaviconShareOneStoredStream) {
  auto table = embedded_assets();
  const auto* icon = serving::find_asset(table, "/velmora.png");
  const auto* favicon = serving::find_asset(table, "/favicon.png");
  ASSERT_TRUE(icon && favicon);
  EXPECT_EQ(icon->data, favicon->data);
  EXPECT_EQ(icon->size, favicon->size);
  EXPECT_EQ(serving::serve(table, "/favicon.png")->content_type, "image/png");
}

TEST(EmbeddedAssets, HostModulesAreServedAsScripts) {
  auto table = embedded_assets();
  for (const char* key : {"/assets/core-DhEqZVGG.js", "/assets/event-CNdo2oXa.js"}) {
    ASSERT_NE(serving::find_asset(table, key), nullptr) << key;
    EXPECT_EQ(serving::serve(table, key)->content_type, "text/javascript") << key;
  }
}
