// Directory walks and totals on fixture trees: order, depth, pruning, links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/walker.hpp"
#include "support/fixture.hpp"

namespace walker = velmora::storage::walker;
using velmora::test::FixtureDir;

TEST(DirTotals, Table) {
  FixtureDir fx;
  fx.mkdir("empty");
  fx.write_size("one/ten.bin", 10);
  fx.mkdir("one/sub");
  fx.write_size("links/big.bin", 5000);
  fx.symlink(fx / "links/big.bin", "links/inner/to-big");
  fx.symlink(fx / "one", "links/inner/to-dir");
  fx.symlink("missing", "links/inner/dangling");
  fx.write_size("hidden/.h/.secret", 7);
  fx.write("hidden/.dot", "abc");
  fx.write_size("deep/a/b/c/d/e/f.bin", 3);
  fx.symlink(fx / "one", "dirlink");
  fx.write_size("plain.bin", 4);

  struct Case {
    std::string rel;
    uint64_t bytes, files, dirs;
  };
  // The start folder is not counted in dirs: empty gives 0, and deep gives 5 for a to e. Links met
  // inside a tree add neither files nor the bytes of their targets, so links stays at 5000 bytes
  // and one file. Hidden entries do count, 7 + 3 = 10 bytes. A start that is a plain file or is
  // missing gives zeros.
  const std::vector<Case> cases = {
      {"empty", 0, 0, 0},
      {"one", 10, 1, 1},
      {"links", 5000, 1, 1},
      {"hidden", 10, 2, 1},
      {"deep", 3, 1, 5},
      {"dirlink", 10, 1, 1},  // a link given as the start is followed
      {"plain.bin", 0, 0, 0},
      {"missing", 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto t = walker::get_dir_size_and_count(fx / c.rel);
    EXPECT_EQ(t.bytes, c.bytes) << c.rel;
    EXPECT_EQ(t.files, c.files) << c.rel;
    EXPECT_EQ(t.dirs, c.dirs) << c.rel;
  }
}

TEST(DirTotals, UnsearchableDirectoryCountsFilesWithoutBytes) {
  // Without search permission the names in locked can be listed, but stat on them fails, so f.bin
  // is counted while its 10 bytes stay unknown. Root bypasses permission bits and would see the
  // size. The mode is not put back here, because FixtureDir's destructor reopens folders before it
  // removes them.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  FixtureDir fx;
  fx.write_size("d/locked/f.bin", 10);
  chmod((fx / "d/locked").c_str(), 0444);  // listable, not searchable
  auto t = walker::get_dir_size_and_count(fx / "d");
  EXPECT_EQ(t.files, 1u);
  EXPECT_EQ(t.bytes, 0u);
  EXPECT_EQ(t.dirs, 1u);
}

TEST(Walker, OrderDepthPruningAndLinks) {
  FixtureDir fx;
  fx.write("root/a/x", "1");
  fx.write("root/a/b/y", "2");
  fx.write("root/c/z", "3");
  fx.symlink(fx / "root/c", "root/link-to-c");
  fx.symlink(fx / "root", "rootlink");

  // Returns each entry as path@depth, relative to root, with "." for the root itself. The relative
  // part is cut off by the length of root plus one slash, so root must be given without a trailing
  // slash.
  auto walk = [](const std::string& root, walker::Options opt, const std::string& prune = "") {
    std::vector<std::string> seen;
    walker::Walker w(root, opt);
    while (const walker::Entry* e = w.next()) {
      if (e->is_error()) continue;
      std::string rel = e->depth() == 0 ? "." : e->path().substr(root.size() + 1);
      seen.push_back(rel + "@" + std::to_string(e->depth()));
      // skip_subtree applies to the folder just returned, so it has to be called before the
      // following next(). The default empty prune matches no name.
      if (e->type() == walker::Type::directory && std::string(e->name()) == prune) w.skip_subtree();
    }
    return seen;
  };
  auto sorted_within_dirs_ok = [](const std::vector<std::string>& seen) {
    // Every entry appears after its parent directory.
    for (size_t i = 0; i < seen.size(); ++i) {
      auto rel = seen[i].substr(0, seen[i].find('@'));
      auto slash = rel.rfind('/');
      if (rel == "." || slash == std::string::npos) continue;
      auto parent = rel.substr(0, slash);
      bool found = false;
      // The @ closes the parent's name, so a/b is not mistaken for a/bc@2. For a/b/y@3 some
      // earlier entry has to start with a/b@.
      for (size_t j = 0; j < i; ++j) found |= seen[j].rfind(parent + "@", 0) == 0;
      if (!found) return false;
    }
    return true;
  };

  auto all = walk(fx / "root", {});
  EXPECT_EQ(all.size(), 8u);  // root, a, a/x, a/b, a/b/y, c, c/z, link-to-c (not entered)
  EXPECT_EQ(all.front(), ".@0");
  EXPECT_TRUE(sorted_within_dirs_ok(all));
  EXPECT_EQ(std::count(all.begin(), all.end(), "link-to-c@1"), 1);

  // Only the root's own entry is left out: 8 - 1 = 7.
  auto no_root = walk(fx / "root", {.min_depth = 1});
  EXPECT_EQ(no_root.size(), 7u);

  // What remains is the root, a, c and link-to-c.
  auto shallow = walk(fx / "root", {.max_depth = 1});
  EXPECT_EQ(shallow.size(), 4u);

  // The pruned folder is still returned, but a/x, a/b and a/b/y are not: 8 - 3 = 5.
  auto pruned = walk(fx / "root", {}, "a");
  EXPECT_EQ(pruned.size(), 5u);
  EXPECT_EQ(std::count(pruned.begin(), pruned.end(), "a@1"), 1);

  // A link given as the root is followed, although link-to-c inside the tree is not.
  auto via_link = walk(fx / "rootlink", {});
  EXPECT_EQ(via_link.size(), 8u);

  // Unreadable roots come out as one error entry.
  walker::Walker missing(fx / "nope");
  const walker::Entry* e = missing.next();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->is_error());
  EXPECT_EQ(missing.next(), nullptr);
}
