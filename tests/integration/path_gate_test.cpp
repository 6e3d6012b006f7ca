// The safety gate of the destructive commands and the anchored resolver on fixture trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/anchored_path.hpp"
#include "platform/path_gate.hpp"
#include "support/fixture.hpp"

using namespace velmora;
namespace path_gate = velmora::platform::path_gate;
using velmora::test::FixtureDir;
using velmora::test::ScopedEnvVar;

namespace {

// Feeds tables of paths to the gate and the resolver and compares the full refusal texts or the
// resolved results, with `verdict` turning a status into one comparable string. Tests of real
// system locations use `is_safe_path` with HOME replaced for the test. Those on fixture trees call
// `judge_path`, which takes the protected directories, the home and the accounts as arguments, so
// the machine's own setup does not decide. Expected texts are built from canonical fixture paths
// where the code reports resolved ones, since the temporary directory may itself lie behind a
// link. The last test checks `resolve` alone: where a path leads, whether something is there and
// which directories were passed.
std::string verdict(const Status& s) { return s.ok() ? "ok" : s.error(); }

}  // namespace

TEST(SafePathGate, SystemLocations) {
  ScopedEnvVar home("HOME", "/home/someone");
  struct Case {
    std::string path;
    std::string expected;
  };
  // `/..` and `//` both come down to the root and get its message. A refusal may quote the path as
  // it was given, as the kept slash of `/etc/nothing/` shows. `/var` is refused for what lies
  // below it, while `/var/log` beside `/var/lib` passes.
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
  // This case holds only where `/bin` is a link into `/usr`. There `/bin/ls` is reported under its
  // resolved name and the protected `/usr`. On a system with a separate `/bin` it is left out.
  if (std::filesystem::is_symlink("/bin") && std::filesystem::canonical("/bin") == "/usr/bin") {
    cases.push_back({"/bin/ls", "Path '/usr/bin/ls' is inside protected system location '/usr'"});
  }
  // Although `/var/run` leads to `/run` here, the refusal must name the location as it was
  // written.
  if (std::filesystem::is_symlink("/var/run") && std::filesystem::canonical("/var/run") == "/run") {
    cases.push_back({"/var/run/nothing-here", "Path '/var/run/nothing-here' is inside protected system location '/var/run'"});
  }
  for (const auto& c : cases) EXPECT_EQ(verdict(path_gate::is_safe_path(c.path)), c.expected) << c.path;
}

// `/root` is both the home and a protected location. The protected location is reported, so that
// rule takes precedence over the one for the home itself.
TEST(SafePathGate, HomeRootIsNamedAsProtected) {
  ScopedEnvVar home("HOME", "/root");
  EXPECT_EQ(verdict(path_gate::is_safe_path("/root")), "Path '/root' is inside protected system location '/root'");
}

TEST(SafePathGate, HomeComparedCanonically) {
  FixtureDir fx;
  fx.mkdir("real/home");
  fx.write("real/home/f.txt", "x");
  fx.symlink(fx / "real/home", "homelink");
  // Refusals that mention a parent of the home print both paths resolved, so the expected text
  // needs the canonical forms.
  const std::string canon_home = std::filesystem::canonical(fx / "real/home").string();
  const std::string canon_real = std::filesystem::canonical(fx / "real").string();

  struct Case {
    std::optional<std::string> home;
    std::string path;
    std::string expected;
  };
  // The home and the path may each be given through a link, and they still match when they lead to
  // the same directory. A file inside the home passes, but its parent is refused because removing
  // it takes the home along. Without a home, the same directory is accepted.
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
    EXPECT_EQ(verdict(path_gate::detail::judge_path(c.path, {"/etc"}, c.home)), c.expected) << c.path;
  }
}

TEST(SafePathGate, LinkJudgedWhereItLies) {
  FixtureDir fx;
  fx.mkdir("system");
  fx.mkdir("user");
  fx.write("user/data.txt", "x");
  fx.symlink(fx / "user/data.txt", "system/link-out");
  // The target is created on the next line; a symbolic link may be made before the thing it points
  // to exists.
  fx.symlink(fx / "system/conf", "user/link-in");
  fx.write("system/conf", "x");
  const std::string system = std::filesystem::canonical(fx / "system").string();
  const std::vector<std::string> protected_dirs = {system};

  struct Case {
    std::string path;
    std::string expected;
  };
  // Both the place of a link and its target count. `user/link-in` lies in a free directory but
  // leads to `system/conf`, so it is refused, and the text names the target instead of the link.
  const std::vector<Case> cases = {
      // The link's target is fine, but removing the link changes the protected directory.
      {fx / "system/link-out", "Path '" + system + "/link-out' is inside protected system location '" + system + "'"},
      {fx / "system/link-out/", "Path '" + (fx / "system/link-out/") + "' is inside protected system location '" + system + "'"},
      // A link that points into the protected directory is judged by its target.
      {fx / "user/link-in", "Path '" + system + "/conf' is inside protected system location '" + system + "'"},
      {fx / "user/data.txt", "ok"},
  };
  for (const auto& c : cases) {
    // No home is passed, so the protected directory is the only thing that can cause a refusal
    // here.
    EXPECT_EQ(verdict(path_gate::detail::judge_path(c.path, protected_dirs, std::nullopt)), c.expected) << c.path;
  }
}

