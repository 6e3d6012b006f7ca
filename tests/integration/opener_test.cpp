// Opening and revealing paths with stand-in openers: every opener here is a script in the
// fixture that records its argv, and the search path holds nothing else, so no real viewer or
// file manager is ever started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "storage/opener.hpp"
#include "support/files.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::storage::opener;
using velmora::test::FixtureDir;
using velmora::test::eventually;
using velmora::test::read_file;
using velmora::test::write_script;
using velmora::test::invoke;

namespace {

// Writes shell scripts named like desktop openers into a fixture, runs the opener functions or the
// full command against them, and compares the recorded calls with the expected ones. The names
// stand in the order in which the chain tries them. Direct calls get the fixture's `bin` through
// `options_for`, and `invoke` gets it as PATH. Since `calls` is appended to, a test that launches
// several times removes it in between. Lingering scripts use two more files: they write their pid
// to one and wait for the other, `release`, which the test must create to let them end.
const std::vector<std::string> kOpeners = {"xdg-open", "gio", "gnome-open", "kde-open"};

// A stand-in opener in <fixture>/bin: appends "name|arg|arg..." to <fixture>/calls and ends
// with `status`. With `linger`, it first waits until <fixture>/release exists.
void fake_opener(const FixtureDir& fx, const std::string& name, int status, bool linger = false) {
  // The pid is written before the wait begins, so a test can find the script while it is still
  // running. `sleep` is called by its full path because the search path may hold nothing but the
  // fixture's scripts.
  std::string body;
  if (linger) {
    body += "echo $$ > '" + fx / "lingering.pid" + "'\n";
    body += "while [ ! -e '" + fx / "release" + "' ]; do /bin/sleep 0.05; done\n";
  }
  // `"$@"` in quotes keeps an argument with spaces in one piece. A call of gio with `open` and
  // `/t/a b` is recorded as `gio|open|/t/a b`.
  body += "line='" + name + "'\nfor a in \"$@\"; do line=\"$line|$a\"; done\n";
  // The record is written after any waiting, so a lingering opener leaves no line until it has
  // been released.
  body += "printf '%s\\n' \"$line\" >> '" + fx / "calls" + "'\n";
  body += "exit " + std::to_string(status) + "\n";
  write_script(fx, "bin/" + name, body);
}

void all_fake_openers(const FixtureDir& fx, int status = 0) {
  for (const auto& n : kOpeners) fake_opener(fx, n, status);
}

// One entry per recorded call, in the order of the calls. Tests where no opener ran expect an
// empty list here.
std::vector<std::string> calls(const FixtureDir& fx) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(fx / "calls"));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

OpenerOptions options_for(const FixtureDir& fx) {
  OpenerOptions o;
  o.env.search_path = fx / "bin";
  return o;
}

// Runs with the fixture as the current directory, for relative paths.
template <class F>
auto in_directory(const std::string& dir, F&& f) {
  // The current directory belongs to the whole process, so it is saved and put back around the
  // call. `f` must return a value, and a relative path has its fixture meaning only while `f`
  // runs.
  char old[4096];
  EXPECT_TRUE(getcwd(old, sizeof old));
  EXPECT_EQ(chdir(dir.c_str()), 0);
  auto r = f();
  EXPECT_EQ(chdir(old), 0);
  return r;
}

}  // namespace

// The next opener is tried only when the one before it cannot be started; a bad exit status ends
// the search. In the second case xdg-open exits with 3, so gio is never called although it is
// present. With no opener at all, the error is that of the last one tried, kde-open.
TEST(DesktopOpener, FirstOpenerThatStartsDecides) {
  struct Case {
    std::vector<std::pair<std::string, int>> present;  // opener, exit status
    std::vector<std::string> expected_calls;           // with "P" for the path
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {{{"xdg-open", 0}, {"gio", 0}}, {"xdg-open|P"}, std::nullopt},
      {{{"xdg-open", 3}, {"gio", 0}}, {"xdg-open|P"}, "xdg-open exited with status 3"},
      {{{"gio", 0}, {"kde-open", 0}}, {"gio|open|P"}, std::nullopt},
      {{{"gnome-open", 2}}, {"gnome-open|P"}, "gnome-open exited with status 2"},
      {{{"kde-open", 0}}, {"kde-open|--|P"}, std::nullopt},
      {{}, {}, "could not start kde-open: No such file or directory"},
  };
  for (const auto& c : cases) {
    FixtureDir fx;
    // The last case writes no script, so the directory is made here for the search path to exist.
    fx.mkdir("bin");
    fx.write("doc.pdf", "%PDF");
    for (const auto& [name, status] : c.present) fake_opener(fx, name, status);
    auto r = launch_desktop_opener(fx / "doc.pdf", options_for(fx));
    std::vector<std::string> expected;
    // `e` is a copy, so the table stays as it is. The first capital P is swapped for the real
    // path: in `gio|open|P` it sits at index 9, and no opener name contains one.
    for (auto e : c.expected_calls) expected.push_back(e.replace(e.find('P'), 1, fx / "doc.pdf"));
    EXPECT_EQ(calls(fx), expected);
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r.ok()) << r.error();
    }
  }
}

