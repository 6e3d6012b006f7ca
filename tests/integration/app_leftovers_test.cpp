// Application leftovers on a fixture home: grouping, measuring, the installed judgement and the
// filter, through velmora-invoke with a fake flatpak naming the installed applications.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "maintenance/leftovers.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// Gives each test a fresh home folder and a PATH that names only the fixture's own bin folder, so
// the installed applications are those the fake flatpak prints. SetUp lays down the folders, run()
// sends the command with the current env, and rows() flattens the answer for comparison. A test
// adds files or changes env before it calls run(), since the command looks at the home during that
// call.
class Leftovers : public ::testing::Test {
 protected:
  // Declared first because home and env are built from it, and members are initialised in the
  // order of their declaration.
  FixtureDir fx;
  std::string home = fx / "home";
  std::map<std::string, std::string> env{{"HOME", home}, {"PATH", fx / "bin"}};

  // The totals differ on purpose: 30, 8, 7, 5, 4 and 3 bytes give one definite order, largest
  // first. The other entries (hidden, empty, zero bytes, dangling) must produce no candidate, so a
  // file added here changes the expected rows and the counts of 6 below.
  void SetUp() override {
    // The doubled backslashes leave \t and \n for the shell's printf to turn into a tab and a
    // newline. The script therefore prints one line, the id org.example.qwyrtfox and the name
    // QwyrtFox with a tab between them.
    fx.write("bin/flatpak",
             "#!/bin/sh\nprintf 'org.example.qwyrtfox\\tQwyrtFox\\n'\n");
    // The script needs its execute bit, or it could not be started as a program from PATH.
    fs::permissions(fx / "bin/flatpak", fs::perms::owner_all);
    fx.write_size("home/.config/Qwyrt/settings.json", 10);
    fx.write_size("home/.cache/Qwyrt/blob", 20);
    fx.write_size("home/.config/qwyrt/a", 5);
    // With 50 bytes this folder would head the list if names with a leading dot were not left out.
    fx.write_size("home/.config/.hidden/x", 50);
    fx.write_size("home/.config/file.conf", 7);
    fx.mkdir("home/.cache/empty");
    // The folder exists and holds a file, but its total is 0 bytes, which is as good as empty
    // here.
    fx.write("home/.cache/zeros/empty-file", "");
    fx.symlink(fx / "nothing-there", "home/.config/dangling");
    fx.write_size("home/.local/share/qwyrtfox/x", 3);
    fx.write_size("home/.local/state/org.example.qwyrtfox/x", 4);
    // Contains the installed name QwyrtFox without being equal to it, so it must be judged not
    // installed.
    fx.write_size("home/.local/share/MozillaQwyrtFox/x", 8);
  }

