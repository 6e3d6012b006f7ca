// list_directory and delete_file_safely through velmora-invoke on fixture trees.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/fixture.hpp"

using namespace velmora;
using velmora::test::FixtureDir;
using velmora::test::invoke;
namespace stdfs = std::filesystem;

namespace {

// HOME, the data directory and PATH all point into the fixture, so the home folder and the trash a
// command works out from them lie there too.
std::map<std::string, std::string> env_for(const FixtureDir& fx) {
  return {{"HOME", fx / "home"}, {"XDG_DATA_HOME", fx / "home/.local/share"}, {"PATH", fx / "bin"}};
}

// Sets access and modification time alike. AT_SYMLINK_NOFOLLOW stamps a link rather than its
// target. A failed ASSERT leaves only this helper, and the calling test carries on.
void set_mtime(const std::string& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Uses lstat, so a link measures as the length of its target text. After a failed call the zeroed
// struct yields 0, with the failure already recorded.
uint64_t own_size(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return static_cast<uint64_t>(st.st_size);
}

// True for a dangling link as well, since lstat does not follow it. That lets the deletion tests
// tell a removed link from a removed target.
bool exists_itself(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A failed EXPECT does not stop here, so the output is parsed even after a non-zero exit.
Json list(const std::string& path, const std::map<std::string, std::string>& env = {}) {
  auto r = invoke("list_directory", Json({{"path", path}}).dump(), env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.json();
}

}  // namespace

TEST(ListDirectory, ItemsOrderAndFields) {
  FixtureDir fx;
  const std::string dir = fx / "L";
  fx.write_size("L/a.txt", 100);
  // Kept outside L, so its 1,048,576 bytes can enter the listing only if clip.mp4 is followed.
  fx.write_size("big.bin", 1 << 20);
  fx.write("L/d/inner", "x");
  fx.symlink("../big.bin", "L/clip.mp4");   // own length 10, named like a video
  fx.symlink("d", "L/dl");                  // a link to a directory is a directory
  // The link text is 150 bytes, more than the 100 of a.txt, so this link must sort ahead of that
  // file.
  fx.symlink(std::string(150, 'n'), "L/dangling");  // dangling: not a directory
  fx.write("L/.bashrc", "");
  fx.write("L/archive.TAR.GZ", "");
  fx.write("L/notes.", "");
  set_mtime(dir + "/a.txt", 1700000000);
  set_mtime(dir + "/notes.", -100);  // before the epoch

  Json j = list(dir);
  EXPECT_EQ(j["current_path"], dir);
  EXPECT_EQ(j["parent_path"], fx.path());
  // a.txt, clip.mp4 and the dangling link make 260; neither directory adds its own length, and the
  // three other files are empty.
  EXPECT_EQ(j["total_size"], 100u + 10u + 150u);
  const Json& items = j["items"];
  // Stops the test here on a wrong count, as the fixed indexes below would otherwise run past the
  // items.
  ASSERT_EQ(items.size(), 8u);

  // Directories first (by their own length), then by size; equal sizes keep read order.
  std::vector<std::string> dirs = {items[0]["name"], items[1]["name"]};
  // A directory's own length depends on the filesystem, so d and dl may come in either order, ties
  // included. The set comparison then checks the names without regard to order.
  EXPECT_EQ(own_size(dir + "/" + dirs[0]) >= own_size(dir + "/" + dirs[1]), true);
  EXPECT_EQ(std::set<std::string>(dirs.begin(), dirs.end()), (std::set<std::string>{"d", "dl"}));
  EXPECT_EQ(items[2]["name"], "dangling");
  EXPECT_EQ(items[3]["name"], "a.txt");
  EXPECT_EQ(items[4]["name"], "clip.mp4");
  // The three empty files tie at zero and the read order is not predictable, so only their sizes
  // are checked by position. Their other fields are looked up by name further down.
  for (size_t i = 5; i < 8; ++i) EXPECT_EQ(items[i]["size"], 0u);

  Json a = items[3];
  // Comparing the dumped text pins the complete object: an added, missing or retyped field fails,
  // not just a wrong value.
  EXPECT_EQ(a.dump(), Json({{"path", dir + "/a.txt"}, {"name", "a.txt"}, {"size", 100}, {"is_dir", false},
                            {"modified", 1700000000}, {"extension", "txt"}, {"category", "Documents"},
                            {"mime_type", nullptr}})
                          .dump());
  Json clip = items[4];
  EXPECT_EQ(clip["size"], 10u);
  EXPECT_EQ(clip["is_dir"], false);
  EXPECT_EQ(clip["category"], "Videos");
  for (const Json& d : {items[0], items[1]}) {
    EXPECT_EQ(d["is_dir"], true);
    EXPECT_EQ(d["category"], "Folder");
  }
  std::map<std::string, Json> by_name;
  for (const auto& i : items) by_name[i["name"]] = i;
  EXPECT_EQ(by_name["dangling"]["category"], "Other");
  EXPECT_EQ(by_name["dangling"]["extension"], nullptr);
  EXPECT_EQ(by_name[".bashrc"]["extension"], nullptr);
  EXPECT_EQ(by_name[".bashrc"]["category"], "Other");
  // The extension is what follows the last dot, with its case kept, yet the upper-case GZ still
  // has to land in Archives.
  EXPECT_EQ(by_name["archive.TAR.GZ"]["extension"], "GZ");
  EXPECT_EQ(by_name["archive.TAR.GZ"]["category"], "Archives");
  // A trailing dot gives an empty extension, whereas .bashrc, whose only dot leads the name, gives
  // null.
  EXPECT_EQ(by_name["notes."]["extension"], "");
  EXPECT_EQ(by_name["notes."]["category"], "Other");
  EXPECT_EQ(by_name["notes."]["modified"], nullptr);
}

TEST(ListDirectory, PathsAsGivenAndTheirParents) {
  FixtureDir fx;
  fx.write("home/h.txt", "h");
  fx.write("docs/x.md", "x");
  auto env = env_for(fx);

  // A missing path and an explicit null both have to fall back to HOME.
  for (const std::string args : {"{}", "{\"path\":null}"}) {
    auto r = invoke("list_directory", args, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.json()["current_path"], fx / "home");
    EXPECT_EQ(r.json()["items"][0]["path"], fx / "home/h.txt");
  }

  // The trailing slash stays in current_path but must neither double up in item paths nor make
  // docs its own parent.
  Json trailing = list(fx / "docs/", env);
  EXPECT_EQ(trailing["current_path"], fx / "docs/");
  EXPECT_EQ(trailing["parent_path"], fx.path());
  EXPECT_EQ(trailing["items"][0]["path"], fx / "docs/x.md");

  // The root's parent is null, unlike the single relative name below, whose parent is an empty
  // string.
  EXPECT_EQ(list("/", env)["parent_path"], nullptr);
  if (exists_itself("/home")) {
    EXPECT_EQ(list("/home", env)["parent_path"], "/");
  }

  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  // The working directory belongs to the whole test process, so it is restored before the checks
  // on the relative listing.
  ASSERT_EQ(chdir(fx.path().c_str()), 0);
  Json relative = list("docs", env);
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(relative["current_path"], "docs");
  EXPECT_EQ(relative["parent_path"], "");
  EXPECT_EQ(relative["items"][0]["path"], "docs/x.md");
}

TEST(ListDirectory, Failures) {
  FixtureDir fx;
  fx.write("file.txt", "x");
  fx.symlink("nowhere", "dangling");
  struct Case {
    std::string path, error;
  };
  const std::vector<Case> cases = {
      {fx / "file.txt", "Permission denied or read error: Not a directory"},
      {fx / "missing", "Directory '" + fx / "missing" + "' does not exist"},
      {fx / "dangling", "Directory '" + fx / "dangling" + "' does not exist"},
  };
  for (const auto& c : cases) {
    auto r = invoke("list_directory", Json({{"path", c.path}}).dump(), env_for(fx));
    EXPECT_EQ(r.exit_code, 1) << c.path;
    EXPECT_EQ(r.error_line(), c.error);
  }
  // A NUL byte must not shorten the path to one that exists.
  auto nul = invoke("list_directory", "{\"path\":\"" + fx.path() + "\\u0000/x\"}", env_for(fx));
  EXPECT_EQ(nul.exit_code, 1);
  // rfind with position 0 matches only at the start, so this tests a prefix and leaves the rest of
  // the message open.
  EXPECT_EQ(nul.error_line().rfind("Directory '", 0), 0u);
}

TEST(DeleteFileSafely, PermanentRemovesLinksThemselvesAndTreesWithinTheirBounds) {
  FixtureDir fx;
  fx.write("outside/keep.txt", "keep");
  fx.write("outside/sub/deep.txt", "deep");
  fx.write("tree/a.txt", "a");
  fx.write("tree/sub/b.txt", "b");
  fx.write("tree/sub/subsub/c.txt", "c");
  fx.symlink(fx / "outside", "tree/to-outside-dir");
  fx.symlink(fx / "outside/keep.txt", "tree/sub/to-outside-file");
  fx.symlink(fx / "outside", "dirlink");
  fx.symlink(fx / "outside/keep.txt", "filelink");
  fx.write("plain.txt", "p");
  auto env = env_for(fx);

  auto del = [&](const std::string& path) {
    return invoke("delete_file_safely", Json({{"path", path}, {"permanent", true}}).dump(), env);
  };
  // The two links go first as paths in their own right, then the tree, which holds a link to a
  // directory and one to a file.
  for (const std::string& p : {fx / "dirlink", fx / "filelink", fx / "tree", fx / "plain.txt"}) {
    auto r = del(p);
    EXPECT_EQ(r.exit_code, 0) << p << ": " << r.err;
    EXPECT_EQ(r.out, "null");
    EXPECT_FALSE(exists_itself(p)) << p;
  }
  // keep.txt is what both file links point to; deep.txt would vanish if a directory link were
  // descended into.
  for (const char* kept : {"outside/keep.txt", "outside/sub/deep.txt"}) {
    EXPECT_TRUE(exists_itself(fx / kept)) << kept;
  }
}

TEST(DeleteFileSafely, RefusalsAndMissingPaths) {
  FixtureDir fx;
  fx.write("tree/a", "a");
  auto env = env_for(fx);
  struct Case {
    std::string args, error;
  };
  const std::vector<Case> cases = {
      {Json({{"path", fx / "nothing"}, {"permanent", true}}).dump(), "Path does not exist: " + fx / "nothing"},
      {Json({{"path", fx / "nothing"}, {"permanent", false}}).dump(), "Path does not exist: " + fx / "nothing"},
      {Json({{"path", "/etc/hosts"}, {"permanent", true}}).dump(),
       "Path '/etc/hosts' is inside protected system location '/etc'"},
      {Json({{"path", "/"}, {"permanent", false}}).dump(), "Cannot perform operations directly on root filesystem (/)"},
      {Json({{"path", fx / "home"}, {"permanent", true}}).dump(), "Cannot delete user home directory itself"},
  };
  // The home folder has to exist before the loop, or its case could fail as a missing path instead
  // of reaching the refusal. The table above holds only its path text.
  fx.mkdir("home");
  for (const auto& c : cases) {
    auto r = invoke("delete_file_safely", c.args, env);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    EXPECT_EQ(r.error_line(), c.error) << c.args;
  }
  EXPECT_TRUE(exists_itself(fx / "home"));
  EXPECT_TRUE(exists_itself("/etc/hosts"));

  // "tree/a" followed by a NUL byte: the system would see "tree/a", which must survive.
  auto nul = invoke("delete_file_safely", "{\"path\":\"" + fx.path() + "/tree/a\\u0000b\",\"permanent\":true}", env);
  EXPECT_EQ(nul.exit_code, 1);
  EXPECT_EQ(nul.error_line().rfind("Path does not exist: ", 0), 0u);
  EXPECT_TRUE(exists_itself(fx / "tree/a"));
}

TEST(DeleteFileSafely, ToTheTrash) {
  FixtureDir fx;
  fx.mkdir("home/.local/share");
  fx.write("home/Downloads/old.iso", "iso");
  fx.write("home/dir/f", "f");
  fx.write("outside/keep", "keep");
  fx.symlink(fx / "outside", "home/link-to-outside");
  auto env = env_for(fx);
  // One regular file and one link to a directory; the link itself must leave its place while its
  // target stays.
  for (const char* rel : {"home/Downloads/old.iso", "home/link-to-outside"}) {
    auto r = invoke("delete_file_safely", Json({{"path", fx / rel}, {"permanent", false}}).dump(), env);
    EXPECT_EQ(r.exit_code, 0) << rel << ": " << r.err;
    EXPECT_FALSE(exists_itself(fx / rel));
  }
  EXPECT_TRUE(exists_itself(fx / "home/.local/share/Trash/files/old.iso"));
  EXPECT_TRUE(exists_itself(fx / "outside/keep"));
}

// A subdirectory is swapped for a link to outside the tree, over and over, while the tree is
// being removed: whatever the timing, nothing outside may go.
TEST(DeleteFileSafely, SwappingADirectoryForALinkMidwayRemovesNothingOutside) {
  // The outcome depends on timing, so the race is run five times, each on a fresh tree.
  for (int round = 0; round < 5; ++round) {
    FixtureDir fx;
    for (int i = 0; i < 20; ++i) fx.write("outside/keep" + std::to_string(i), "k");
    // Many entries in sub and beside it stretch the removal, giving the swaps time to land in the
    // middle of it.
    for (int i = 0; i < 200; ++i) fx.write("tree/sub/f" + std::to_string(i), "x");
    for (int i = 0; i < 50; ++i) fx.write("tree/other" + std::to_string(i) + "/f", "x");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      const std::string sub = fx / "tree/sub", parked = fx / "parked";
      int n = 0;
      while (!stop) {
        std::error_code ec;
        std::string tmp = fx / "tree/.swap";
        // The link is made under a temporary name first, so only two renames separate the real
        // directory from its replacement.
        stdfs::create_symlink(fx / "outside", tmp, ec);
        // Each attempt uses a new parked name, because a rename cannot replace a non-empty
        // directory. The first success parks the real sub; later ones park the link put there
        // before.
        if (rename(sub.c_str(), (parked + std::to_string(n++)).c_str()) == 0) {
          rename(tmp.c_str(), sub.c_str());
        } else {
          // With sub already gone there is nothing to replace, so the spare link is taken out of
          // the tree again.
          stdfs::remove(tmp, ec);
        }
        // Ends once the tree is gone; n counts failed renames too, so the loop is bounded at about
        // 2,000 attempts even if the tree stays.
        if (!exists_itself(fx / "tree") || n > 2000) break;
      }
    });
    velmora::test::InvokeResult r;
    try {
      r = invoke("delete_file_safely", Json({{"path", fx / "tree"}, {"permanent", true}}).dump(), env_for(fx));
    } catch (...) {
      // Destroying a thread that is still joinable terminates the program, so it is stopped and
      // joined before the exception travels on.
      stop = true;
      swapper.join();
      throw;
    }
    stop = true;
    swapper.join();
    // The exit code is not checked, as a swap midway may make the removal fail; only the survival
    // of all 20 outside files counts.
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(exists_itself(fx / ("outside/keep" + std::to_string(i)))) << "round " << round << ": " << r.err;
    }
  }
}
