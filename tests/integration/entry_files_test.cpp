// Trash records, desktop entries and autostart entries are files anyone with write access to
// their folder can replace: with a link, a FIFO or a device node. No FIFO or device node is ever
// opened, directly or through a link; a trash record that is a link is not read either, while a
// desktop or autostart entry linked to a regular file is (entries are linked into place as a
// matter of course). inotify tells whether a command opened something, so the check needs no
// waiting.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::test;

namespace {

// Collects IN_OPEN on the watched paths (the watch is on the object itself, never through a link).
class OpenWatch {
 public:
  OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool watch(const std::string& path) {
    int wd = inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_DONT_FOLLOW);
    if (wd < 0) return false;
    names_[wd] = path;
    return true;
  }

  // Paths opened since the last call; events are queued by the open itself, so once the
  // command's process has ended every one of its opens is here.
  std::vector<std::string> opened() {
    std::vector<std::string> out;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->mask & IN_OPEN) out.push_back(names_[e->wd]);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return out;
  }

 private:
  int fd_;
  std::map<int, std::string> names_;
};

// For each of the three kinds of file, the same four things planted under entry names beside
// one genuine entry: a link to a device, a device node (when we may make one), a link to a
// well-formed file of the kind, and a FIFO.
class PlantedEntryFiles : public ::testing::Test {
 protected:
  FixtureDir fx;
  std::string home = fx / "home";
  std::string trash_info = home + "/.local/share/Trash/info";
  std::string applications = home + "/.local/share/applications";
  std::string autostart = home + "/.config/autostart";
  std::map<std::string, std::string> env{{"HOME", home}, {"XDG_DATA_HOME", ""}, {"PATH", fx / "bin"}};
  OpenWatch watch;
  std::vector<std::string> planted;  // names (without suffix) of what must never be read
  bool own_device = false;

  void plant(const std::string& folder, const std::string& suffix, const std::string& kind,
             const std::string& genuine) {
    const std::string target = fx / ("outside/" + kind + suffix);
    fx.write("outside/" + kind + suffix, genuine);
    fx.symlink(own_device ? fx / "dev/zero" : "/dev/zero", folder.substr(fx.path().size() + 1) + "/vm-devlink" + suffix);
    if (own_device) {
      ASSERT_EQ(mknod((folder + "/vm-device" + suffix).c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
      ASSERT_TRUE(watch.watch(folder + "/vm-device" + suffix));
    }
    fx.symlink(target, folder.substr(fx.path().size() + 1) + "/vm-linked" + suffix);
    ASSERT_TRUE(watch.watch(target));
    ASSERT_EQ(mkfifo((folder + "/vm-fifo" + suffix).c_str(), 0644), 0);
    ASSERT_TRUE(watch.watch(folder + "/vm-fifo" + suffix));
  }

  void SetUp() override {
    fx.mkdir("bin");
    // A device node of our own (the numbers of /dev/zero) lets inotify see an open of it alone.
    fx.mkdir("dev");
    own_device = mknod((fx / "dev/zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    if (own_device) {
      ASSERT_TRUE(watch.watch(fx / "dev/zero"));
    }
    planted = {"vm-devlink", "vm-linked", "vm-fifo"};
    if (own_device) planted.push_back("vm-device");

    for (const auto& name : planted) fx.write("home/.local/share/Trash/files/" + name, "trashed");
    fx.write("home/.local/share/Trash/files/vm-plain", "trashed");
    fx.write("home/.local/share/Trash/info/vm-plain.trashinfo", "[Trash Info]\nPath=/was/vm-plain\n");
    plant(trash_info, ".trashinfo", "record", "[Trash Info]\nPath=" + fx / "restored" + "\nDeletionDate=2024-01-01T00:00:00\n");

    fx.write("home/.local/share/applications/vm-plain.desktop", "[Desktop Entry]\nName=VM Plain\nExec=vm-plain\n");
    plant(applications, ".desktop", "app", "[Desktop Entry]\nName=VM Linked\nExec=vm-linked\n");

    fx.write("home/.config/autostart/vm-plain.desktop", "[Desktop Entry]\nName=VM Plain\nExec=vm-plain\n");
    plant(autostart, ".desktop", "autostart", "[Desktop Entry]\nName=VM Linked\nExec=vm-linked\n");
  }

  Json list(const std::string& command) {
    auto r = invoke(command, "{}", env);
    EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
    return r.exit_code == 0 ? r.json() : Json::array();
  }
};

TEST_F(PlantedEntryFiles, ListingsReadOnlyTheGenuineEntries) {
  Json trash = list("get_trash_items");
  ASSERT_EQ(trash["items"].size(), planted.size() + 1);
  for (const auto& item : trash["items"]) {
    const std::string id = item["id"];
    if (id == "vm-plain") {
      EXPECT_EQ(item["original_path"], "/was/vm-plain");
    } else {
      EXPECT_EQ(item["original_path"], "Unknown (trashed " + id + ")");
      EXPECT_TRUE(item["deletion_date"].is_null()) << id;
    }
  }

  EXPECT_EQ(watch.opened(), std::vector<std::string>{});

  std::vector<std::string> app_names;
  for (const auto& app : list("get_installed_applications")) {
    if (app["desktop_file_path"].is_string() && app["desktop_file_path"].get<std::string>().rfind(applications, 0) == 0)
      app_names.push_back(app["name"]);
  }
  std::sort(app_names.begin(), app_names.end());
  EXPECT_EQ(app_names, (std::vector<std::string>{"VM Linked", "VM Plain"}));
  EXPECT_EQ(watch.opened(), std::vector<std::string>{fx / "outside/app.desktop"});

  std::vector<std::string> startup_names;
  for (const auto& item : list("get_startup_applications")) {
    if (item["source_type"] == "User Autostart") startup_names.push_back(item["file_path"]);
  }
  std::sort(startup_names.begin(), startup_names.end());
  EXPECT_EQ(startup_names, (std::vector<std::string>{autostart + "/vm-linked.desktop", autostart + "/vm-plain.desktop"}));
  EXPECT_EQ(watch.opened(), std::vector<std::string>{fx / "outside/autostart.desktop"});
}

TEST_F(PlantedEntryFiles, RestoreAndToggleRefuseWhatTheyCannotRead) {
  for (const auto& name : planted) {
    SCOPED_TRACE(name);
    auto r = invoke("restore_trash_item", Json{{"trashId", name}}.dump(), env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.error_line(), "Could not find original restoration path for this item");
    EXPECT_TRUE(exists_nofollow(home + "/.local/share/Trash/files/" + name));

    const std::string entry = autostart + "/" + name + ".desktop";
    r = invoke("toggle_startup_application", Json{{"filePath", entry}, {"enable", false}}.dump(), env);
    EXPECT_EQ(r.exit_code, 1);
    char target[4096];
    ssize_t n = readlink(entry.c_str(), target, sizeof target);
    if (n >= 0) {
      EXPECT_EQ(r.error_line(), "Autostart entry '" + entry + "' is a link to '" + std::string(target, static_cast<size_t>(n)) +
                                    "'; change it there");
    } else {
      EXPECT_EQ(r.error_line(), "Cannot read autostart file: Not a regular file");
    }
  }
  EXPECT_FALSE(exists_nofollow(fx / "restored"));
  EXPECT_EQ(watch.opened(), std::vector<std::string>{});
  // The link is still a link and its target unchanged.
  struct stat st {};
  ASSERT_EQ(lstat((autostart + "/vm-linked.desktop").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(fx / "outside/autostart.desktop"), "[Desktop Entry]\nName=VM Linked\nExec=vm-linked\n");
}

}  // namespace
