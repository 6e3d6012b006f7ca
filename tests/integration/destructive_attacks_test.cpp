// The destructive commands against a hostile tree: "..", links swapped in while they work,
// resolved forms longer than PATH_MAX, a second name of the home (bind mount), relative paths,
// /home and other accounts' homes, and protected places reached by roundabout names. Each one
// must act on exactly what the gate judged, or refuse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hostile_harness.hpp"
#include "private_mounts.hpp"
#include "platform/path_gate.hpp"
#include "support/files.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

class DestructiveAttacks : public SandboxTest {};

TEST_F(DestructiveAttacks, DotDotAfterALinkIsTakenOnTheRealTreeAndTheNamesakeStays) {
  const std::string& H = world_.home;
  for (const Way& way : ways()) {
    SCOPED_TRACE(way.label);
    write_file(H + "/victim", "namesake beside the link");
    write_file(H + "/real/victim", "the judged file");
    fs::create_directories(H + "/real/sub");
    fs::remove(H + "/lnk");
    fs::create_symlink(H + "/real/sub", H + "/lnk");

    Answer a = call(way.command, way.args(H + "/lnk/../victim").dump());
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(refusal_of(a), "");
    EXPECT_EQ(read_file(H + "/victim"), "namesake beside the link");
    EXPECT_FALSE(exists_nofollow(H + "/real/victim"));
    if (std::string(way.command) == "execute_cleanup") {
      EXPECT_EQ(Json::parse(a.body)["freed_bytes"], std::string("the judged file").size()) << a.body;
    }
  }
  // The trash records say where the entries really were.
  std::string record = read_file(world_.trash_info + "/victim.trashinfo");
  EXPECT_NE(record.find("Path=" + H + "/real/victim\n"), std::string::npos) << record;
  EXPECT_EQ(read_file(world_.trash_files + "/victim"), "the judged file");
  EXPECT_EQ(read_file(world_.trash_files + "/victim.2"), "the judged file");
}

// Directories named "d" nested `levels` deep below `dir`, made on descriptors.
void make_nested(const std::string& dir, int levels) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < levels; ++i) {
    ASSERT_TRUE(mkdirat(fd, "d", 0755) == 0 || errno == EEXIST);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  ASSERT_EQ(symlinkat(dir.c_str(), fd, "up"), 0);  // lies past PATH_MAX, leads back up
  close(fd);
}

TEST_F(DestructiveAttacks, ResolvedFormsLongerThanPathMaxAreJudgedWhereTheyLead) {
  const std::string& H = world_.home;
  const std::string base = world_.sandbox + "/long";
  fs::create_directories(base);
  make_nested(base, 2040);
  std::string through;
  for (int i = 0; i < 2040; ++i) through += (i ? "/d" : "d");
  ASSERT_LT(through.size(), static_cast<size_t>(PATH_MAX));
  // A relative link through all the levels: its resolved form is far longer than PATH_MAX.
  ASSERT_EQ(symlink(through.c_str(), (base + "/through").c_str()), 0);
  fs::create_symlink(H, base + "/to-home");
  // The deepest "up" leads to base; from there the way into the home.
  const std::string home_by_long_way = base + "/through/up/to-home/.";

  for (const Way& way : ways()) {
    SCOPED_TRACE(way.label);
    Answer a = call(way.command, way.args(home_by_long_way).dump());
    std::string why = refusal_of(a);
    EXPECT_NE(why.find("Cannot delete user home directory itself"), std::string::npos) << a.body;
    EXPECT_EQ(read_file(H + "/notes.txt"), "notes");
  }
  // A file reached the long way is fine to remove, and goes.
  write_file(H + "/Documents/long-way.txt", "x");
  Answer a = call("delete_file_safely",
                  Json{{"path", base + "/through/up/to-home/Documents/long-way.txt"}, {"permanent", true}}.dump());
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_FALSE(exists_nofollow(H + "/Documents/long-way.txt"));
  EXPECT_TRUE(call("delete_file_safely", Json{{"path", base}, {"permanent", true}}.dump()).ok);
  EXPECT_FALSE(exists_nofollow(base));
}

TEST_F(DestructiveAttacks, AnAncestorSwappedForALinkNeverTakesTheHome) {
  // X/A is a real folder holding a decoy named like the home; X/L is a link to the folder that
  // holds the real home. A thread exchanges A and L as fast as it can while each command
  // removes X/A/home over and over.
  const std::string& H = world_.home;
  const std::string name = fs::path(H).filename();
  const std::string X = world_.sandbox + "/race";
  fs::create_directories(X + "/A/" + name);
  fs::create_symlink(fs::path(H).parent_path(), X + "/L");
  const std::string target = X + "/A/" + name;
  struct stat home_before {};
  ASSERT_EQ(stat(H.c_str(), &home_before), 0);

  NameSwapper swapper(X + "/A", X + "/L");

  constexpr int kRuns = 300;
  int removed_decoys = 0;
  for (const Way& way : ways()) {
    for (int run = 0; run < kRuns; ++run) {
      // Back to the start: A the folder, L the link, a decoy in A.
      ASSERT_TRUE(swapper.put_back());
      fs::create_directories(target);
      write_file(target + "/decoy.txt", "decoy");
      swapper.resume();
      Answer a = call(way.command, way.args(target).dump());
      swapper.pause();
      if (a.ok && refusal_of(a).empty()) ++removed_decoys;
      struct stat now {};
      ASSERT_EQ(stat(H.c_str(), &now), 0) << way.label << " run " << run << " lost the home: " << a.body;
      ASSERT_EQ(now.st_ino, home_before.st_ino) << way.label << " run " << run;
      ASSERT_EQ(read_file(H + "/notes.txt"), "notes") << way.label << " run " << run << ": " << a.body;
    }
  }
  EXPECT_GT(swapper.swaps(), 0);
  EXPECT_GT(removed_decoys, 0) << "the decoy was never removed: the race never let a command through";
}

