// The anchored resolver's steps one at a time on fixture trees: the races and limits that a
// whole resolution can only meet by chance are set up here between two steps.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/anchored_walk.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::platform::anchored;
using velmora::test::FixtureDir;
namespace fs = std::filesystem;

namespace {

const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD

// A walk standing in `path` (a directory reached without links).
Walk walk_into(const std::string& path) {
  // Opens and enters one component after another. The names are passed as not last, so a missing
  // one is a failure. An ASSERT cannot be used in a function that returns a value, so the break
  // below keeps a failed open from being dereferenced.
  auto started = Walk::start(path);
  EXPECT_TRUE(started.ok());
  Walk walk = std::move(started).value();
  while (auto component = walk.take()) {
    auto entry = walk.open_entry(component->name, false, Options{});
    EXPECT_TRUE(entry.ok() && entry->has_value()) << component->name;
    if (!entry.ok() || !entry->has_value()) break;
    walk.enter(component->name, std::move(**entry));
  }
  return walk;
}

// Turns a step's result into text, so that a failed comparison prints the place where the walk
// stopped.
std::string where(const Result<Unit, platform::anchored::Failure>& r) { return r.ok() ? "ok" : r.failure().where; }

}  // namespace

TEST(AnchoredWalk, UpTakesTheRealParentAndRefusesAMovedDirectory) {
  FixtureDir fx;
  fx.mkdir("a/b");
  fx.mkdir("c");
  // Made canonical because walk_into follows no links and because the walk's own canonical paths
  // are compared with it.
  const std::string base = fs::canonical(fx.path()).string();

  Walk stays = walk_into(base + "/a/b");
  ASSERT_TRUE(stays.up().ok());
  EXPECT_EQ(stays.canonical(), base + "/a");

  Walk moved = walk_into(base + "/a/b");
  // Moved while the walk stands in it. The real parent is now c, but the walk came through a, so
  // going up must fail instead of landing in c. The failure names the path as it was walked,
  // base/a/b.
  fs::rename(base + "/a/b", base + "/c/b");
  auto up = moved.up();
  ASSERT_FALSE(up.ok());
  EXPECT_EQ(up.failure().error, EAGAIN);
  EXPECT_EQ(up.failure().where, base + "/a/b");
  EXPECT_EQ(up.failure().refusal("/x/.."), "Path '/x/..' changed while it was being resolved");
  // The place it ends on is checked the same way.
  Walk ended = walk_into(base + "/c/b");
  // Moves b back to a after the walk entered it through c, so the parent no longer agrees when the
  // walk ends.
  fs::rename(base + "/c/b", base + "/a/b");
  auto here = ended.end_here();
  ASSERT_FALSE(here.ok());
  EXPECT_EQ(here.failure().error, EAGAIN);

  // ".." of "/" is "/".
  Walk root = walk_into("/");
  // Going up from the root succeeds and stays there, as the kernel does it.
  EXPECT_TRUE(root.up().ok());
  EXPECT_EQ(root.canonical(), "/");
}

TEST(AnchoredWalk, FollowingLinksCountsHopsAndRestartsAtRootForAbsoluteTargets) {
  FixtureDir fx;
  fx.mkdir("a");
  // The target comes first, then the link's name: this link points at itself and could be followed
  // without end.
  fx.symlink("loop", "loop");
  const std::string base = fs::canonical(fx.path()).string();
  fx.symlink(base + "/a", "abs");

  Walk walk = walk_into(base);
  auto loop = walk.open_entry("loop", false, Options{});
  ASSERT_TRUE(loop.ok() && loop->has_value());
  EXPECT_TRUE(S_ISLNK((*loop)->st.st_mode));
  // The count belongs to the walk, so the same open link can be followed again and again: exactly
  // kMaxLinkHops times it works, and the next one fails with ELOOP.
  for (int hop = 1; hop <= kMaxLinkHops; ++hop) ASSERT_EQ(where(walk.follow_link(**loop, "loop")), "ok") << hop;
  auto past = walk.follow_link(**loop, "loop");
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.failure().error, ELOOP);
  EXPECT_EQ(past.failure().where, base + "/loop");

  // An absolute target is walked from "/", its components before what was still to walk.
  Walk fresh = walk_into(base);
  auto abs = fresh.open_entry("abs", false, Options{});
  ASSERT_TRUE(abs.ok() && abs->has_value());
  ASSERT_EQ(where(fresh.follow_link(**abs, "abs")), "ok");
  EXPECT_EQ(fresh.canonical(), "/");
  std::vector<std::string> next;
  // Takes out all that is left to walk. These components came from the link, not from the user, so
  // none is marked as typed.
  while (auto c = fresh.take()) {
    EXPECT_FALSE(c->typed) << c->name;
    next.push_back(c->name);
  }
  std::vector<std::string> expected;
  // The root itself is not a component: for a base of "/tmp/x" the list is tmp, x, a.
  for (const auto& part : fs::path(base + "/a").relative_path()) expected.push_back(part.string());
  EXPECT_EQ(next, expected);
}

