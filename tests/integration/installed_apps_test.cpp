// Installed applications: the desktop-entry folders (entries linked into place among them) and
// the two listing programs, on fixture folders and fake flatpak / snap scripts, through the
// service and through velmora-invoke.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "maintenance/applications.hpp"
#include "private_mounts.hpp"
#include "support/files.hpp"
#include "support/fixture.hpp"
#include "platform/text.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;
namespace apps = velmora::maintenance::apps;

namespace {

// The result points into `list`, so it is valid only while that array lives; nullptr means that no
// element has the id, and the first of equal ids is returned.
const Json* find_id(const Json& list, const std::string& id) {
  for (const auto& app : list) {
    if (app["id"] == id) return &app;
  }
  return nullptr;
}

// Keeps the order and any repeats of the scan, so comparing the result checks sorting and merging
// as well as membership.
std::vector<std::string> ids(const std::vector<maintenance::InstalledApp>& list) {
  std::vector<std::string> out;
  for (const auto& app : list) out.push_back(app.id);
  return out;
}

// A system folder, the user's folder and the Flatpak exports folder, with fake listing programs.
class InstalledApps : public ::testing::Test {
 protected:
  // Must stay the first member: `home` is built from it, and members are initialised in
  // declaration order.
  FixtureDir fx;
  std::string home = fx / "home";
  apps::AppScanSources sources;