TEST(SafePathGate, HomeRootAndEveryAccountsHome) {
  FixtureDir fx;
  fx.write("people/alice/f.txt", "x");
  fx.symlink(fx / "people/alice", "alice-link");
  const std::string alice = std::filesystem::canonical(fx / "people/alice").string();
  // `ghost` has an account but no directory on disk. Its home must be refused all the same, by
  // comparing the path alone.
  const std::vector<path_gate::Account> accounts = {{"alice", fx / "people/alice"}, {"ghost", fx / "people/ghost"}};
  struct Case {
    std::string path;
    std::string expected;
  };
  // A trailing slash, or a link followed by `/.`, does not hide whose home it is. `/home` is
  // refused although the home passed in is `/root`, and a file inside an account's home is still
  // accepted.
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
  // Each link points to the other by a relative name, so following either one never ends.
  fx.symlink("loop-b", "loop-a");
  fx.symlink("loop-a", "loop-b");
  // The text quotes the requested path as given, then names the link where resolving stopped by
  // its canonical place.
  EXPECT_EQ(verdict(path_gate::detail::judge_path(fx / "loop-a/x", {"/etc"}, std::nullopt)),
            "Path '" + (fx / "loop-a/x") + "' cannot be resolved: too many levels of symbolic links at '" +
                std::filesystem::canonical(fx.path()).string() + "/loop-a'");
}

TEST(AnchoredPath, ResolvesOnTheRealTree) {
  namespace anchored = velmora::platform::anchored;
  FixtureDir fx;
  fx.write("real/sub/file", "x");
  // A plain file, so `victim/x` below has a parent that exists but is not a directory.
  fx.write("victim", "namesake");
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
  // Links are followed before `..` is applied: `lnk/../sub/file` enters `real/sub`, goes up to
  // `real` and finds `real/sub/file`. Cancelling `lnk/..` as text would look for `sub/file` in the
  // fixture root, where there is none. The last name may be missing, but a missing parent is a
  // failure. A dangling link exists as long as it is not followed.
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
    opts.follow_final = c.follow;
    auto r = platform::anchored::resolve(c.path, opts);
    // For a path that must fail there is no result to look at, so the remaining checks are
    // skipped.
    if (c.canonical.empty()) {
      EXPECT_FALSE(r.ok()) << c.path;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.path << ": " << r.failure().refusal(c.path);
    EXPECT_EQ(r->canonical, c.canonical) << c.path;
    EXPECT_EQ(r->exists(), c.exists) << c.path;
    // An object must still be recognised as the same one when looked at again. That makes sense
    // only when there is an object and it has a name within its parent.
    if (r->exists() && !r->name.empty()) {
      EXPECT_TRUE(r->still_same()) << c.path;
    }
  }
  // The ancestors are the directories the walk really passed, "/" first.
  auto deep = platform::anchored::resolve(fx / "lnk/file");
  ASSERT_TRUE(deep.ok());
  struct stat sub {};
  ASSERT_EQ(stat((fx / "real/sub").c_str(), &sub), 0);
  // `stat` follows links, so this compares with the real `sub` directory. The last ancestor must
  // be that one and not the link the path went through.
  EXPECT_EQ(deep->ancestors.back(), platform::anchored::identity_of(sub));
  // There is one ancestor for each slash of the canonical path: `/t/real/sub/file` has four, for
  // `/`, `/t`, `/t/real` and `/t/real/sub`.
  EXPECT_EQ(deep->ancestors.size(), static_cast<size_t>(std::count(deep->canonical.begin(), deep->canonical.end(), '/')));
  // A missing parent is created on request, and the object is then where it was asked for.
  platform::anchored::Options create;
  // With this option the missing parents `new`, `new/a` and `new/a/b` are made, but not `leaf`, so
  // the result still says that nothing exists there. Without it, `missing/x` above was a failure.
  create.create_missing = true;
  auto made = platform::anchored::resolve(fx / "new/a/b/leaf", create);
  ASSERT_TRUE(made.ok());
  EXPECT_FALSE(made->exists());
  EXPECT_TRUE(std::filesystem::is_directory(fx / "new/a/b"));
}