// A file name such as `-x` could be read as an option. Three of the openers get it as `./-x`,
// while kde-open gets `--` in front and the name unchanged.
TEST(DesktopOpener, LeadingDashNeverPassesForAnOption) {
  EXPECT_EQ(desktop_opener_commands("-x"),
            (std::vector<std::vector<std::string>>{
                {"xdg-open", "./-x"}, {"gio", "open", "./-x"}, {"gnome-open", "./-x"}, {"kde-open", "--", "-x"}}));
  FixtureDir fx;
  fx.write("-x", "data");
  all_fake_openers(fx);
  // `-x` is relative and must exist to be opened, so the call has to run inside the fixture
  // directory.
  auto r = in_directory(fx.path(), [&] { return open_path_with_default_app("-x", options_for(fx)); });
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(calls(fx), std::vector<std::string>{"xdg-open|./-x"});
}

TEST(DesktopOpener, OpenAcceptsOnlyAnExistingLocalPath) {
  FixtureDir fx;
  all_fake_openers(fx);
  fx.write("real file", "x");
  // The last path has a NUL byte in the middle. Cut at that byte it would name the existing `real
  // file`, so the refusal shows that the whole string is judged.
  for (const std::string& p : {fx / "missing.txt", std::string("https://example.invalid/x"),
                               std::string(""), fx / "real file" + std::string(1, '\0') + "x"}) {
    auto r = open_path_with_default_app(p, options_for(fx));
    ASSERT_FALSE(r.ok()) << p;
    // `rfind` with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(r.error().rfind("Failed to open item: '", 0), 0u) << r.error();
    EXPECT_NE(r.error().find("' does not exist"), std::string::npos) << r.error();
  }
  EXPECT_TRUE(calls(fx).empty());
  // The same setup does launch for a real path, which shows that the empty record above came from
  // the refusals. The space in the name does not split the argument.
  EXPECT_TRUE(open_path_with_default_app(fx / "real file", options_for(fx)).ok());
  EXPECT_EQ(calls(fx), std::vector<std::string>{"xdg-open|" + fx / "real file"});
}

TEST(DesktopOpener, AnOpenerStillRunningAfterTheWaitCountsAsStarted) {
  FixtureDir fx;
  // Status 9 would be reported as an error if the launcher waited for the end, so a good result
  // shows that it stopped waiting first.
  fake_opener(fx, "xdg-open", 9, /*linger=*/true);
  fx.write("movie.mkv", "x");
  auto opts = options_for(fx);
  opts.wait = std::chrono::milliseconds(200);
  auto r = open_path_with_default_app(fx / "movie.mkv", opts);
  EXPECT_TRUE(r.ok()) << r.error();
  pid_t pid = std::stoi(read_file(fx / "lingering.pid"));
  EXPECT_EQ(kill(pid, 0), 0);  // left running, not killed
  fx.write("release", "");
  // A probe with signal 0 still succeeds on a zombie. It fails only once this process has
  // collected the ended child.
  EXPECT_TRUE(eventually([&] { return kill(pid, 0) != 0; }));  // and reaped once it ends
}

TEST(Reveal, ShowsTheDirectoryOfAPath) {
  FixtureDir fx;
  all_fake_openers(fx, 0);
  fx.write("docs/a.txt", "x");
  struct Case {
    std::string path, shown;
  };
  // A directory is shown itself, with a trailing slash kept, and other paths are shown by their
  // parent, even when the file is missing. The root has no parent and stands for itself.
  const std::vector<Case> cases = {
      {fx / "docs/a.txt", fx / "docs"},
      {fx / "docs", fx / "docs"},
      {fx / "docs/", fx / "docs/"},
      {fx / "docs/missing.txt", fx / "docs"},
      {"/", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reveal_target(c.path), c.shown) << c.path;
    // Without this, the record of the previous case would satisfy the wait below and then fail the
    // comparison.
    std::remove((fx / "calls").c_str());
    ASSERT_TRUE(reveal_in_file_manager(c.path, options_for(fx)).ok()) << c.path;
    // xdg-open is not waited for; its record appears when it has run.
    ASSERT_TRUE(eventually([&] { return !calls(fx).empty(); }));
    EXPECT_EQ(calls(fx), std::vector<std::string>{"xdg-open|" + c.shown});
  }
  // A bare name lies in the current directory, so its parent is given as `.` and not as an empty
  // string.
  EXPECT_EQ(in_directory(fx.path(), [] { return reveal_target("a.txt"); }), ".");
  EXPECT_EQ(in_directory(fx.path(), [] { return reveal_target("-dir/x"); }), "-dir");
}