  void SetUp() override {
    // Ten bytes behind a link. The merge test expects that size together with the link's own path,
    // so the two values show which side of the link each one comes from.
    fx.write_size("bin-target/tool", 10);
    fx.symlink(fx / "bin-target/tool", "opt/tool-link");
    // The trailing %U is an argument placeholder of the Exec line; the expected install location
    // is the program path without it.
    fx.write("sys/same.desktop",
             "[Desktop Entry]\nType=Application\nName=Same\nExec=" + fx / "opt/tool-link" + " %U\n");
    // The quoted path names an existing file, yet the merge test expects neither a location nor a
    // size for this entry.
    fx.write("sys/quoted.desktop", "[Desktop Entry]\nName=Quoted\nExec=\"" + fx / "opt/tool-link" + "\"\n");
    fx.write("sys/bare.desktop", "[Desktop Entry]\nName=Bare\nExec=sh -c true\n");
    fx.write("sys/missing.desktop", "[Desktop Entry]\nName=Missing\nExec=" + fx / "opt/nothing" + "\n");
    // From here to the FIFO nothing may be listed. This entry is valid but asks not to be shown,
    // and the next one is not of type Application.
    fx.write("sys/hidden.desktop", "[Desktop Entry]\nName=Hidden\nNoDisplay=true\n");
    fx.write("sys/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nExec=x\n");
    // Removing the suffix from this name would leave an empty id. The file after it differs from
    // the accepted names only in the case of its suffix.
    fx.write("sys/.desktop", "[Desktop Entry]\nName=Dot\n");
    fx.write("sys/upper.Desktop", "[Desktop Entry]\nName=Upper\n");
    // A lone 0xE9 byte is not valid UTF-8; the expected list has no entry for this file.
    fx.write("sys/latin1.desktop", "[Desktop Entry]\nName=caf\xe9\n");
    // One byte above 1 MiB (1048577), all newlines, so it is the size that is put to the test.
    fx.write_size("sys/huge.desktop", (1 << 20) + 1, '\n');
    fx.mkdir("sys/dir.desktop");
    // An ordinary open for reading waits on a FIFO until a writer appears, so a scan that opened
    // this one could hang.
    ASSERT_EQ(mkfifo((fx / "sys/fifo.desktop").c_str(), 0644), 0);
    // Has the id of an entry in the system folder, which is scanned earlier; the expected name
    // "Same" shows that this later one loses.
    fx.write("home/.local/share/applications/same.desktop", "[Desktop Entry]\nName=Same (mine)\n");
    // Covers the parsing rules checked in the command test: the first GenericName counts even when
    // empty, the space after "Comment=" is kept, and the final semicolon of Categories adds no
    // empty category.
    fx.write("home/.local/share/applications/mine.desktop",
             "[Desktop Entry]\nName=Mine\nGenericName=\nGenericName=Later\nComment= spaced\n"
             "Icon=mine\nCategories=GTK;GNOME;Utility;\n");
    fx.write("flatpak/exports/share/applications/org.flat.App.desktop", "[Desktop Entry]\nName=Flat\n");
    // Any other argument list exits with 3, so a changed command line shows up as missing rows.
    // The second row has no version or size column and has spaces around its name, which must be
    // trimmed.
    write_script(fx, "bin/flatpak",
                 "[ \"$*\" = 'list --app --columns=application,name,version,size' ] || exit 3\n"
                 "printf 'org.flat.App\\tFlat listing\\t1\\t2 MB\\norg.only.Listed\\t Listed \\n'\n");
    // Three data rows follow the header: "same" is already known from a desktop entry, "tool"
    // becomes snap.tool, and "short" has too few columns to be used.
    write_script(fx, "bin/snap",
                 "[ \"$*\" = list ] || exit 3\n"
                 "printf 'Name Version Rev Tracking Publisher Notes\\nsame 1.0 1 stable pub -\\n"
                 "tool 2.0 5 latest/stable pub -\\nshort 1\\n'\n");
    // Both failing programs print a usable row before they exit with 1, so the tests can tell
    // whether output of a failed run is discarded.
    write_script(fx, "failing/flatpak", "printf 'org.fail.App\\tFail\\n'\nexit 1\n");
    write_script(fx, "failing/snap", "printf 'Name\\nfail 1 1 x y -\\n'\nexit 1\n");
    // With exec the sleep replaces the shell, so the process that was started is the one that
    // overruns the deadline.
    write_script(fx, "slow/flatpak", "exec sleep 30\n");
    fx.mkdir("empty-bin");

    // The order is the precedence: an id found in an earlier folder wins. The second folder does
    // not exist and must not stop the scan.
    sources.desktop_dirs = {fx / "sys", fx / "nowhere", home + "/.local/share/applications",
                            fx / "flatpak/exports/share/applications"};
    sources.search_path = fx / "bin";
  }
};

TEST_F(InstalledApps, MergesFoldersAndListingsFirstIdWinning) {
  auto list = apps::scan_installed_applications(sources);
  // The order follows the display names, not the ids: Bare, Flat, Listed, Mine and so on, which
  // puts org.flat.App second.
  EXPECT_EQ(ids(list), (std::vector<std::string>{"bare", "org.flat.App", "org.only.Listed", "mine",
                                                 "missing", "quoted", "same", "snap.tool"}));
  for (const auto& app : list) {
    if (app.id == "same") {
      EXPECT_EQ(app.name, "Same");
      EXPECT_EQ(app.package_type, "System Package");
      EXPECT_FALSE(app.is_removable);
      EXPECT_EQ(app.install_location, fx / "opt/tool-link");
      // The size of the link's target; the link itself would measure as long as the path it holds.
      EXPECT_EQ(app.estimated_size_bytes, 10u);
      EXPECT_EQ(app.estimated_size_readable, "10 B");
    } else if (app.id == "org.flat.App") {
      EXPECT_EQ(app.name, "Flat");  // the exported entry, not the listing's line
      EXPECT_EQ(app.package_type, "Flatpak");
      // The listing gives version 1 for this id, but a losing duplicate does not fill gaps in the
      // winner.
      EXPECT_EQ(app.version, std::nullopt);
    } else if (app.id == "quoted" || app.id == "bare" || app.id == "missing") {
      EXPECT_EQ(app.install_location, std::nullopt) << app.id;
      EXPECT_EQ(app.estimated_size_bytes, std::nullopt) << app.id;
      EXPECT_EQ(app.estimated_size_readable, std::nullopt) << app.id;
    }
  }
}

TEST_F(InstalledApps, FailingMissingOrSlowProgramsLeaveTheDesktopEntries) {
  // The full result without org.only.Listed and snap.tool, the two ids that come from the programs
  // alone.
  const std::vector<std::string> entries_only = {"bare", "org.flat.App", "mine", "missing", "quoted", "same"};
  for (const std::string dir : {"failing", "empty-bin", "nowhere", "slow"}) {
    sources.search_path = fx / dir;
    // Far below the 30 seconds the slow script sleeps, so that case ends by the deadline and not
    // by the program finishing.
    sources.program_deadline = std::chrono::milliseconds(300);
    EXPECT_EQ(ids(apps::scan_installed_applications(sources)), entries_only) << dir;
  }
}

TEST_F(InstalledApps, CommandListsUserEntriesAndProgramsOfThisSession) {
  std::map<std::string, std::string> env{{"HOME", home}, {"PATH", fx / "bin"}};
  auto r = invoke("get_installed_applications", "{}", env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Json list = r.json();
  ASSERT_TRUE(list.is_array());

  // Entries are looked up by id instead of comparing the whole list, because the machine's own
  // Flatpak exports may be in it too.
  const Json* mine = find_id(list, "mine");
  ASSERT_NE(mine, nullptr);
  struct stat st {};
  ASSERT_EQ(stat((home + "/.local/share/applications/mine.desktop").c_str(), &st), 0);
  // The two values known only at run time stand as null here and are assigned below. Assigning to
  // an existing key keeps its position, which matters because the comparison is made on the dumped
  // text.
  Json expected_mine = Json::parse(R"({"id":"mine","name":"Mine","generic_name":"","comment":" spaced",
    "version":null,"package_type":"User Desktop","exec":null,"icon_name_or_path":"mine","desktop_file_path":null,
    "install_location":null,"estimated_size_bytes":null,"estimated_size_readable":null,
    "categories":["GTK","GNOME","Utility"],"is_removable":true,"last_modified":null})");
  expected_mine["desktop_file_path"] = home + "/.local/share/applications/mine.desktop";
  expected_mine["last_modified"] = static_cast<int64_t>(st.st_mtime);
  EXPECT_EQ(dump_json(*mine), dump_json(expected_mine));

  const Json* listed = find_id(list, "org.only.Listed");
  ASSERT_NE(listed, nullptr);
  // A listed application has no desktop file, so the comment, the command, the category and the
  // location are filled in, the command and the location from its id. The absent version column
  // becomes null.
  EXPECT_EQ(dump_json(*listed),
            R"({"id":"org.only.Listed","name":"Listed","generic_name":null,"comment":"Flatpak Application",)"
            R"("version":null,"package_type":"Flatpak","exec":"flatpak run org.only.Listed","icon_name_or_path":null,)"
            R"("desktop_file_path":null,"install_location":"/var/lib/flatpak/app/org.only.Listed",)"
            R"("estimated_size_bytes":null,"estimated_size_readable":null,"categories":["Flatpak"],)"
            R"("is_removable":true,"last_modified":null})");
  EXPECT_NE(find_id(list, "snap.tool"), nullptr);
  EXPECT_NE(find_id(list, "org.flat.App"), nullptr);  // from the listing: no exported entry here

  // The list is sorted by lower-cased name.
  std::vector<std::string> lowered;
  for (const auto& app : list) lowered.push_back(platform::text::to_lower(app["name"].get<std::string>()));
  EXPECT_TRUE(std::is_sorted(lowered.begin(), lowered.end()));

  // Failing programs must not fail the command: the user's entry is still answered, and the rows
  // printed before the failure are not.
  env["PATH"] = fx / "failing";
  r = invoke("get_installed_applications", "{}", env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(find_id(r.json(), "mine"), nullptr);
  EXPECT_EQ(find_id(r.json(), "org.fail.App"), nullptr);
  EXPECT_EQ(find_id(r.json(), "snap.fail"), nullptr);
}

// Users link their own entries from elsewhere (dotfiles managers): such entries are listed with
// their details. A link that leads to no small regular file is skipped, and never opened.
TEST(LinkedEntries, UserLinksListedWithTheirDetails) {
  FixtureDir fx;
  const std::string home = fx / "home";
  fx.write("dotfiles/notes.desktop", "[Desktop Entry]\nName=Notes\nComment=Mine\nCategories=Office;\n");
  const std::string apps = home + "/.local/share/applications";
  fx.symlink(fx / "dotfiles/notes.desktop", "home/.local/share/applications/notes.desktop");
  // Links that lead to nothing readable as an entry.
  fx.mkdir("dotfiles/folder.desktop");
  ASSERT_EQ(mkfifo((fx / "dotfiles/pipe.desktop").c_str(), 0644), 0);
  fx.write_size("dotfiles/huge.desktop", (1 << 20) + 1, '\n');
  // Each pair is a link name and its target. The "loop" target is relative, so that link resolves
  // to itself; /dev/null exists but is not a regular file.
  const std::vector<std::pair<std::string, std::string>> unreadable = {
      {"folder", fx / "dotfiles/folder.desktop"}, {"pipe", fx / "dotfiles/pipe.desktop"},
      {"huge", fx / "dotfiles/huge.desktop"},     {"device", "/dev/null"},
      {"dangling", fx / "dotfiles/gone.desktop"}, {"loop", "loop.desktop"},
  };
  // The links carry the .desktop suffix, so their names alone would qualify and only the target
  // can rule them out.
  for (const auto& [name, target] : unreadable) fx.symlink(target, "home/.local/share/applications/" + name + ".desktop");
  fx.mkdir("no-programs");

  auto r = invoke("get_installed_applications", "{}", {{"HOME", home}, {"PATH", fx / "no-programs"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Json list = r.json();

  const Json* notes = find_id(list, "notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ((*notes)["name"], "Notes");
  EXPECT_EQ((*notes)["comment"], "Mine");
  EXPECT_EQ((*notes)["package_type"], "User Desktop");
  // The path reported is that of the link in the user's folder, not the file in dotfiles that it
  // leads to.
  EXPECT_EQ((*notes)["desktop_file_path"], apps + "/notes.desktop");
  EXPECT_EQ((*notes)["categories"], Json::parse(R"(["Office"])"));

  for (const auto& [name, target] : unreadable) EXPECT_EQ(find_id(list, name), nullptr) << name;
}

// Every Flatpak export is a link into its application's folder (through its "current" and
// "active" links). The system's exports folder, put in place in a private mount namespace (the
// machine's own /var/lib stays untouched): its linked exports are listed with their details,
// also without a `flatpak` program.
TEST(LinkedEntries, SystemFlatpakExportsListedWithoutFlatpak) {
  FixtureDir fx;
  fx.mkdir("home");
  fx.mkdir("no-programs");
  // The callback below hands back only an int, so the answer and the error output travel through
  // files in the fixture.
  const std::string out = fx / "answer.json";
  const std::string err = fx / "answer.err";
  ScopedEnvVar home("HOME", fx / "home");
  ScopedEnvVar path("PATH", fx / "no-programs");
  int status = in_private_mounts([&]() -> int {
    // Must come before the writes below, which would otherwise land in the machine's real
    // /var/lib. Codes 10 to 13 tell which step of the setup failed.
    if (mount("tmpfs", "/var/lib", "tmpfs", 0, "size=1m") != 0) return 10;
    const std::string app = "/var/lib/flatpak/app/org.vm.System";
    write_file(app + "/x86_64/stable/9c0ffe/export/share/applications/org.vm.System.desktop",
               "[Desktop Entry]\nName=System Viewer\nIcon=org.vm.System\nCategories=Graphics;\n");
    if (symlink("x86_64/stable", (app + "/current").c_str()) != 0) return 11;
    if (symlink("9c0ffe", (app + "/x86_64/stable/active").c_str()) != 0) return 12;
    const std::string exports = "/var/lib/flatpak/exports/share/applications";
    std::filesystem::create_directories(exports);
    // Three steps up from exports/share/applications is /var/lib/flatpak. From there the path goes
    // through "current" to x86_64/stable and through "active" to 9c0ffe, where the real entry
    // lies.
    if (symlink("../../../app/org.vm.System/current/active/export/share/applications/org.vm.System.desktop",
                (exports + "/org.vm.System.desktop").c_str()) != 0)
      return 13;
    return invoke_into("get_installed_applications", "{}", err, out);
  });
  // Only -1 skips the test; a setup code or a failing command is a test failure.
  if (status == -1) GTEST_SKIP() << "no private mount namespace here";
  ASSERT_EQ(status, 0) << read_file(err);
  const Json list = Json::parse(read_file(out));
  const Json* app = find_id(list, "org.vm.System");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ((*app)["name"], "System Viewer");
  EXPECT_EQ((*app)["icon_name_or_path"], "org.vm.System");
  EXPECT_EQ((*app)["categories"], Json::parse(R"(["Graphics"])"));
  EXPECT_EQ((*app)["package_type"], "Flatpak");
  EXPECT_EQ((*app)["desktop_file_path"], "/var/lib/flatpak/exports/share/applications/org.vm.System.desktop");
}

}  // namespace