TEST(AnchoredWalk, SpellsTypedComponentsAsTheEntryTheirShownTextNames) {
  // The bytes ff and fe are not valid UTF-8, and both are shown as the replacement character. In
  // the first folder the shown text fits one entry, in the second it fits two.
  FixtureDir one;
  one.mkdir("a\xff");
  FixtureDir two;
  two.mkdir("a\xff");
  two.mkdir("a\xfe");
  const std::string one_base = fs::canonical(one.path()).string();
  const std::string two_base = fs::canonical(two.path()).string();
  const std::string shown = "a" + kMark;
  // One byte longer than a file name may be, so no entry can have it.
  const std::string long_name(NAME_MAX + 1, 'n');

  struct Case {
    std::string dir;
    Component component;
    bool match_shown;
    std::string name;  // the spelled name, or empty for a failure
    int error;
    std::string where;
  };
  // A typed name is matched by its shown text only if asked. One match gives the real bytes and
  // two are refused as ambiguous rather than guessed. The overlong name fails as missing, and its
  // message keeps just the first 32 characters and three dots.
  const std::vector<Case> cases = {
      {one_base, {shown, true}, true, "a\xff", 0, ""},
      // What a link holds, and a match that is not asked for, are taken byte for byte.
      {one_base, {shown, false}, true, shown, 0, ""},
      {one_base, {shown, true}, false, shown, 0, ""},
      // No entry shown that way: the text stays, and the open reports it missing.
      {two_base + "/a\xff", {shown, true}, true, shown, 0, ""},
      {two_base, {shown, true}, true, "", kSeveralEntries, two_base + "/" + shown},
      {one_base, {long_name, true}, true, "", ENOENT, one_base + "/" + long_name.substr(0, 32) + "..."},
  };
  for (const auto& c : cases) {
    // The folder is entered by its real bytes, so "a\xff" is reached without the spelling that is
    // under test.
    Walk walk = walk_into(c.dir);
    auto spelled = walk.spell(c.component, c.match_shown);
    if (c.name.empty()) {
      ASSERT_FALSE(spelled.ok()) << c.dir << " " << c.component.name;
      EXPECT_EQ(spelled.failure().error, c.error) << c.component.name;
      EXPECT_EQ(spelled.failure().where, c.where) << c.component.name;
    } else {
      ASSERT_TRUE(spelled.ok()) << c.dir << " " << c.component.name << ": " << spelled.failure().where;
      EXPECT_EQ(*spelled, c.name) << c.dir << " " << c.component.name;
    }
  }
}

TEST(AnchoredWalk, OpensEntriesWithoutFollowingAndMakesMissingDirectoriesOnRequest) {
  FixtureDir fx;
  fx.write("file", "x");
  fx.symlink("file", "link");
  const std::string base = fs::canonical(fx.path()).string();
  Walk walk = walk_into(base);

  // The link itself is opened, not the file it points to, so the caller sees the link and decides
  // whether to follow it.
  auto link = walk.open_entry("link", true, Options{});
  ASSERT_TRUE(link.ok() && link->has_value());
  EXPECT_TRUE(S_ISLNK((*link)->st.st_mode));
  // A missing last name is no failure; a missing name on the way is.
  auto missing_last = walk.open_entry("gone", true, Options{});
  ASSERT_TRUE(missing_last.ok());
  EXPECT_FALSE(missing_last->has_value());
  auto missing_on_way = walk.open_entry("gone", false, Options{});
  ASSERT_FALSE(missing_on_way.ok());
  EXPECT_EQ(missing_on_way.failure().error, ENOENT);
  EXPECT_EQ(missing_on_way.failure().where, base + "/gone");

  Options create;
  create.create_missing = true;
  // This mode has no group or other bits, so the usual umasks leave it unchanged and the exact
  // check below holds.
  create.create_mode = 0700;
  auto made = walk.open_entry("made", false, create);
  ASSERT_TRUE(made.ok() && made->has_value());
  EXPECT_TRUE(S_ISDIR((*made)->st.st_mode));
  EXPECT_EQ((*made)->st.st_mode & 0777, 0700u);
  // Only names on the way are made.
  auto last = walk.open_entry("not-made", true, create);
  ASSERT_TRUE(last.ok());
  EXPECT_FALSE(last->has_value());
  EXPECT_FALSE(fs::exists(base + "/not-made"));
}

TEST(AnchoredWalk, EndsHoldingTheParentOfTheObject) {
  FixtureDir fx;
  fx.mkdir("a");
  const std::string base = fs::canonical(fx.path()).string();
  struct stat base_st {};
  ASSERT_EQ(stat(base.c_str(), &base_st), 0);

  // The root has no parent to hold, so both its name and its list of ancestors are empty.
  auto at_root = walk_into("/").end_here();
  ASSERT_TRUE(at_root.ok());
  EXPECT_EQ(at_root->canonical, "/");
  EXPECT_TRUE(at_root->name.empty());
  EXPECT_TRUE(at_root->ancestors.empty());
  EXPECT_TRUE(at_root->is_directory());

  auto dir = walk_into(base + "/a").end_here();
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(dir->canonical, base + "/a");
  EXPECT_EQ(dir->name, "a");
  // The nearest ancestor is last in the list, and it is compared by identity from stat rather than
  // by path.
  EXPECT_EQ(dir->ancestors.back(), identity_of(base_st));
  EXPECT_TRUE(dir->still_same());

  Walk named = walk_into(base);
  // Ends on a name with no object behind it. The result still holds the open parent, and fstat on
  // that descriptor shows that it is the base folder itself.
  Resolved missing = named.end_at("gone", std::nullopt);
  EXPECT_EQ(missing.canonical, base + "/gone");
  EXPECT_FALSE(missing.exists());
  struct stat parent {};
  ASSERT_EQ(fstat(missing.parent.get(), &parent), 0);
  EXPECT_EQ(identity_of(parent), identity_of(base_st));
}
