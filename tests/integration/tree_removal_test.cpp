// The fd-based tree removal, with the tree changed under it at chosen moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "storage/tree_removal.hpp"
#include "support/fixture.hpp"

using namespace velmora::storage::tree_removal;
using velmora::test::FixtureDir;

namespace {
bool exists_itself(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}
}  // namespace

TEST(TreeRemoval, ADirectorySwappedForALinkJustBeforeEnteringIsRemovedAsALink) {
  FixtureDir fx;
  fx.write("outside/keep.txt", "keep");
  fx.write("tree/a/b/c.txt", "c");
  fx.write("tree/a/sibling.txt", "s");
  TreeRemovalHooks hooks;
  hooks.before_entering = [&](const std::string& dir) {
    if (dir != fx / "tree/a/b") return;
    ASSERT_EQ(rename(dir.c_str(), (fx / "parked").c_str()), 0);
    ASSERT_EQ(symlink((fx / "outside").c_str(), dir.c_str()), 0);
  };
  auto r = remove_directory_tree(fx / "tree", hooks);
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(exists_itself(fx / "tree"));
  EXPECT_TRUE(exists_itself(fx / "outside/keep.txt"));
  EXPECT_TRUE(exists_itself(fx / "parked/c.txt"));  // moved out before we got there
}

TEST(TreeRemoval, TheStartingPointSwappedForALinkRemovesOnlyTheLink) {
  FixtureDir fx;
  fx.write("outside/keep.txt", "keep");
  fx.write("tree/x", "x");
  TreeRemovalHooks hooks;
  hooks.before_entering = [&](const std::string& dir) {
    if (dir != fx / "tree") return;
    std::filesystem::rename(dir, fx / "parked");
    std::filesystem::create_directory_symlink(fx / "outside", dir);
  };
  EXPECT_TRUE(remove_directory_tree(fx / "tree", hooks).ok());
  EXPECT_FALSE(exists_itself(fx / "tree"));
  EXPECT_TRUE(exists_itself(fx / "outside/keep.txt"));
}

TEST(TreeRemoval, StopsAtTheFirstFailureAndSaysWhere) {
  FixtureDir fx;
  fx.write("tree/a/f", "f");
  TreeRemovalHooks hooks;
  // A directory that turns up after the listing keeps its parent from being removed.
  hooks.before_entering = [&](const std::string& dir) {
    if (dir == fx / "tree/a") std::filesystem::create_directory(fx / "tree/late");
  };
  auto r = remove_directory_tree(fx / "tree", hooks);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Directory not empty ('" + fx / "tree" + "')");
  EXPECT_FALSE(exists_itself(fx / "tree/a"));  // what went before stays gone
  EXPECT_TRUE(exists_itself(fx / "tree/late"));
}

TEST(TreeRemoval, TrailingSlashesAndDotNames) {
  FixtureDir fx;
  fx.write("t1/x", "x");
  fx.write("t2/y/z", "z");
  EXPECT_TRUE(remove_directory_tree(fx / "t1/").ok());
  EXPECT_FALSE(exists_itself(fx / "t1"));
  EXPECT_TRUE(remove_directory_tree(fx / "t2/y/..").ok());
  EXPECT_FALSE(exists_itself(fx / "t2"));
  EXPECT_TRUE(exists_itself(fx.path()));
}

namespace {
// A chain of `levels` directories named "d" below `dir`, each holding a file, made on
// descriptors.
void make_chain(const std::string& dir, int levels) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < levels; ++i) {
    int f = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(f, 0);
    close(f);
    ASSERT_TRUE(mkdirat(fd, "d", 0755) == 0 || errno == EEXIST);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  close(fd);
}
}  // namespace

TEST(TreeRemoval, DeepTreesWithFewDescriptors) {
  FixtureDir fx;
  fx.mkdir("deep");
  make_chain(fx / "deep", 1500);
  fx.mkdir("wide/a/b");
  for (int i = 0; i < 50; ++i) fx.write("wide/a/b/f" + std::to_string(i), "x");
  for (int i = 0; i < 20; ++i) fx.mkdir("wide/s" + std::to_string(i) + "/t");
  TreeRemovalHooks hooks;
  hooks.max_open_dirs = 3;  // far fewer than the levels: upper ones are closed and taken again
  auto r = remove_directory_tree(fx / "deep", hooks);
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(exists_itself(fx / "deep"));
  r = remove_directory_tree(fx / "wide", hooks);
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(exists_itself(fx / "wide"));
}

TEST(TreeRemoval, WorksBelowALowOpenFileLimit) {
  FixtureDir fx;
  fx.mkdir("deep");
  make_chain(fx / "deep", 600);
  const std::string target = fx / "deep";
  // In a child, so the limit does not reach the rest of the tests.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit rl {32, 32};
    if (setrlimit(RLIMIT_NOFILE, &rl) != 0) _exit(2);
    _exit(remove_directory_tree(target).ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(exists_itself(target));
}

TEST(TreeRemoval, AMovedUpperLevelStopsTheRemoval) {
  FixtureDir fx;
  fx.mkdir("tree");
  make_chain(fx / "tree", 50);
  TreeRemovalHooks hooks;
  hooks.max_open_dirs = 2;
  bool moved = false;
  // Deep down, the level three below the top is moved away: taking it again through ".."
  // finds another directory, and the removal stops rather than work on a stranger.
  hooks.before_entering = [&](const std::string& dir) {
    if (moved || dir.size() < (fx / "tree").size() + 40 * 2) return;
    moved = true;
    ASSERT_EQ(rename((fx / "tree/d/d").c_str(), (fx / "parked").c_str()), 0);
    std::filesystem::create_directories(fx / "tree/d/d");
  };
  auto r = remove_directory_tree(fx / "tree", hooks);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(moved);
  EXPECT_TRUE(exists_itself(fx / "tree/d/d"));
}
