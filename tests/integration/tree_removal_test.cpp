// The fd-based tree removal, with the tree changed under it at chosen moments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "services/tree_removal.hpp"
#include "support/fixture.hpp"

using namespace velmora::services::filesystem;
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
