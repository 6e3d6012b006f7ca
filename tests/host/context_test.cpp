// The application context as start-up builds it.
#include <gtest/gtest.h>

#include "app/context.hpp"

using namespace velmora;

TEST(Context, IdentityAndTheOneMainWindow) {
  AppContext context = build_context();
  EXPECT_EQ(context.identity.product_name, "Velmora");
  EXPECT_EQ(context.identity.version, "1.0.0");
  EXPECT_EQ(context.identity.identifier, "com.velmora.utility");
  ASSERT_EQ(context.windows.size(), 1u);
  const WindowSettings& w = context.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Velmora");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1280, 840));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(960, 640));
  EXPECT_TRUE(w.create && w.visible && w.focus && w.resizable && w.decorations && w.closable);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.always_on_top || w.skip_taskbar || w.zoom_hotkeys_enabled);
}

TEST(Context, WindowIconIs32x32Rgba) {
  AppContext context = build_context();
  EXPECT_EQ(context.default_window_icon.width, 32);
  EXPECT_EQ(context.default_window_icon.height, 32);
  EXPECT_EQ(context.default_window_icon.pixels.size(), 4096u);
  ASSERT_EQ(context.bundle_icons.size(), 6u);
  EXPECT_EQ(context.bundle_icons.front(), "icons/32x32.png");
}

TEST(Context, ServesTheEmbeddedInterface) {
  AppContext context = build_context();
  auto page = serving::serve(context.assets, "/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->key, "/index.html");
}
