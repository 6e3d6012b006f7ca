// The application's own icon as the desktop receives it: every size a window offers, and the
// folder the tray hands to a host that can only look icons up by name.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/context.hpp"
#include "host/icon_folder.hpp"
#include "host/icons.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::host;
namespace fs = std::filesystem;

namespace {

const std::string kName = "com.velmora.utility";

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string, not as a failure.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

RgbaImage decoded_file(const std::string& path) {
  const std::string bytes = read_file(path);
  auto image = decode_png(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // A file that does not decode becomes an image without pixels, so comparing it with a real icon
  // fails the expectation instead of dereferencing an empty result.
  return image ? *image : RgbaImage{};
}

// The file drawn for a size, as the source tree has it.
RgbaImage drawn(int size) {
  // The @2x file stands for 256, twice the 128 in its name; any size other than 32 and 128 also
  // lands there, so callers pass only these three.
  const char* file = size == 32 ? "32x32.png" : size == 128 ? "128x128.png" : "128x128@2x.png";
  return decoded_file(std::string(VELMORA_SOURCE_DIR) + "/icons/" + file);
}

bool same_pixels(const RgbaImage& a, const RgbaImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Checks the icon list of a freshly built context: its sizes, its pixel buffers, and its agreement
// with the source drawings.
TEST(AppIcon, EverySizeFromSixteenToTwoHundredFiftySix) {
  AppContext context = app::build_context();
  std::vector<int> sizes;
  for (const RgbaImage& icon : context.icons) {
    sizes.push_back(icon.width);
    EXPECT_EQ(icon.height, icon.width);
    // Four bytes per pixel with no row padding: the 16-pixel icon holds 16 * 16 * 4 = 1024 bytes.
    EXPECT_EQ(icon.pixels.size(), static_cast<size_t>(icon.width) * icon.height * 4);
  }
  // The order matters as well as the set: other checks here take front() as the 16-pixel icon and
  // back() as the 256-pixel one.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
  // The sizes drawn for the bundle are those files exactly (the build made the others); the default
  // icon is the 32 one.
  for (int size : {32, 128, 256}) {
    auto found = std::find_if(context.icons.begin(), context.icons.end(),
                              [&](const RgbaImage& icon) { return icon.width == size; });
    // Stops the test here, since the next line dereferences the iterator.
    ASSERT_NE(found, context.icons.end());
    EXPECT_TRUE(same_pixels(*found, drawn(size))) << size;
  }
  EXPECT_TRUE(same_pixels(context.default_window_icon, drawn(32)));
  // A scaled size is the picture, not a blank: its centre pixel is opaque like the source's.
  const RgbaImage& sixteen = context.icons.front();
  // Row 8, column 8 of a 16-pixel-wide image is pixel 8 * 16 + 8 = 136; its bytes start at 544,
  // and the added 3 selects alpha at 547.
  EXPECT_GT(sixteen.pixels[(8 * 16 + 8) * 4 + 3], 200);
}

// Feeds icon_sizes() hand-made drawings: one usable set, and two it must reject with an error that
// says why.
TEST(AppIcon, TheBuildRefusesDrawingsItCannotMakeEverySizeFrom) {
  auto square = [](int size) {
    RgbaImage image;
    image.width = image.height = size;
    image.pixels.assign(static_cast<size_t>(size) * size * 4, 255);
    return image;
  };
  RgbaImage wide = square(256);
  wide.width = 512;
  // The buffer grows along with the width, so the image is consistent in itself and its shape is
  // the only thing left to refuse.
  wide.pixels.resize(512 * 256 * 4);
  struct Case {
    std::string label;
    std::vector<RgbaImage> drawn;
    std::string error;  // empty: every size is made
  };
  // The first case passes its drawings in descending order and still expects 16 at the front, so
  // the result's order must not depend on the input's. The second lacks a 256-pixel drawing, the
  // largest size wanted.
  const std::vector<Case> cases = {
      {"the largest first", {square(256), square(32)}, ""},
      {"nothing as large as the largest size", {square(32), square(128)}, "no drawn icon of 256 pixels"},
      {"a drawing that is not square", {square(32), wide}, "512x256 pixels is not a square"},
  };
  for (const Case& c : cases) {
    auto made = icon_sizes(c.drawn);
    if (c.error.empty()) {
      ASSERT_TRUE(made) << c.label << ": " << made.error();
      EXPECT_EQ(made->size(), std::size(kIconSizes)) << c.label;
      EXPECT_EQ(made->front().width, 16) << c.label;
    } else {
      ASSERT_FALSE(made) << c.label;
      EXPECT_NE(made.error().find(c.error), std::string::npos) << c.label << ": " << made.error();
    }
  }
}

// Writes the folder once, then checks it three ways: the pixels of each file, the permission bits,
// and a lookup by GTK itself.
TEST(AppIconFolder, HoldsEverySizeAsAThemeAndTheLargestAtTheTop) {
  test::FixtureDir dir;
  const AppContext context = app::build_context();
  auto folder = write_icon_folder(dir.path(), {kName, "tray-icons"}, kName, context.icons);
  ASSERT_TRUE(folder) << folder.error();
  // The listed components nest below the base directory, and the returned path is the innermost
  // one.
  EXPECT_EQ(*folder, dir / (kName + "/tray-icons"));
  for (const RgbaImage& icon : context.icons) {
    const std::string size = std::to_string(icon.width) + "x" + std::to_string(icon.width);
    EXPECT_TRUE(same_pixels(decoded_file(*folder + "/hicolor/" + size + "/apps/" + kName + ".png"), icon))
        << size;
  }
  EXPECT_TRUE(same_pixels(decoded_file(*folder + "/" + kName + ".png"), context.icons.back()));
  // Our folders are the user's alone; the files readable by the tray host.
  struct stat st {};
  ASSERT_EQ(stat((dir / kName).c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving only the permissions to
  // compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((*folder + "/" + kName + ".png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // As a tray host looks it up: by name, at a panel's size, in the folder it was handed.
  GtkIconTheme* theme = gtk_icon_theme_new();
  const gchar* path[] = {folder->c_str()};
  // Replaces the theme's default search path, so an icon installed on the machine cannot satisfy
  // the lookup.
  gtk_icon_theme_set_search_path(theme, path, 1);
  // 22 is not among the written sizes, so the theme has to pick another one and scale it, as a
  // panel would require.
  GtkIconInfo* info = gtk_icon_theme_lookup_icon(theme, kName.c_str(), 22, GTK_ICON_LOOKUP_FORCE_SIZE);
  ASSERT_NE(info, nullptr) << "a host cannot find the icon by its name";
  EXPECT_EQ(fs::path(gtk_icon_info_get_filename(info)).filename(), kName + ".png");
  g_object_unref(info);
  g_object_unref(theme);
}

TEST(AppIconFolder, WritingAgainReplacesEachFileWholeAndLeavesNothingAside) {
  test::FixtureDir dir;
  const AppContext context = app::build_context();
  const std::vector<RgbaImage> one = {context.icons.front()};
  ASSERT_TRUE(write_icon_folder(dir.path(), {"icons"}, kName, context.icons));
  // The second write gets only the 16-pixel icon, which is then the largest given, so the
  // top-level file must change from the 256-pixel picture to this one.
  ASSERT_TRUE(write_icon_folder(dir.path(), {"icons"}, kName, one));
  EXPECT_TRUE(same_pixels(decoded_file(dir / ("icons/" + kName + ".png")), one.front()));
  // Searches the whole tree, size folders included, for names containing .tmp.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// Plants a link to an outside folder at one level of the target per case, then checks that the
// outside folder keeps its single file and its content.
TEST(AppIconFolder, ALinkIsNeverWrittenThrough) {
  struct Case {
    std::string label;
    std::string link;  // placed before writing, pointing at the outside folder
    bool writes;       // whether the folder is still written
  };
  // A link in place of a directory makes the write fail; one at the final file name is replaced by
  // the real file, so that write succeeds.
  const std::vector<Case> cases = {
      {"a link where our folder belongs", "icons", false},
      {"a link where the theme folder belongs", "icons/hicolor", false},
      {"a link where a size folder belongs", "icons/hicolor/16x16", false},
      {"a link at the icon's file name", "icons/" + kName + ".png", true},
  };
  const AppContext context = app::build_context();
  for (const Case& c : cases) {
    test::FixtureDir dir;
    dir.mkdir("outside");
    dir.write("outside/" + kName + ".png", "theirs");
    // Only the link's parents are created. For the 16x16 case that means icons/hicolor exists as a
    // real folder and the link is met one level further down.
    fs::create_directories(fs::path(dir / c.link).parent_path());
    dir.symlink(dir / "outside", c.link);
    auto written = write_icon_folder(dir.path(), {"icons"}, kName, context.icons);
    EXPECT_EQ(static_cast<bool>(written), c.writes) << c.label;
    // The outside file has the icon's own name, so a write that went through a directory link at
    // the top level would overwrite this text.
    EXPECT_EQ(read_file(dir / ("outside/" + kName + ".png")), "theirs") << c.label;
    std::vector<std::string> outside;
    for (const auto& entry : fs::directory_iterator(dir / "outside"))
      outside.push_back(entry.path().filename());
    // Compares the complete listing, so a stray folder or temporary file would show up as well as
    // a changed name.
    EXPECT_EQ(outside, std::vector<std::string>{kName + ".png"}) << c.label << ": nothing new outside";
    if (c.writes) {
      EXPECT_FALSE(fs::is_symlink(dir / c.link)) << c.label << ": the link itself is replaced";
    }
  }
}

TEST(AppIconFolder, NothingToWriteOrNowhereToWriteIsAnError) {
  test::FixtureDir dir;
  // An empty icon list is refused even though the target directory is usable.
  EXPECT_FALSE(write_icon_folder(dir.path(), {"icons"}, kName, {}));
  dir.write("file", "x");
  const AppContext context = app::build_context();
  // The base is a regular file, so no folder can be made below it; the error must name that path.
  auto written = write_icon_folder(dir / "file", {"icons"}, kName, context.icons);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find(dir / "file"), std::string::npos) << written.error();
}

}  // namespace
