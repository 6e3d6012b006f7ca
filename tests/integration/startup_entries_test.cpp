// Autostart entries: the listing and the toggle, through velmora-invoke with HOME at a fixture,
// and the service directly where the system folder has to be a fixture too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "maintenance/autostart.hpp"
#include "support/files.hpp"
#include "support/fixture.hpp"
#include "platform/text.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// The user's entries of a listing, as "name|exec|comment|enabled" lines.
std::vector<std::string> user_rows(const Json& list, const std::string& folder) {
  std::vector<std::string> rows;
  for (const auto& item : list) {
    // The listing also holds entries from the system folder, which differ from machine to machine,
    // so only the user's are compared.
    if (item["source_type"] != "User Autostart") continue;
    EXPECT_EQ(item["id"], item["file_path"]);
    // rfind with position 0 matches only at the start, which makes this a test for the folder
    // prefix.
    EXPECT_EQ(item["file_path"].get<std::string>().rfind(folder + "/", 0), 0u);
    // These expectations run for every user entry in every listing passed through here, so each
    // test that compares rows also checks that links, and only links, are marked as not editable.
    EXPECT_EQ(item["is_editable"].get<bool>(), !fs::is_symlink(item["file_path"].get<std::string>()));
    // A missing comment becomes "<null>", so it cannot be mistaken for an empty one.
    rows.push_back(item["name"].get<std::string>() + "|" + item["exec"].get<std::string>() + "|" +
                   (item["comment"].is_null() ? "<null>" : item["comment"].get<std::string>()) + "|" +
                   (item["is_enabled"].get<bool>() ? "on" : "off"));
  }
  return rows;
}

// The members are initialized in the order of their declaration and each builds on an earlier one:
// home needs fx, folder and env need home. Moving one up would read a string that is not
// constructed yet.
class AutostartCommands : public ::testing::Test {
 protected:
  FixtureDir fx;
  std::string home = fx / "home";
  std::string folder = home + "/.config/autostart";
  std::map<std::string, std::string> env{{"HOME", home}};

