// What the user sees of the application context: the window's title, size and icon, and the
// window class by which a dock matches the window to the desktop entry.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/context.hpp"

using namespace velmora;

TEST(Context, TheMainWindowAsTheUserSeesIt) {
  host::AppContext context = app::build_context();
  ASSERT_EQ(context.windows.size(), 1u);
  const host::WindowSettings& w = context.windows[0];
  EXPECT_EQ(context.identity.product_name, "Velmora");
  EXPECT_EQ(w.title, "Velmora");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1280, 840));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(960, 640));
  EXPECT_EQ(context.default_window_icon.width, 32);
  EXPECT_EQ(context.default_window_icon.height, 32);
  EXPECT_EQ(context.default_window_icon.pixels.size(), 32u * 32u * 4u);
}

TEST(Context, TheWindowClassIsTheDesktopEntrys) {
  std::ifstream entry(VELMORA_SOURCE_DIR "/packaging/com.velmora.utility.desktop");
  ASSERT_TRUE(entry) << "the desktop entry is missing";
  std::string wm_class;
  for (std::string line; std::getline(entry, line);)
    if (line.rfind("StartupWMClass=", 0) == 0) wm_class = line.substr(line.find('=') + 1);
  EXPECT_EQ(app::build_context().identity.identifier, wm_class);
}
