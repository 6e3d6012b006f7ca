// The shared file helpers and the directory walker on fixture trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/anchored_path.hpp"
#include "platform/path_gate.hpp"
#include "storage/trash_move.hpp"
#include "storage/walker.hpp"
#include "support/fixture.hpp"
#include "platform/json.hpp"

using namespace velmora;
namespace path_gate = velmora::platform::path_gate;
namespace walker = velmora::storage::walker;
using velmora::test::FixtureDir;

namespace {

// Folds a Status into one string, so a case table can hold success ("ok") and the exact refusal
// text in the same column.
std::string verdict(const Status& s) { return s.ok() ? "ok" : s.error(); }

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  // The old value is copied into old_ before setenv or unsetenv runs, because the pointer from
  // getenv may no longer be valid once the variable changes. An empty optional as the new value
  // means the variable is removed, which is different from setting it to "".
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  // An empty old_ means the variable did not exist before, so it is removed again instead of being
  // left behind as an empty string.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(SafePathGate, SystemLocations) {
  // The value decides the expected texts for /home and /home/someone below, so those rows do not
  // depend on the account that runs the tests.
  ScopedEnv home("HOME", "/home/someone");
  struct Case {
    std::string path;
    std::string expected;
  };
  // Each refusal is compared word for word. "/.." and "//" must be reported as the root itself,
  // and "/etc/nothing/" shows that a name need not exist to be refused, with its trailing slash
  // kept in the message.
  std::vector<Case> cases = {
      {"/", "Cannot perform operations directly on root filesystem (/)"},
      {"/..", "Cannot perform operations directly on root filesystem (/)"},
      {"//", "Cannot perform operations directly on root filesystem (/)"},
      {"/etc", "Path '/etc' is inside protected system location '/etc'"},
      {"/etc/hosts", "Path '/etc/hosts' is inside protected system location '/etc'"},
      {"/usr/share", "Path '/usr/share' is inside protected system location '/usr'"},
      {"/etc/nothing/", "Path '/etc/nothing/' is inside protected system location '/etc'"},
      {"/var/log", "ok"},
      {"/opt", "ok"},
      {"a/b", "ok"},
      // Parents of protected places and of the home take them along.
      {"/var", "Path '/var' contains protected system location '/var/lib'"},
      {"/home", "Path '/home' contains the user home directory '/home/someone'"},
      {"/home/someone", "Cannot delete user home directory itself"},
      {"/home/someone/file", "ok"},
      {"/home/other", "ok"},
  };
  // Where /bin is a link to /usr/bin, the refusal names the resolved path and the location /usr,
  // not the spelling that was passed in. Other layouts would give another text, so the row is
  // added only when the link is there.
  if (std::filesystem::is_symlink("/bin") && std::filesystem::canonical("/bin") == "/usr/bin") {
    cases.push_back({"/bin/ls", "Path '/usr/bin/ls' is inside protected system location '/usr'"});
  }
  // Unlike /bin/ls above, this refusal keeps the /var/run spelling although the link resolves to
  // /run.
  if (std::filesystem::is_symlink("/var/run") && std::filesystem::canonical("/var/run") == "/run") {
    cases.push_back({"/var/run/nothing-here", "Path '/var/run/nothing-here' is inside protected system location '/var/run'"});
  }
  for (const auto& c : cases) EXPECT_EQ(verdict(path_gate::is_safe_path(c.path)), c.expected) << c.path;
}

TEST(SafePathGate, HomeRootIsNamedAsProtected) {
  // /root is both the home and a protected location here. The protected location must win, so the
  // text differs from the "Cannot delete user home directory itself" that an ordinary home gets.
  ScopedEnv home("HOME", "/root");
  EXPECT_EQ(verdict(path_gate::is_safe_path("/root")), "Path '/root' is inside protected system location '/root'");
}