// With xdg-open absent, the request goes to gio with its `open` word and the directory, not the
// file. With no opener at all, the chain's last error comes back behind the reveal prefix.
TEST(Reveal, FallsBackToTheOpenerChainOnlyWhenXdgOpenCannotStart) {
  FixtureDir fx;
  fake_opener(fx, "gio", 0);
  fx.write("docs/a.txt", "x");
  EXPECT_TRUE(reveal_in_file_manager(fx / "docs/a.txt", options_for(fx)).ok());
  EXPECT_EQ(calls(fx), std::vector<std::string>{"gio|open|" + fx / "docs"});

  FixtureDir none;
  none.mkdir("bin");
  auto r = reveal_in_file_manager(none / "x", options_for(none));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to reveal directory: could not start kde-open: No such file or directory");
}

// Through the command layer, with the fixture's openers alone on PATH.
TEST(OpenCommands, ThroughInvoke) {
  FixtureDir fx;
  // gio would succeed, but xdg-open starts and exits with 1, so its failure must be the answer.
  fake_opener(fx, "xdg-open", 1);
  fake_opener(fx, "gio", 0);
  fx.write("pics/cat.png", "png");
  std::map<std::string, std::string> env = {{"PATH", fx / "bin"}, {"HOME", fx / "home"}};

  auto failed = invoke("open_file", Json({{"path", fx / "pics/cat.png"}}).dump(), env);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.error_line(), "Failed to open item: xdg-open exited with status 1");

  auto missing = invoke("open_file", Json({{"path", fx / "pics/none.png"}}).dump(), env);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.error_line(), "Failed to open item: '" + fx / "pics/none.png" + "' does not exist");

  // The script is replaced by one that succeeds, and the record is dropped because the failed run
  // above also left a line.
  fake_opener(fx, "xdg-open", 0);
  std::remove((fx / "calls").c_str());
  auto opened = invoke("open_file", Json({{"path", fx / "pics/cat.png"}}).dump(), env);
  EXPECT_EQ(opened.exit_code, 0) << opened.err;
  EXPECT_EQ(opened.out, "null");
  EXPECT_EQ(calls(fx), std::vector<std::string>{"xdg-open|" + fx / "pics/cat.png"});

  std::remove((fx / "calls").c_str());
  auto revealed = invoke("reveal_path", Json({{"path", fx / "pics/cat.png"}}).dump(), env);
  EXPECT_EQ(revealed.exit_code, 0) << revealed.err;
  EXPECT_EQ(revealed.out, "null");
  // Reveal may return before the script has written its line, so the record is polled for here,
  // unlike after `open_file`.
  ASSERT_TRUE(eventually([&] { return !calls(fx).empty(); }));
  EXPECT_EQ(calls(fx), std::vector<std::string>{"xdg-open|" + fx / "pics"});
}

// The real ten-second wait: an opener that turns into the viewer must not hold the answer.
TEST(OpenCommands, AViewerStillRunningAfterTenSecondsIsAnsweredAsStarted) {
  FixtureDir fx;
  fake_opener(fx, "xdg-open", 4, /*linger=*/true);
  fx.write("song.ogg", "ogg");
  auto r = invoke("open_file", Json({{"path", fx / "song.ogg"}}).dump(), {{"PATH", fx / "bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "null");
  pid_t pid = std::stoi(read_file(fx / "lingering.pid"));
  EXPECT_EQ(kill(pid, 0), 0);  // still running: never killed
  fx.write("release", "");
  // Here the opener was started by the invoked program, not by this test, so it may remain as a
  // zombie that still answers the probe. In /proc the state letter follows the bracketed command
  // name, so `) Z` counts as ended too.
  EXPECT_TRUE(eventually([&] { return kill(pid, 0) != 0 || read_file("/proc/" + std::to_string(pid) + "/stat").find(") Z") != std::string::npos; }));
}