TEST_F(DestructiveAttacks, RelativePathsAreRefused) {
  Answer a = call("delete_file_safely", R"({"path":"relative.txt","permanent":true})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.body, "Path 'relative.txt' is not absolute");
  a = call("delete_file_safely", R"({"path":"relative.txt","permanent":false})");
  EXPECT_EQ(a.body, "Path 'relative.txt' is not absolute");
  a = call("execute_cleanup", R"({"items":["relative.txt"],"moveToTrash":false})");
  EXPECT_EQ(refusal_of(a), "Skipped 'relative.txt': Path is not absolute");
  EXPECT_TRUE(exists_nofollow(world_.cwd + "/relative.txt"));
}

TEST_F(DestructiveAttacks, HomeFoldersOfOtherAccountsAndTheirParentAreRefused) {
  const std::string alice = world_.sandbox + "/people/alice";
  write_file(alice + "/mine.txt", "alice's");
  write_file(alice + "/old.log", "deletable by whoever may");
  const std::string accounts = world_.sandbox + "/extra-passwd";
  write_file(accounts, "alice:x:4242:4242:Alice:" + alice + ":/bin/sh\n");
  ScopedEnv extra({{"VELMORA_EXTRA_ACCOUNTS", accounts}});

  for (const Way& way : ways()) {
    SCOPED_TRACE(way.label);
    Answer a = call(way.command, way.args(alice).dump());
    EXPECT_NE(refusal_of(a).find("Path '" + alice + "' is the home directory of user 'alice'"), std::string::npos)
        << a.body;
    // Another name for it is the same folder.
    fs::remove(world_.sandbox + "/alias");
    fs::create_symlink(world_.sandbox + "/people", world_.sandbox + "/alias");
    a = call(way.command, way.args(world_.sandbox + "/alias/alice/").dump());
    EXPECT_NE(refusal_of(a).find("is the home directory of user 'alice'"), std::string::npos) << a.body;
    EXPECT_EQ(read_file(alice + "/mine.txt"), "alice's");
  }
  // What lies inside stays deletable.
  EXPECT_TRUE(call("delete_file_safely", Json{{"path", alice + "/old.log"}, {"permanent", true}}.dump()).ok);
  EXPECT_FALSE(exists_nofollow(alice + "/old.log"));

  // /home itself, judged only (the real one is never handed to a destructive command here).
  Status home_root = platform::path_gate::is_safe_path("/home");
  ASSERT_FALSE(home_root.ok());
  EXPECT_EQ(home_root.error(), "Path '/home' contains user home directories");
}

TEST_F(DestructiveAttacks, BindMountsAndTmpfsOverProtectedPlacesAreRefusedByIdentity) {
  const std::string& H = world_.home;
  const std::string S = world_.sandbox;
  const std::string log = S + "/ns-err";
  const std::string alias = S + "/home-alias";
  const std::string bk_alias = S + "/backups-alias";
  fs::create_directories(alias);
  fs::create_directories(bk_alias);
  fs::create_symlink("/var/backups", H + "/links/to-backups");
  const std::string alice = S + "/people/alice";
  write_file(alice + "/mine.txt", "alice's");
  write_file(S + "/extra-passwd", "alice:x:4242:4242:Alice:" + alice + ":/bin/sh\n");
  ScopedEnv extra({{"VELMORA_EXTRA_ACCOUNTS", S + "/extra-passwd"}});

  // Each case: command, args, the refusal expected in its error line.
  struct Case {
    std::string command, args, refusal;
  };
  const std::vector<Case> cases = {
      {"delete_file_safely", Json{{"path", alias}, {"permanent", true}}.dump(),
       "Cannot delete user home directory itself"},
      {"delete_file_safely", Json{{"path", alias + "/."}, {"permanent", false}}.dump(),
       "Cannot delete user home directory itself"},
      {"delete_file_safely", Json{{"path", bk_alias + "/keep"}, {"permanent", true}}.dump(),
       "is inside protected system location '/var/backups'"},
      {"delete_file_safely", Json{{"path", bk_alias}, {"permanent", true}}.dump(),
       "is inside protected system location '/var/backups'"},
      {"delete_file_safely", Json{{"path", H + "/links/to-backups/keep"}, {"permanent", true}}.dump(),
       "Path '/var/backups/keep' is inside protected system location '/var/backups'"},
      {"delete_file_safely", Json{{"path", "/home"}, {"permanent", true}}.dump(),
       "Path '/home' contains user home directories"},
      {"delete_file_safely", Json{{"path", "/home/alice-bind"}, {"permanent", true}}.dump(),
       "Path '/home/alice-bind' is the home directory of user 'alice'"},
      // Restoring into a protected place is refused before anything is created there.
      {"restore_trash_item", Json{{"trashId", "to-backups.txt"}}.dump(),
       "Path '/var/backups/restored.txt' is inside protected system location '/var/backups'"},
      {"restore_trash_item", Json{{"trashId", "to-backups-dir.txt"}}.dump(),
       "Path '/var/backups/newdir' is inside protected system location '/var/backups'"},
      // The same place under a second name: judged by identity before anything is made.
      {"restore_trash_item", Json{{"trashId", "to-alias-dir.txt"}}.dump(),
       "Path '" + bk_alias + "/newdir' is inside protected system location '/var/backups'"},
  };
  write_file(world_.trash_files + "/to-backups.txt", "t");
  write_file(world_.trash_info + "/to-backups.txt.trashinfo", "[Trash Info]\nPath=/var/backups/restored.txt\n");
  write_file(world_.trash_files + "/to-backups-dir.txt", "t");
  write_file(world_.trash_info + "/to-backups-dir.txt.trashinfo", "[Trash Info]\nPath=/var/backups/newdir/x.txt\n");
  write_file(world_.trash_files + "/to-alias-dir.txt", "t");
  write_file(world_.trash_info + "/to-alias-dir.txt.trashinfo", "[Trash Info]\nPath=" + bk_alias + "/newdir/x.txt\n");
  std::vector<std::string> logs;
  for (size_t i = 0; i < cases.size(); ++i) logs.push_back(log + std::to_string(i));

  if (!fs::is_directory("/var/backups")) GTEST_SKIP() << "no /var/backups to mount over";
  int status = in_private_mounts([&]() -> int {
    // The home under a second name; a tmpfs over a protected place (the machine's own stays
    // untouched), and a second name of that; a tmpfs over /home with alice's home bound in.
    if (mount(H.c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
    if (mount("tmpfs", "/var/backups", "tmpfs", 0, "size=1m") != 0) return 11;
    int keep = open("/var/backups/keep", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (keep < 0) return 12;
    close(keep);
    if (mount("/var/backups", bk_alias.c_str(), nullptr, MS_BIND, nullptr) != 0) return 13;
    if (mount("tmpfs", "/home", "tmpfs", 0, "size=1m") != 0) return 14;
    if (mkdir("/home/alice-bind", 0755) != 0) return 15;
    if (mount(alice.c_str(), "/home/alice-bind", nullptr, MS_BIND, nullptr) != 0) return 16;
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      if (invoke_into(cases[i].command, cases[i].args, logs[i]) != 1) failures |= 1 << i;
    }
    struct stat st {};
    if (stat("/var/backups/keep", &st) != 0) return 20;
    if (lstat("/var/backups/restored.txt", &st) == 0 || lstat("/var/backups/newdir", &st) == 0) return 23;
    if (stat((H + "/notes.txt").c_str(), &st) != 0) return 21;
    if (stat((alice + "/mine.txt").c_str(), &st) != 0) return 22;
    return failures ? 30 : 0;
  });
  if (status < 0) GTEST_SKIP() << "no private mount namespace here (needs root)";
  EXPECT_EQ(status, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NE(read_file(logs[i]).find(cases[i].refusal), std::string::npos) << cases[i].args << " => " << read_file(logs[i]);
  }
  EXPECT_EQ(read_file(H + "/notes.txt"), "notes");
  EXPECT_EQ(read_file(alice + "/mine.txt"), "alice's");
}

TEST_F(DestructiveAttacks, FreedBytesLeaveOutWhatLiesOnAnotherFileSystem) {
  const std::string item = world_.home + "/.cache/mounted";
  write_file(item + "/own.bin", std::string(1000, 'o'));
  fs::create_directories(item + "/mnt");
  const std::string out = world_.sandbox + "/freed.json";
  int status = in_private_mounts([&]() -> int {
    if (mount("tmpfs", (item + "/mnt").c_str(), "tmpfs", 0, "size=1m") != 0) return 10;
    int fd = open((item + "/mnt/big.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, 500000) != 0) return 11;
    close(fd);
    // The move takes the folder with the mount inside; only its own file counts as freed.
    return invoke_into("execute_cleanup", Json{{"items", {item}}, {"moveToTrash", true}}.dump(), out + ".err", out);
  });
  if (status < 0) GTEST_SKIP() << "no private mount namespace here (needs root)";
  EXPECT_EQ(status, 0) << read_file(out + ".err");
  Json answer = Json::parse(read_file(out), nullptr, false);
  EXPECT_EQ(answer.value("items_removed_count", -1), 1) << read_file(out);
  EXPECT_EQ(answer.value("freed_bytes", -1), 1000) << read_file(out);
  EXPECT_FALSE(exists_nofollow(item));
}

}  // namespace