  // A failed command is reported with its error text, but the test goes on and still tries to
  // parse the output.
  Json run(const std::string& args) {
    auto r = invoke("get_application_leftovers", args, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.json();
  }
};

// "name:installed:total:category/size/files,..." per candidate.
std::vector<std::string> rows(const Json& list) {
  std::vector<std::string> out;
  for (const auto& c : list) {
    // Checked for each candidate that passes through, so every test that uses rows() also holds
    // the id and the name to be the same text.
    EXPECT_EQ(c["app_id"], c["app_name"]);
    std::string row = c["app_name"].get<std::string>() + ":" + (c["is_app_installed"].get<bool>() ? "yes" : "no") +
                      ":" + std::to_string(c["total_size_bytes"].get<uint64_t>()) + ":";
    for (const auto& item : c["items"]) {
      // Each item is expected to come preselected, whether or not its application is installed.
      EXPECT_TRUE(item["is_selected"].get<bool>());
      // The comma after each item stays, also after the last one, so the expected strings end in a
      // comma.
      row += item["category"].get<std::string>() + "/" + std::to_string(item["size_bytes"].get<uint64_t>()) + "/" +
             std::to_string(item["file_count"].get<uint64_t>()) + ",";
    }
    out.push_back(row);
  }
  return out;
}

// Grouping minds the case: Qwyrt collects 10 bytes of configuration and 20 of cache into 30, while
// qwyrt stays a candidate of its own with 5. The installed judgement does not mind it: qwyrtfox
// equals the name QwyrtFox in another case, and org.example.qwyrtfox equals the id.
TEST_F(Leftovers, GroupsByExactNameAndJudgesInstalledByNameOrId) {
  Json list = run("{}");
  EXPECT_EQ(rows(list), (std::vector<std::string>{
                            "Qwyrt:no:30:Configuration/10/1,Cache/20/1,",
                            "MozillaQwyrtFox:no:8:Application Data/8/1,",
                            "file.conf:no:7:Configuration/7/1,",
                            "qwyrt:no:5:Configuration/5/1,",
                            "org.example.qwyrtfox:yes:4:State/4/1,",
                            "qwyrtfox:yes:3:Application Data/3/1,",
                        }));
  // Stops the test here on an empty list, because the next checks index its first element.
  ASSERT_FALSE(list.empty());
  // Compared as text, so the order of the keys and the form of the numbers are held too, not just
  // the values.
  EXPECT_EQ(dump_json(list[0]["items"][0]),
            R"({"path":")" + home + R"(/.config/Qwyrt","category":"Configuration","size_bytes":10,)"
            R"("size_readable":"10 B","file_count":1,"is_selected":true})");
  EXPECT_EQ(list[0]["total_size_readable"], "30 B");
}

// What belongs to the desktop, the trash and Velmora's own data are never offered for removal,
// in any of the four folders, while an application's folder beside them still is.
TEST_F(Leftovers, LeavesOutTheTrashTheDesktopFoldersAndVelmorasOwn) {
  const std::vector<std::string> standard = {
      ".local/share/Trash/files/old.bin", ".local/share/applications/x.desktop", ".config/autostart/x.desktop",
      ".local/share/icons/hicolor/a.png", ".local/share/mime/packages/x.xml", ".local/share/fonts/f.ttf",
      ".local/share/themes/t/index.theme", ".local/share/sounds/s.oga", ".local/share/desktop-directories/d",
      ".config/menus/m.menu", ".local/share/keyrings/login.keyring", ".local/share/gvfs-metadata/home",
      ".local/share/recently-used.xbel", ".config/user-dirs.dirs", ".config/user-dirs.locale",
      ".config/mimeapps.list", ".config/dconf/user", ".config/gtk-2.0/gtkfilechooser.ini",
      ".config/gtk-3.0/bookmarks", ".config/gtk-4.0/settings.ini", ".config/pulse/cookie",
      ".config/systemd/user/a.service", ".local/share/xdg-desktop-portal/a", ".local/share/nautilus/tags",
      ".local/share/gnome-session/s", ".local/share/evolution-data-server/e", ".cache/tracker3/db",
      ".local/share/flatpak/db", ".cache/flatpak/x", ".local/share/snap/x",
      ".local/share/com.velmora.utility/storage/x", ".cache/com.velmora.utility/c",
      ".local/state/com.velmora.utility/s", ".local/state/Trash/x"};
  // Each entry gets 100 bytes so that it cannot be missing merely for being empty; one that
  // slipped through would stand at the head of the list.
  for (const auto& rel : standard) fx.write_size("home/" + rel, 100);
  fx.write_size("home/.local/share/Trashy/x", 9);  // a namesake that is an application's
  std::vector<std::string> names;
  for (const auto& c : run("{}")) names.push_back(c["app_name"].get<std::string>());
  // Trashy has 9 bytes and so falls between Qwyrt with 30 and MozillaQwyrtFox with 8. The full
  // list is compared, which also shows that no neighbour was dropped.
  EXPECT_EQ(names, (std::vector<std::string>{"Qwyrt", "Trashy", "MozillaQwyrtFox", "file.conf", "qwyrt",
                                             "org.example.qwyrtfox", "qwyrtfox"}));
}

// The trash under XDG_DATA_HOME is left out by what it is, not by its name: a link to it in the
// home's data folder is not offered either.
TEST_F(Leftovers, LeavesOutTheTrashUnderAnotherName) {
  fx.write_size("xdg-data/Trash/files/old.bin", 100);
  fx.symlink(fx / "xdg-data/Trash", "home/.local/share/bin-of-old-things");
  env["XDG_DATA_HOME"] = fx / "xdg-data";
  for (const auto& c : run("{}")) EXPECT_NE(c["app_name"], "bin-of-old-things");
  // The link stays as it was and only the data folder moves. Its appearance now proves that it was
  // missing before because it led to the trash, not because it is a link.
  env["XDG_DATA_HOME"] = fx / "elsewhere";
  bool listed = false;
  for (const auto& c : run("{}")) listed = listed || c["app_name"] == "bin-of-old-things";
  EXPECT_TRUE(listed) << "a folder that is not the trash is still offered";
}

// A folder that holds the trash or Velmora's own data folder (under whatever name) is never
// offered: removing it would take them along. Its neighbours still are.
TEST_F(Leftovers, LeavesOutFoldersHoldingTheTrashOrVelmorasData) {
  struct Case {
    const char* what;
    std::string data_home;           // XDG_DATA_HOME below the home; "" leaves it unset
    std::vector<std::string> files;  // below the home
    std::vector<std::pair<std::string, std::string>> links;  // link below the home -> target below the home
    std::string left_out;
  };
  // The first three cases put the data folder somewhere below vm-holder, so the entry to leave out
  // is an ancestor of the protected folder. The last two reach it through a link: with the target
  // "." the link leads to the home itself, which holds .local/share/Trash.
  const std::vector<Case> cases = {
      {"data folder below a configuration folder, with the trash", ".config/vm-holder/data",
       {".config/vm-holder/data/Trash/files/old.bin"}, {}, "vm-holder"},
      {"data folder below a cache folder, with Velmora's data only", ".cache/vm-holder/share",
       {".cache/vm-holder/share/com.velmora.utility/history.json"}, {}, "vm-holder"},
      {"the trash two levels down in a state folder", ".local/state/vm-holder/a/b",
       {".local/state/vm-holder/a/b/Trash/info/old.bin.trashinfo"}, {}, "vm-holder"},
      {"a link to the home holds the default trash", "", {".local/share/Trash/files/old.bin"},
       {{".config/vm-home-link", "."}}, "vm-home-link"},
      {"a link to Velmora's data folder", "", {".local/share/com.velmora.utility/history.json"},
       {{".cache/vm-own-link", ".local/share/com.velmora.utility"}}, "vm-own-link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A world of its own for each case, so that files and links of one case cannot decide another.
    FixtureDir world;
    const std::string h = world / "home";
    // The control entry: without it an empty answer would pass the check for the entry left out.
    world.write_size("home/.config/vm-beside/x", 6);
    for (const auto& rel : c.files) world.write_size("home/" + rel, 50);
    for (const auto& [link, target] : c.links) world.symlink(h + "/" + target, "home/" + link);
    // Copied from the fixture's env to keep the PATH with the fake flatpak; only the home and the
    // data folder change.
    std::map<std::string, std::string> e = env;
    e["HOME"] = h;
    e["XDG_DATA_HOME"] = c.data_home.empty() ? "" : h + "/" + c.data_home;
    auto r = invoke("get_application_leftovers", "{}", e);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& candidate : r.json()) names.push_back(candidate["app_name"]);
    EXPECT_EQ(std::count(names.begin(), names.end(), c.left_out), 0) << c.left_out;
    EXPECT_EQ(std::count(names.begin(), names.end(), "vm-beside"), 1);
  }
}

// The filter finds its text anywhere in the name and ignores case: FOX keeps three of the six
// candidates. Null and the empty text both mean no filter.
TEST_F(Leftovers, FilterKeepsMatchingNamesOnly) {
  EXPECT_EQ(rows(run(R"({"appName":"FOX"})")),
            (std::vector<std::string>{"MozillaQwyrtFox:no:8:Application Data/8/1,",
                                      "org.example.qwyrtfox:yes:4:State/4/1,", "qwyrtfox:yes:3:Application Data/3/1,"}));
  EXPECT_EQ(rows(run(R"({"appName":null})")).size(), 6u);
  EXPECT_EQ(rows(run(R"({"appName":""})")).size(), 6u);
  auto r = invoke("get_application_leftovers", R"({"appName":3})", env);
  EXPECT_EQ(r.exit_code, 1);
  // rfind with position 0 tests for a prefix, so the wording after the colon is left open.
  EXPECT_EQ(r.error_line().rfind("invalid args `appName` for command `get_application_leftovers`: ", 0), 0u);
}

// The list of installed applications comes from a callback, which must not be called when there is
// no home to look at.
TEST(LeftoverScan, NoHomeGivesNothingAndSkipsTheApplicationScan) {
  bool scanned = false;
  auto list = maintenance::apps::scan_application_leftovers(std::nullopt, std::nullopt, [&] {
    scanned = true;
    return std::vector<maintenance::InstalledApp>{};
  });
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(scanned);
}

// Code is not installed although the id ends in .code, and Studio is only one word of the name
// Visual Studio Code. Keep equals the id KEEP and firefox equals the name Firefox, apart from
// case.
TEST(LeftoverScan, InstalledMeansTheWholeNameOrIdInAnyCase) {
  FixtureDir fx;
  for (const char* name : {"Code", "code.desktop", "Keep", "firefox", "Studio"}) {
    fx.write_size(std::string("home/.config/") + name + "/a", 2);
  }
  auto list = maintenance::apps::scan_application_leftovers(std::nullopt, fx / "home", [] {
    std::vector<maintenance::InstalledApp> apps(2);
    apps[0].id = "com.visualstudio.code";
    apps[0].name = "Visual Studio Code";
    apps[1].id = "KEEP";
    apps[1].name = "Firefox";
    return apps;
  });
  // A map makes the check independent of the list's order, and a candidate that is missing
  // altogether still shows as a difference.
  std::map<std::string, bool> installed;
  for (const auto& c : list) installed[c.app_name] = c.is_app_installed;
  EXPECT_EQ(installed, (std::map<std::string, bool>{
                           {"Code", false}, {"code.desktop", false}, {"Keep", true}, {"firefox", true}, {"Studio", false}}));
}

}  // namespace