TEST(SafePathGate, HomeComparedCanonically) {
  FixtureDir fx;
  fx.mkdir("real/home");
  fx.write("real/home/f.txt", "x");
  fx.symlink(fx / "real/home", "homelink");
  // The refusal for the parent directory names canonical paths, and the fixture directory may
  // itself be reached through a link, so the expected text is built from canonical forms.
  const std::string canon_home = std::filesystem::canonical(fx / "real/home").string();
  const std::string canon_real = std::filesystem::canonical(fx / "real").string();

  struct Case {
    std::optional<std::string> home;
    std::string path;
    std::string expected;
  };
  // The home and the path are each given directly and through homelink, and both spellings must
  // count as the same directory. A file inside the home stays allowed, a parent of it is refused,
  // and with no home at all the same directory passes.
  const std::vector<Case> cases = {
      {fx / "real/home", fx / "real/home", "Cannot delete user home directory itself"},
      {fx / "real/home", fx / "real/home/", "Cannot delete user home directory itself"},
      {fx / "real/home", fx / "homelink", "Cannot delete user home directory itself"},
      {fx / "homelink", fx / "real/home", "Cannot delete user home directory itself"},
      {fx / "homelink", fx / "real/home/f.txt", "ok"},
      {fx / "real/home", fx / "real", "Path '" + canon_real + "' contains the user home directory '" + canon_home + "'"},
      {std::nullopt, fx / "real/home", "ok"},
  };
  for (const auto& c : cases) {
    // judge_path takes the protected list and the home as arguments, so these cases need no change
    // to the environment. Passing only "/etc" keeps the fixture itself outside every protected
    // location.
    EXPECT_EQ(verdict(path_gate::detail::judge_path(c.path, {"/etc"}, c.home)), c.expected) << c.path;
  }
}

TEST(SafePathGate, LinkJudgedWhereItLies) {
  FixtureDir fx;
  fx.mkdir("system");
  fx.mkdir("user");
  fx.write("user/data.txt", "x");
  fx.symlink(fx / "user/data.txt", "system/link-out");
  // The link is made before its target exists; a symbolic link stores only the text of its target,
  // so the order does not matter.
  fx.symlink(fx / "system/conf", "user/link-in");
  fx.write("system/conf", "x");
  const std::string system = std::filesystem::canonical(fx / "system").string();
  // The fixture's own "system" directory plays the protected location, which lets the test place
  // links in and around it without touching the real system.
  const std::vector<std::string> protected_dirs = {system};

  struct Case {
    std::string path;
    std::string expected;
  };
  // The path quoted in the refusal depends on what was judged: the link's own place under the
  // canonical directory, the spelling as passed when it ends in a slash, or the resolved target
  // for a link that leads in from outside.
  const std::vector<Case> cases = {
      // The link's target is fine, but removing the link changes the protected directory.
      {fx / "system/link-out", "Path '" + system + "/link-out' is inside protected system location '" + system + "'"},
      {fx / "system/link-out/", "Path '" + (fx / "system/link-out/") + "' is inside protected system location '" + system + "'"},
      // A link that points into the protected directory is judged by its target.
      {fx / "user/link-in", "Path '" + system + "/conf' is inside protected system location '" + system + "'"},
      {fx / "user/data.txt", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verdict(path_gate::detail::judge_path(c.path, protected_dirs, std::nullopt)), c.expected) << c.path;
  }
}