  // Fails the test with the program's error text when the command does not exit with 0, then
  // parses its output.
  Json list() {
    auto r = invoke("get_startup_applications", "{}", env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.json();
  }
  // Returns the raw result without checking it, since many tests expect a refusal. Going through
  // Json escapes whatever characters the path contains.
  InvokeResult toggle(const std::string& path, bool enable) {
    Json args = {{"filePath", path}, {"enable", enable}};
    return invoke("toggle_startup_application", args.dump(), env);
  }
};

TEST_F(AutostartCommands, ListsUserEntriesByTheirLines) {
  // Has no Name line, so the name comes from the file name without ".desktop.disabled". That
  // suffix alone turns the entry off, as no key in the file does.
  fx.write("home/.config/autostart/mail.desktop.disabled", "[Desktop Entry]\nExec=mail\n");
  // Doubled keys are not all treated alike: the expected row "Zed|z|b|on" takes the first Name but
  // the last Comment.
  fx.write("home/.config/autostart/two.desktop", "[Desktop Entry]\nName=Zed\nName=Other\nExec=z\nComment=a\nComment=b\n");
  // The later, empty Exec counts, which leaves the entry without a command, so it is not listed.
  fx.write("home/.config/autostart/noexec.desktop", "[Desktop Entry]\nName=N\nExec=n\nExec=\n");
  // The key is indented and must still be recognized, or the entry would show as on.
  fx.write("home/.config/autostart/hidden.desktop", "[Desktop Entry]\nName=Hid\nExec=h\n    Hidden=true\n");
  fx.write("home/.config/autostart/notes.txt", "Exec=x\n");
  // The byte E9 followed by a line feed is not valid UTF-8, so the file is left out of the
  // listing.
  fx.write("home/.config/autostart/latin1.desktop", "Name=caf\xe9\nExec=x\n");
  // 1 << 20 is 1048576, so this file is one byte over 1 MiB.
  fx.write_size("home/.config/autostart/huge.desktop", (1 << 20) + 1, '\n');
  // Opening a FIFO for reading normally blocks until a writer comes. None ever does here, so a
  // listing that opened it that way would hang.
  ASSERT_EQ(mkfifo((folder + "/fifo.desktop").c_str(), 0644), 0);
  fx.mkdir("home/.config/autostart/dir.desktop");

  Json items = list();
  ASSERT_TRUE(items.is_array());
  // The order ignores case: by bytes "Zed" would come before "mail".
  EXPECT_EQ(user_rows(items, folder),
            (std::vector<std::string>{"Hid|h|<null>|off", "mail|mail|<null>|off", "Zed|z|b|on"}));
}

TEST_F(AutostartCommands, ToggleRewritesTheFileInPlaceKeepingItsMode) {
  const std::string path = folder + "/app.desktop";
  fx.write("home/.config/autostart/app.desktop", "[Desktop Entry]\r\nName=App\r\nExec=app\r\n");
  // A mode that a newly created file would not normally get, so a rewrite that lost the old mode
  // would show.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  // The file keeps its CR LF line ends and its final one.
  auto r = toggle(path, false);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The command has no result to give, and prints that as JSON null.
  EXPECT_EQ(r.out, "null");
  EXPECT_EQ(read_file(path),
            "[Desktop Entry]\r\nName=App\r\nExec=app\r\nX-GNOME-Autostart-enabled=false\r\nHidden=true\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask removes the file type bits and keeps the permissions with the setuid, setgid and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(user_rows(list(), folder), (std::vector<std::string>{"App|app|<null>|off"}));

  r = toggle(path, true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Both keys exist from the first toggle, so they change on their own lines. Appending again
  // would leave two contradicting pairs.
  EXPECT_EQ(read_file(path),
            "[Desktop Entry]\r\nName=App\r\nExec=app\r\nX-GNOME-Autostart-enabled=true\r\nHidden=false\r\n");
  EXPECT_EQ(user_rows(list(), folder), (std::vector<std::string>{"App|app|<null>|on"}));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(AutostartCommands, EnablingADisabledNamedEntryRenamesIt) {
  const std::string disabled = folder + "/mail.desktop.disabled";
  fx.write("home/.config/autostart/mail.desktop.disabled", "[Desktop Entry]\nExec=mail\nHidden=true\n");
  auto r = toggle(disabled, true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(disabled));
  // Hidden is switched on its own line and no X-GNOME-Autostart-enabled line is added. The rename
  // alone would not be enough, since Hidden=true would keep the entry off under its new name.
  EXPECT_EQ(read_file(folder + "/mail.desktop"), "[Desktop Entry]\nExec=mail\nHidden=false\n");
  EXPECT_EQ(user_rows(list(), folder), (std::vector<std::string>{"mail|mail|<null>|on"}));

  // Disabling keeps the name; the keys carry the state.
  r = toggle(folder + "/mail.desktop", false);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::exists(folder + "/mail.desktop"));
  EXPECT_EQ(user_rows(list(), folder), (std::vector<std::string>{"mail|mail|<null>|off"}));
}

TEST_F(AutostartCommands, EnablingADisabledEntryWhoseEnabledNameIsTakenFails) {
  const std::string disabled = folder + "/mail.desktop.disabled";
  // The two files differ in their Exec line, so the checks at the end would show if either had
  // replaced the other.
  fx.write("home/.config/autostart/mail.desktop.disabled", "Exec=old\n");
  fx.write("home/.config/autostart/mail.desktop", "Exec=new\n");
  auto r = toggle(disabled, true);
  EXPECT_EQ(r.exit_code, 1);
  // Both paths are named, so the user can see which file is in the way.
  EXPECT_EQ(r.error_line(), "Cannot enable '" + disabled + "': '" + folder + "/mail.desktop' already exists");
  EXPECT_EQ(read_file(disabled), "Exec=old\n");
  EXPECT_EQ(read_file(folder + "/mail.desktop"), "Exec=new\n");
}

TEST_F(AutostartCommands, ToggleRefusesWhatIsNotAUserEntry) {
  // A proper entry that the last two calls aim at; it must come through both unchanged.
  fx.write("home/.config/autostart/ok.desktop", "Exec=x\n");
  fx.write("home/.config/autostart/sub/nested.desktop", "Exec=x\n");
  fx.write("home/.config/autostart/notes.txt", "Exec=x\n");
  fx.write("elsewhere/app.desktop", "Exec=x\n");
  // Makes home/linked a link to the folder elsewhere, which gives the same file a path below the
  // home.
  fx.symlink(fx / "elsewhere", "home/linked");
  struct Case {
    std::string path;
    std::string error;
  };
  const std::string missing = folder + "/gone.desktop";
  // A user entry has to lie directly in the autostart folder and carry an entry's suffix. The
  // cases break one condition each: another folder, a linked folder, a subfolder, a wrong suffix,
  // and the autostart folder itself. A path that does not exist gets its own message.
  const std::vector<Case> cases = {
      {missing, "File '" + missing + "' does not exist"},
      {fx / "elsewhere/app.desktop", "File '" + fx / "elsewhere/app.desktop" + "' is not a user autostart entry"},
      {home + "/linked/app.desktop", "File '" + home + "/linked/app.desktop' is not a user autostart entry"},
      {folder + "/sub/nested.desktop", "File '" + folder + "/sub/nested.desktop' is not a user autostart entry"},
      {folder + "/notes.txt", "File '" + folder + "/notes.txt' is not a user autostart entry"},
      {folder, "File '" + folder + "' is not a user autostart entry"},
  };
  for (const auto& c : cases) {
    auto r = toggle(c.path, false);
    EXPECT_EQ(r.exit_code, 1) << c.path;
    EXPECT_EQ(r.error_line(), c.error);
  }
  // The toggle writes keys into files, so a refused path must not have been created on the way.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(read_file(fx / "elsewhere/app.desktop"), "Exec=x\n");
  EXPECT_EQ(read_file(folder + "/sub/nested.desktop"), "Exec=x\n");
  EXPECT_EQ(read_file(folder + "/notes.txt"), "Exec=x\n");

  // A path with a NUL byte names no file.
  Json args = {{"filePath", folder + "/ok.desktop" + std::string(1, '\0')}, {"enable", false}};
  // JSON carries the NUL as an escape, so the program receives the full path. If it were cut at
  // the NUL, it would name the existing ok.desktop and toggle it.
  auto r = invoke("toggle_startup_application", args.dump(), env);
  EXPECT_EQ(r.exit_code, 1);
  // Only the start of the message is compared, up to the place where the NUL stood in the path.
  EXPECT_EQ(r.error_line().rfind("File '" + folder + "/ok.desktop", 0), 0u);
  // Without `enable` the call is rejected before anything runs.
  r = invoke("toggle_startup_application", Json{{"filePath", folder + "/ok.desktop"}}.dump(), env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.error_line(),
            "invalid args `enable` for command `toggle_startup_application`: command "
            "toggle_startup_application missing required key enable");
  // Covers both calls above: neither the path with the NUL nor the call without enable changed the
  // entry.
  EXPECT_EQ(read_file(folder + "/ok.desktop"), "Exec=x\n");
}

// Entries linked into place (a dotfiles folder, a shared file) start at login like any other, so
// they are listed, read through the link; toggling one would write through the link or replace it,
// so it is refused and both the link and what it points to stay as they are.
TEST_F(AutostartCommands, LinkedEntriesAreListedButNotToggled) {
  fx.write("dotfiles/autostart/sync.desktop", "[Desktop Entry]\nName=Sync\nExec=sync-daemon\n");
  fx.write("dotfiles/autostart/off.desktop", "[Desktop Entry]\nName=Off\nExec=off\nHidden=true\n");
  fx.write("dotfiles/autostart/later.desktop", "[Desktop Entry]\nName=Later\nExec=later\n");
  fx.write("home/.config/autostart/plain.desktop", "[Desktop Entry]\nName=Plain\nExec=plain\n");
  fx.symlink(fx / "dotfiles/autostart/later.desktop", "home/.config/autostart/chain");  // a second link on the way
  fx.mkdir("dotfiles/a-folder.desktop");
  ASSERT_EQ(mkfifo((fx / "dotfiles/pipe.desktop").c_str(), 0644), 0);
  // One byte over 1 MiB again, this time reached through a link.
  fx.write_size("dotfiles/huge.desktop", (1 << 20) + 1, '\n');
  struct Case {
    std::string name;    // in the autostart folder
    std::string target;  // the link's text
    std::string row;     // as listed, or "" when not listed
  };
  // The second target is relative and resolves from the link's own folder: three levels up from
  // home/.config/autostart is the fixture's root. In the third case the target says nothing about
  // being off; the link's own name ends in ".disabled", and that decides. The last four lead to
  // things that are not usable entries.
  const std::vector<Case> cases = {
      {"sync.desktop", fx / "dotfiles/autostart/sync.desktop", "Sync|sync-daemon|<null>|on"},
      {"off.desktop", "../../../dotfiles/autostart/off.desktop", "Off|off|<null>|off"},
      {"later.desktop.disabled", "chain", "Later|later|<null>|off"},
      {"folder.desktop", fx / "dotfiles/a-folder.desktop", ""},
      {"pipe.desktop", fx / "dotfiles/pipe.desktop", ""},
      {"huge.desktop", fx / "dotfiles/huge.desktop", ""},
      {"device.desktop", "/dev/null", ""},
  };
  std::vector<std::string> expected_rows = {"Plain|plain|<null>|on"};
  for (const auto& c : cases) {
    fx.symlink(c.target, "home/.config/autostart/" + c.name);
    if (!c.row.empty()) expected_rows.push_back(c.row);
  }
  // Sorts the expected rows the way the listing does, by lower case. This works on whole rows
  // because they begin with the name and no two names here are equal.
  std::sort(expected_rows.begin(), expected_rows.end(), [](const std::string& a, const std::string& b) {
    return platform::text::to_lower(a) < platform::text::to_lower(b);
  });
  const Json items = list();
  EXPECT_EQ(user_rows(items, folder), expected_rows);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    // Both directions are tried, so one of them always asks for the state a listed entry already
    // has. That too is refused.
    for (bool enable : {false, true}) {
      auto r = toggle(path, enable);
      EXPECT_EQ(r.exit_code, 1);
      // The message quotes the link's text as it was written, relative or not, and not the
      // resolved path. The cases that are not listed get the same message, so being a link is what
      // counts, not what lies behind it.
      EXPECT_EQ(r.error_line(), "Autostart entry '" + path + "' is a link to '" + c.target + "'; change it there");
      EXPECT_TRUE(fs::is_symlink(path));
    }
  }
  EXPECT_EQ(read_file(fx / "dotfiles/autostart/sync.desktop"), "[Desktop Entry]\nName=Sync\nExec=sync-daemon\n");
  EXPECT_EQ(read_file(fx / "dotfiles/autostart/off.desktop"), "[Desktop Entry]\nName=Off\nExec=off\nHidden=true\n");
  // A link to nothing names no entry.
  fx.symlink(fx / "dotfiles/gone.desktop", "home/.config/autostart/gone.desktop");
  // A dangling link is reported as missing and not as a link, unlike the cases above.
  EXPECT_EQ(toggle(folder + "/gone.desktop", false).error_line(),
            "File '" + folder + "/gone.desktop' does not exist");
  // The dangling link added no row, and the refused toggles changed none.
  EXPECT_EQ(user_rows(list(), folder), expected_rows);
}

TEST_F(AutostartCommands, ToggleRefusesFilesItCannotRead) {
  fx.write("home/.config/autostart/latin1.desktop", "Name=caf\xe9\nExec=x\n");
  ASSERT_EQ(mkfifo((folder + "/fifo.desktop").c_str(), 0644), 0);
  auto r = toggle(folder + "/latin1.desktop", false);
  EXPECT_EQ(r.error_line(), "Cannot read autostart file: File is not valid UTF-8");
  r = toggle(folder + "/fifo.desktop", false);
  // Must come back with an error instead of waiting for a writer on the FIFO.
  EXPECT_EQ(r.error_line(), "Cannot read autostart file: Not a regular file");
  // The file that could not be read as UTF-8 still has its original bytes.
  EXPECT_EQ(read_file(folder + "/latin1.desktop"), "Name=caf\xe9\nExec=x\n");
}

TEST(AutostartListing, SortsByLowerCaseNameUserBeforeSystem) {
  FixtureDir fx;
  fx.write("user/beta.desktop", "Exec=b\n");
  // Equal to the system entry's name except for case, so the two tie in the sort and the source
  // has to decide.
  fx.write("user/same.desktop", "Name=Same\nExec=user\n");
  fx.write("system/Alpha.desktop", "Exec=a\n");
  fx.write("system/same.desktop", "Name=same\nExec=system\n");
  maintenance::autostart::AutostartFolders folders{fx / "user", fx / "system"};
  std::vector<std::string> order;
  for (const auto& item : maintenance::autostart::get_startup_items(folders)) {
    order.push_back(item.name + ":" + item.exec + ":" + item.source_type + ":" +
                    (item.is_editable ? "editable" : "fixed"));
  }
  // "Alpha" and "beta" have no Name line and are named after their files. "Same" and "same"
  // compare equal in lower case, and there the user's entry comes first. System entries are not
  // editable.
  EXPECT_EQ(order, (std::vector<std::string>{"Alpha:a:System Autostart:fixed", "beta:b:User Autostart:editable",
                                             "Same:user:User Autostart:editable",
                                             "same:system:System Autostart:fixed"}));

  // Without a home directory only the system folder is read.
  folders.user.reset();
  // The two left are those of the system folder.
  EXPECT_EQ(maintenance::autostart::get_startup_items(folders).size(), 2u);
}

}  // namespace
