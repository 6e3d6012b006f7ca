// What the window starts from: the stored theme it paints before the page, and what the page's
// downloads are allowed to be and offered as.
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/downloads.hpp"
#include "host/rendering.hpp"
#include "host/theme.hpp"
#include "support/fixture.hpp"

using namespace velmora::host;
namespace fs = std::filesystem;

namespace {

// A private folder under the build tree, removed at the end.
class Scratch {
 public:
  Scratch() {
    fs::create_directories(fs::current_path() / "test-tmp");
    // Only the last component is made by g_mkdtemp, so test-tmp has to exist first. It replaces
    // the X's inside the buffer it is given, hence a writable string, and path_ takes a copy
    // before that string goes away.
    std::string pattern = (fs::current_path() / "test-tmp" / "host-XXXXXX").string();
    path_ = g_mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(path_); }
  // Plain joining, unlike fs::path: an absolute right side does not replace the folder, and an
  // empty one gives the folder with a trailing slash.
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  // The stream is a temporary, closed at the end of the statement, so the text can be read back on
  // the next line. An existing file is replaced, which lets one name serve every case.
  void write(const std::string& rel, const std::string& text) const { std::ofstream(path_ + "/" + rel) << text; }

 private:
  std::string path_;
};

TEST(StoredTheme, DarkUnlessTheFileSaysLight) {
  Scratch dir;
  // One trailing newline is accepted, but other case, leading space or extra letters are not. The
  // last text is given its length, 7, so that the zero byte and the x after it are kept: a
  // comparison that stopped at the zero would see "light".
  const std::vector<std::pair<std::string, Theme>> cases = {
      {"light", Theme::light},  {"light\n", Theme::light}, {"dark\n", Theme::dark}, {"LIGHT", Theme::dark},
      {" lighter", Theme::dark}, {"", Theme::dark},          {std::string("light\0x", 7), Theme::dark},
  };
  for (const auto& [text, expected] : cases) {
    dir.write("theme", text);
    EXPECT_EQ(read_theme(dir / "theme"), expected) << '"' << text << '"';
  }
  EXPECT_EQ(read_theme(dir / "missing"), Theme::dark);
  // A folder can be in the file's place, and reading it must end in the default like a missing
  // file.
  fs::create_directory(dir / "folder");
  EXPECT_EQ(read_theme(dir / "folder"), Theme::dark);
}

TEST(StoredTheme, WrittenThemeReadsBackAndMakesItsFolder) {
  Scratch dir;
  // The folder com.example does not exist yet, so the first write has to make it. The second write
  // replaces the stored value rather than adding to it.
  const std::string path = dir / "com.example/window-theme";
  ASSERT_TRUE(write_theme(path, Theme::light));
  EXPECT_EQ(read_theme(path), Theme::light);
  ASSERT_TRUE(write_theme(path, Theme::dark));
  EXPECT_EQ(read_theme(path), Theme::dark);
  dir.write("file", "x");
  EXPECT_FALSE(write_theme(dir / "file/window-theme", Theme::light)) << "a folder that cannot be made";
  // The colours are the page's own --bg-app of each theme.
  EXPECT_STREQ(background_of(Theme::dark), "#1e1e1e");
  EXPECT_STREQ(background_of(Theme::light), "#f6f5f4");
}

TEST(PageDownloads, OnlyBlobsOfTheAppsOwnOrigin) {
  // What counts is the origin inside the blob address: another host, a port or the opaque "null"
  // origin is refused, while the case of the blob scheme does not matter.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"blob:velmora://localhost/6f1c3a52-0c4e-4c43-9a55-3c8f0d2b1e7a", true},
      {"BLOB:velmora://localhost/x", true},
      {"blob:velmora://evil/x", false},
      {"blob:velmora://localhost:1/x", false},
      {"blob:https://example.com/x", false},
      {"blob:null/x", false},
      {"blob:", false},
      {"velmora://localhost/index.html", false},  // a page, not a file handed over
      {"https://example.com/blob:velmora://localhost/x", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_blob(uri), expected) << (uri ? uri : "(null)");
}

TEST(PageDownloads, OfferedNameIsTheSuggestionsLastComponent) {
  // Folders are dropped, so "a/b/report.json" offers "report.json". When what remains is empty,
  // dots only or a hidden name like ".bashrc", the fixed name "download" is offered instead.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"velmora-report-2026-12-17.md", "velmora-report-2026-12-17.md"},
      {"../../.bashrc", "download"},
      {"a/b/report.json", "report.json"},
      {"/", "download"},
      {"..", "download"},
      {"", "download"},
      {nullptr, "download"},
  };
  for (const auto& [suggested, expected] : cases)
    EXPECT_EQ(offered_file_name(suggested), expected) << (suggested ? suggested : "(null)");
}