// Totals leave out the starting directory itself: "empty" gives 0 directories, and "deep" gives 5
// for a to e.
TEST(DirTotals, Table) {
  FixtureDir fx;
  fx.mkdir("empty");
  fx.write_size("one/ten.bin", 10);
  fx.mkdir("one/sub");
  fx.write_size("links/big.bin", 5000);
  // None of the three links under links/inner may add to the totals. "links" therefore stays at
  // the 5000 bytes and one file of big.bin, plus the one directory inner.
  fx.symlink(fx / "links/big.bin", "links/inner/to-big");
  fx.symlink(fx / "one", "links/inner/to-dir");
  fx.symlink("missing", "links/inner/dangling");
  // Hidden names count like others: 7 bytes here and 3 from "abc" in .dot make the 10 bytes and 2
  // files expected for "hidden", with .h as its one directory.
  fx.write_size("hidden/.h/.secret", 7);
  fx.write("hidden/.dot", "abc");
  fx.write_size("deep/a/b/c/d/e/f.bin", 3);
  fx.symlink(fx / "one", "dirlink");
  fx.write_size("plain.bin", 4);

  struct Case {
    std::string rel;
    uint64_t bytes, files, dirs;
  };
  // A regular file or a missing path given as the start yields zeros, not an error, so a caller
  // cannot tell either of them from an empty directory by the totals alone.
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
  // Permission bits do not stop root, so the size would be read and the zero expected below would
  // not hold.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  FixtureDir fx;
  fx.write_size("d/locked/f.bin", 10);
  // Read permission without search permission lets the names be listed but makes a stat of f.bin
  // fail. The file is still counted, while its 10 bytes stay out of the sum.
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

  // Turns a walk into strings such as "a/b@2", the path below the root and the depth, which the
  // checks below can count and compare. Error entries are dropped, so a walk that meets one shows
  // up only as a smaller count.
  auto walk = [](const std::string& root, walker::Options opt, const std::string& prune = "") {
    std::vector<std::string> seen;
    walker::Walker w(root, opt);
    while (const walker::Entry* e = w.next()) {
      if (e->is_error()) continue;
      // For the root entry the path is as long as root, and substr with a start one past that
      // length would throw, so depth 0 is written as "." instead.
      std::string rel = e->depth() == 0 ? "." : e->path().substr(root.size() + 1);
      seen.push_back(rel + "@" + std::to_string(e->depth()));
      // skip_subtree applies to the entry just returned, so it has to be called before the next
      // call to next(). The directory has already been recorded by then, which is why a pruned "a"
      // still appears once.
      if (e->type() == walker::Type::directory && std::string(e->name()) == prune) w.skip_subtree();
    }
    return seen;
  };
  // Directory listings come in no fixed order, so the check accepts any order of siblings and
  // demands only that a parent comes before its children.
  auto sorted_within_dirs_ok = [](const std::vector<std::string>& seen) {
    // Every entry appears after its parent directory.
    for (size_t i = 0; i < seen.size(); ++i) {
      auto rel = seen[i].substr(0, seen[i].find('@'));
      auto slash = rel.rfind('/');
      if (rel == "." || slash == std::string::npos) continue;
      auto parent = rel.substr(0, slash);
      bool found = false;
      // rfind with position 0 is a prefix test. The "@" ends the name, so parent "a" is not
      // matched by an entry such as "ab@1".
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

  // min_depth hides the root but still walks through it: 8 entries less 1.
  auto no_root = walk(fx / "root", {.min_depth = 1});
  EXPECT_EQ(no_root.size(), 7u);

  // Depth 1 leaves the root, a, c and link-to-c.
  auto shallow = walk(fx / "root", {.max_depth = 1});
  EXPECT_EQ(shallow.size(), 4u);

  // Pruning "a" removes a/x, a/b and a/b/y from the 8 entries and keeps a itself.
  auto pruned = walk(fx / "root", {}, "a");
  EXPECT_EQ(pruned.size(), 5u);
  EXPECT_EQ(std::count(pruned.begin(), pruned.end(), "a@1"), 1);

  // A link given as the root is followed and yields the same 8 entries, although link-to-c, met
  // during the walk, is not entered.
  auto via_link = walk(fx / "rootlink", {});
  EXPECT_EQ(via_link.size(), 8u);

  // Unreadable roots come out as one error entry.
  walker::Walker missing(fx / "nope");
  // The failure is delivered through next() like any entry, so a caller must test is_error()
  // before using it. The call after it returns null, which ends the usual loop.
  const walker::Entry* e = missing.next();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->is_error());
  EXPECT_EQ(missing.next(), nullptr);
}

TEST(MoveToTrash, ExistenceGateAndTrashDirectory) {
  FixtureDir fx;
  fx.mkdir("home");
  fx.write("home/doc.txt", "hello");
  // Pointing HOME into the fixture makes fx/home the directory that the gate protects, and keeps
  // the real home out of the test.
  ScopedEnv home("HOME", fx / "home");
  ScopedEnv data("XDG_DATA_HOME", fx / "data");  // the trash view's rule: $XDG_DATA_HOME/Trash

  EXPECT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/missing.txt")),
            "Path does not exist: " + (fx / "home/missing.txt"));
  // The link itself is there, but its target is not, and the move reports it in the same words as
  // a missing path.
  fx.symlink("nowhere", "home/dangling");
  EXPECT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/dangling")),
            "Path does not exist: " + (fx / "home/dangling"));
  // The refusal is the gate's own text, which shows that move_to_trash asks the gate before it
  // moves anything. The directory must survive this call, since doc.txt inside it is moved next.
  EXPECT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home")), "Cannot delete user home directory itself");

  // A move has two results, the entry under files and its record under info with ".trashinfo"
  // added to the name; both are checked below, as is the absence of the original.
  ASSERT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/doc.txt")), "ok");
  EXPECT_FALSE(std::filesystem::exists(fx / "home/doc.txt"));
  EXPECT_TRUE(std::filesystem::exists(fx / "data/Trash/files/doc.txt"));
  EXPECT_TRUE(std::filesystem::exists(fx / "data/Trash/info/doc.txt.trashinfo"));
}

TEST(MoveToTrash, ARelativeDataHomeTrashesWhereTheTrashViewLooks) {
  FixtureDir fx;
  fx.write("home/doc.txt", "hello");
  // A relative XDG_DATA_HOME is ignored by the trash rule: the home trash is used, and the
  // trash view lists the entry.
  const std::map<std::string, std::string> env = {{"HOME", fx / "home"}, {"XDG_DATA_HOME", "relative/data"}};
  auto r = velmora::test::invoke("delete_file_safely", Json{{"path", fx / "home/doc.txt"}, {"permanent", false}}.dump(),
                                 env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(fx / "home/doc.txt"));
  EXPECT_TRUE(std::filesystem::exists(fx / "home/.local/share/Trash/files/doc.txt"));
  // The listing runs with the same environment as the deletion. A count of 1 shows that both
  // commands arrive at the same trash directory.
  auto listed = velmora::test::invoke("get_trash_items", "{}", env);
  EXPECT_EQ(listed.json()["file_count"], 1) << listed.out;
}

TEST(MoveToTrash, RecordsAreExclusiveAndNamesDoNotCollide) {
  FixtureDir fx;
  ScopedEnv home("HOME", fx / "home");
  // With the variable unset, the trash falls back to .local/share/Trash under HOME, the path built
  // on the next line.
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  const std::string trash = fx / "home/.local/share/Trash";
  // Each round writes the file anew because the previous round moved it away. The three moves must
  // end as a.tar.gz, a.2.tar.gz and a.3.tar.gz, with the number placed before the whole ".tar.gz".
  for (int i = 0; i < 3; ++i) {
    fx.write("home/a.tar.gz", "copy " + std::to_string(i));
    ASSERT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/a.tar.gz")), "ok");
  }
  // A record left without its entry still holds its name.
  fx.write("home/.local/share/Trash/info/b.txt.trashinfo", "[Trash Info]\nPath=/x/b.txt\n");
  // No b.txt lies under files, only the record above, yet the entry must become b.2.txt; reusing
  // the name would put two entries on one record.
  fx.write("home/b.txt", "b");
  ASSERT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/b.txt")), "ok");
  for (const char* name : {"a.tar.gz", "a.2.tar.gz", "a.3.tar.gz", "b.2.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(trash + "/files/" + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(trash + "/info/" + std::string(name) + ".trashinfo")) << name;
  }
  // The record of the renamed entry must still give the original place, home/a.tar.gz, and not the
  // numbered name. Only the start of the text is compared, because the deletion date changes with
  // each run.
  std::ifstream in(trash + "/info/a.2.tar.gz.trashinfo");
  std::string record((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + (fx / "home/a.tar.gz") + "\nDeletionDate=", 0), 0u) << record;
  // Bytes outside the plain set are escaped, so the restore finds the place again.
  fx.write("home/sp ace%.txt", "s");
  ASSERT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/sp ace%.txt")), "ok");
  // The entry and its record keep the raw file name; only the Path value is escaped, with a space
  // as %20 and "%" as %25. The newline in the search text makes sure that the path ends there.
  std::ifstream in2(trash + "/info/sp ace%.txt.trashinfo");
  std::string record2((std::istreambuf_iterator<char>(in2)), {});
  EXPECT_NE(record2.find("/sp%20ace%25.txt\n"), std::string::npos) << record2;
}

TEST(SafePathGate, HomeRootAndEveryAccountsHome) {
  FixtureDir fx;
  fx.write("people/alice/f.txt", "x");
  fx.symlink(fx / "people/alice", "alice-link");
  const std::string alice = std::filesystem::canonical(fx / "people/alice").string();
  // "ghost" has a home that does not exist on disk, so it cannot be matched by resolving a real
  // directory, yet it must still be refused.
  const std::vector<path_gate::Account> accounts = {{"alice", fx / "people/alice"}, {"ghost", fx / "people/ghost"}};
  struct Case {
    std::string path;
    std::string expected;
  };
  // /home is refused although the home passed in is /root and neither account lives below it.
  // Alice's home is recognised through a trailing slash and through a link followed by "/.", and a
  // file inside it remains allowed.
  const std::vector<Case> cases = {
      {"/home", "Path '/home' contains user home directories"},
      {fx / "people/alice", "Path '" + alice + "' is the home directory of user 'alice'"},
      {fx / "people/alice/", "Path '" + alice + "' is the home directory of user 'alice'"},
      {fx / "alice-link/.", "Path '" + alice + "' is the home directory of user 'alice'"},
      {fx / "people/ghost", "Path '" + (fx / "people/ghost") + "' is the home directory of user 'ghost'"},
      {fx / "people/alice/f.txt", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verdict(path_gate::detail::judge_path(c.path, {"/etc"}, std::string("/root"), accounts)), c.expected)
        << c.path;
  }
}

TEST(SafePathGate, UnresolvablePathsAreRefusedClearly) {
  FixtureDir fx;
  // Each link points at the other, so following them never reaches an object. The expected refusal
  // quotes the path as it was passed and, separately, the canonical place of the link where
  // resolution stopped.
  fx.symlink("loop-b", "loop-a");
  fx.symlink("loop-a", "loop-b");
  EXPECT_EQ(verdict(path_gate::detail::judge_path(fx / "loop-a/x", {"/etc"}, std::nullopt)),
            "Path '" + (fx / "loop-a/x") + "' cannot be resolved: too many levels of symbolic links at '" +
                std::filesystem::canonical(fx.path()).string() + "/loop-a'");
}

TEST(AnchoredPath, ResolvesOnTheRealTree) {
  namespace anchored = velmora::platform::anchored;
  FixtureDir fx;
  fx.write("real/sub/file", "x");
  fx.write("victim", "namesake");
  // One link has an absolute target and the next a relative one, so both ways of continuing a walk
  // are covered.
  fx.symlink(fx / "real/sub", "lnk");
  fx.symlink("real", "rel");
  fx.symlink("nowhere", "dangling");
  const std::string R = std::filesystem::canonical(fx.path()).string();
  struct Case {
    std::string path;
    bool follow;
    std::string canonical;  // "" when the resolution fails
    bool exists;
  };
  // ".." is applied after a link has been followed: lnk leads to real/sub, so lnk/../file is
  // real/file and not a file beside lnk. A missing last name still resolves, with exists false,
  // while a missing parent or a plain file used as a directory makes the whole resolution fail.
  const std::vector<Case> cases = {
      {fx / "lnk/../file", false, R + "/real/file", false},
      {fx / "lnk/../sub/file", false, R + "/real/sub/file", true},
      {fx / "rel/sub/.", false, R + "/real/sub", true},
      {fx / "rel/sub/..", false, R + "/real", true},
      {fx / "lnk", false, R + "/lnk", true},
      {fx / "lnk/", false, R + "/lnk", true},
      {fx / "lnk", true, R + "/real/sub", true},
      {fx / "dangling", false, R + "/dangling", true},
      {fx / "dangling", true, R + "/nowhere", false},
      {fx / "missing/x", false, "", false},
      {fx / "victim/x", false, "", false},
      {"/..", false, "/", true},
      {"relative", false, "", false},
  };
  for (const auto& c : cases) {
    platform::anchored::Options opts;
    // This decides whether a link in last place is the object itself or is followed. The dangling
    // link shows the difference: it exists when not followed, and resolves to the missing
    // "nowhere" when followed.
    opts.follow_final = c.follow;
    auto r = platform::anchored::resolve(c.path, opts);
    if (c.canonical.empty()) {
      EXPECT_FALSE(r.ok()) << c.path;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.path << ": " << r.failure().refusal(c.path);
    EXPECT_EQ(r->canonical, c.canonical) << c.path;
    EXPECT_EQ(r->exists(), c.exists) << c.path;
    // still_same is asked only where there is an object with a name of its own to compare.
    if (r->exists() && !r->name.empty()) EXPECT_TRUE(r->still_same()) << c.path;
  }
  // The ancestors are the directories the walk really passed, "/" first.
  auto deep = platform::anchored::resolve(fx / "lnk/file");
  ASSERT_TRUE(deep.ok());
  struct stat sub {};
  ASSERT_EQ(stat((fx / "real/sub").c_str(), &sub), 0);
  // The last ancestor must be real/sub, the directory that lnk leads to, compared by the identity
  // taken from stat rather than by path text.
  EXPECT_EQ(deep->ancestors.back(), platform::anchored::identity_of(sub));
  // There is one ancestor for each slash in the canonical path: "/x/real/sub/file" has four, for
  // "/", x, real and sub.
  EXPECT_EQ(deep->ancestors.size(), static_cast<size_t>(std::count(deep->canonical.begin(), deep->canonical.end(), '/')));
  // A missing parent is created on request, and the object is then where it was asked for.
  platform::anchored::Options create;
  // Only the parents are created. The leaf stays absent, so exists() is false while new/a/b is now
  // a directory.
  create.create_missing = true;
  auto made = platform::anchored::resolve(fx / "new/a/b/leaf", create);
  ASSERT_TRUE(made.ok());
  EXPECT_FALSE(made->exists());
  EXPECT_TRUE(std::filesystem::is_directory(fx / "new/a/b"));
}