TEST(PageDownloads, DialogOpensOnTheUsersDownloadsFolder) {
  Scratch dir;
  fs::create_directory(dir / "Fetched");
  dir.write("user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + (dir / "Fetched") + "\"\n");
  {
    velmora::test::ScopedEnvVar config("XDG_CONFIG_HOME", dir / "");
    // GLib caches the special folders, so the configuration written above is not seen until the
    // cache is reloaded under the changed variable.
    g_reload_user_special_dirs_cache();
    EXPECT_EQ(downloads_folder(), dir / "Fetched");
    fs::remove(dir / "Fetched");  // configured but missing: not offered
    EXPECT_NE(downloads_folder(), dir / "Fetched");
  }
  // Reloaded once more after the variable's scope ends, so that later tests do not get the scratch
  // folder from the cache.
  g_reload_user_special_dirs_cache();
}

TEST(Rendering, CpuRasteriserChosenOnlyWithoutAnOpenableRenderNode) {
  Scratch dir;
  // The folder is filled step by step: missing, empty, a display node, then a render node. The
  // nodes are empty regular files, so the answer rests on a node's name and on its being openable,
  // not on its being a device.
  EXPECT_TRUE(lacks_gpu_render_node(dir / "missing"));
  fs::create_directory(dir / "dri");
  EXPECT_TRUE(lacks_gpu_render_node(dir / "dri")) << "empty";
  dir.write("dri/card0", "");
  EXPECT_TRUE(lacks_gpu_render_node(dir / "dri")) << "a display node alone renders nothing off-screen";
  dir.write("dri/renderD128", "");
  EXPECT_FALSE(lacks_gpu_render_node(dir / "dri"));

  {
    velmora::test::ScopedEnvVar unset(kCpuRenderingVariable, std::nullopt);
    EXPECT_FALSE(prefer_cpu_rendering_without_gpu(dir / "dri")) << "a GPU: the engine's default stays";
    EXPECT_EQ(g_getenv(kCpuRenderingVariable), nullptr);
    // True means that this call set the variable, in this process's own environment, where the
    // next line reads it.
    EXPECT_TRUE(prefer_cpu_rendering_without_gpu(dir / "missing"));
    EXPECT_STREQ(g_getenv(kCpuRenderingVariable), "1");
  }
  // Even "0" counts as a choice: any value already there is kept, and the call returns false
  // although there is no render node.
  velmora::test::ScopedEnvVar users_choice(kCpuRenderingVariable, "0");
  EXPECT_FALSE(prefer_cpu_rendering_without_gpu(dir / "missing"));
  EXPECT_STREQ(g_getenv(kCpuRenderingVariable), "0") << "the user's own setting is kept";
}

TEST(Rendering, CpuRasterisingReadFromTheEnginesVariable) {
  // Unset, empty and "0" mean the GPU path, and other values such as "yes" turn the CPU on. The
  // optional keeps unset apart from empty.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const auto& [value, cpu] : cases) {
    velmora::test::ScopedEnvVar variable(kCpuRenderingVariable, value);
    EXPECT_EQ(rasterises_on_cpu(), cpu) << (value ? *value : "unset");
  }
}

TEST(Rendering, ScrolledAreasDrawnInThePageTurnsOffOnlyTheirLayers) {
  // Needs no settings object, so it also runs without a display. The list is the caller's to
  // release, and g_strcmp0 copes with a null identifier.
  auto feature_named = [](const char* name) -> bool {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i)
      found = found || g_strcmp0(webkit_feature_get_identifier(webkit_feature_list_get(features, i)), name) == 0;
    webkit_feature_list_unref(features);
    return found;
  };
  // The engine must still know the feature by this name, or the choice silently does nothing.
  ASSERT_TRUE(feature_named(kCompositedScrolling));

  // Settings can only be made with a display (they read the desktop's fonts).
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display to make settings with";
  WebKitSettings* settings = webkit_settings_new();
  // Gives nothing when the engine has no feature of that name, so an unknown feature is not
  // mistaken for one that is off. It reads the settings anew on each call and must not be used
  // after they are released.
  auto enabled = [&](const char* name) -> std::optional<bool> {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    std::optional<bool> value;
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      if (g_strcmp0(webkit_feature_get_identifier(feature), name) == 0)
        value = webkit_settings_get_feature_enabled(settings, feature);
    }
    webkit_feature_list_unref(features);
    return value;
  };
  // The feature has to start out on, or finding it off afterwards would prove nothing.
  EXPECT_EQ(enabled(kCompositedScrolling), std::optional<bool>(true));
  // Taken before the call, so the later comparison holds whatever the engine's default is.
  const auto compositing_before = enabled("AcceleratedCompositing");
  EXPECT_TRUE(draw_scrolled_areas_in_page(settings));
  EXPECT_EQ(enabled(kCompositedScrolling), std::optional<bool>(false));
  EXPECT_EQ(enabled("AcceleratedCompositing"), compositing_before);
  g_object_unref(settings);
}

}  // namespace
