// Running external programs: argv passed untouched, PATH search, deadlines, bounded waits and
// reaping. Every program here is a small script written into the test's fixture directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/spawn.hpp"
#include "support/files.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::platform::spawn;
using velmora::test::FixtureDir;
using velmora::test::eventually;
using velmora::test::read_file;
using velmora::test::write_script;

namespace {

// Polls until the text ends in a newline. The scripts write their pid with echo, so the newline
// comes last and a file caught half written is not parsed as a shorter number. If no text appears
// before eventually gives up, std::stol throws on the empty string and the test fails.
pid_t read_pid(const std::string& path) {
  std::string text;
  eventually([&] {
    text = read_file(path);
    return !text.empty() && text.back() == '\n';
  });
  return static_cast<pid_t>(std::stol(text));
}

// Gone entirely: neither running nor left as a zombie of ours.
bool process_gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Gone, or a zombie that some other parent has not collected yet.
bool process_ended(pid_t pid) {
  if (process_gone(pid)) return true;
  // The state letter follows the program name, which stands in parentheses and may itself contain
  // ')', so the last ')' is the one to look for. In "812 (sleep) Z 1" it sits at index 10 and the
  // state at index 12. Text without a ')' counts as not ended, which is why callers poll.
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Programs are looked up by bare name in the fixture's bin folder, so each test writes its scripts
// below bin/. A test that needs extra variables sets the overrides on the result.
Environment env_of(const FixtureDir& fx) { return Environment{fx / "bin", {}}; }

}  // namespace

TEST(FindProgram, SearchesTheGivenPathOnly) {
  FixtureDir fx;
  write_script(fx, "a/tool", "exit 0\n");
  write_script(fx, "b/tool", "exit 0\n");
  // Stands earlier in the path than the executable b/plain, so the search has to go on past a
  // match it cannot run.
  fx.write("a/plain", "not executable");
  write_script(fx, "b/plain", "exit 0\n");
  // The only candidate of its name, so the error must be about permission and not about a missing
  // file.
  fx.write("a/only-data", "x");
  // Folders usually carry the execute bit, so a check of that bit alone would take this one for a
  // program.
  fx.mkdir("a/dir-named");

  struct Case {
    std::string name, path;
    std::optional<std::string> found;  // nullopt: fails
    std::string error;
  };
  // Besides the order of the folders, the table covers a trailing slash (the result has no doubled
  // one), an empty entry in the middle and a wholly empty path.
  std::vector<Case> cases = {
      {"tool", fx / "a" + ":" + fx / "b", fx / "a/tool", ""},
      {"tool", fx / "b" + "/:" + fx / "a", fx / "b/tool", ""},
      {"plain", fx / "a" + ":" + fx / "b", fx / "b/plain", ""},  // non-executable skipped
      {"only-data", fx / "a", std::nullopt, "Permission denied"},
      {"dir-named", fx / "a", std::nullopt, "No such file or directory"},
      {"missing", fx / "a" + "::" + fx / "b", std::nullopt, "No such file or directory"},
      {"tool", "", std::nullopt, "No such file or directory"},
      {"./x/tool", fx / "a", "./x/tool", ""},  // a name with a slash is not searched
  };
  for (const auto& c : cases) {
    auto r = find_program(c.name, c.path);
    if (c.found) {
      ASSERT_TRUE(r.ok()) << c.name << " in " << c.path << ": " << r.error();
      EXPECT_EQ(*r, *c.found);
    } else {
      ASSERT_FALSE(r.ok()) << c.name << " in " << c.path;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(FindProgram, NeverSearchesTheCurrentDirectoryThroughEmptyEntries) {
  FixtureDir fx;
  write_script(fx, "here-only", "exit 0\n");
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(fx.path().c_str()), 0);
  // By shell convention an empty PATH entry means the current directory. This path has one at each
  // end, and the script does lie in the current directory, so a search that kept the convention
  // would find it.
  auto r = find_program("here-only", ":" + fx / "nowhere" + ":");
  // The working directory belongs to the whole process, so it is put back before the result is
  // checked and later tests are not affected.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_FALSE(r.ok());
}

TEST(RunCapture, PassesArgumentsUntouchedAndCapturesBothStreams) {
  FixtureDir fx;
  write_script(fx, "bin/echoargs",
               "for a in \"$@\"; do printf '<%s>' \"$a\"; done\n"
               "printf 'to stderr' >&2\n"
               "exit 3\n");
  // Each argument is something a shell would split, run or expand. The script puts every one it
  // receives in angle brackets, so a split shows as an extra pair and the empty last argument must
  // still show as "<>".
  auto r = run_capture({"echoargs", "a b", "$(touch pwned)", "; rm -rf x", "*", ""},
                       CaptureOptions{env_of(fx)});
  EXPECT_EQ(r.outcome, CaptureResult::Outcome::exited);
  // A nonzero status is still an ordinary exit: the outcome is exited, and only succeeded() tells
  // it apart from status 0.
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_FALSE(r.succeeded());
  EXPECT_EQ(r.out, "<a b><$(touch pwned)><; rm -rf x><*><>");
  EXPECT_EQ(r.err, "to stderr");
  EXPECT_EQ(r.describe(), "exited with status 3");
  EXPECT_FALSE(std::ifstream(fx / "pwned").good());
}

TEST(RunCapture, OutcomesOfStartAndEnd) {
  FixtureDir fx;
  write_script(fx, "bin/ok", "printf '%s' \"$VELMORA_PROBE\"\n");
  write_script(fx, "bin/killed", "kill -TERM $$\n");
  // Writes 100 times 10 bytes, 1000 in all, far more than the limit of 25 set below.
  write_script(fx, "bin/chatty", "i=0; while [ $i -lt 100 ]; do printf 0123456789; i=$((i+1)); done\n");
  // Written without the execute bit, so the file is found but cannot be started.
  fx.write("bin/noexec", "#!/bin/sh\nexit 0\n");

  CaptureOptions opts{env_of(fx)};
  opts.env.overrides = {{"VELMORA_PROBE", "probe value"}};
  auto ok = run_capture({"ok"}, opts);
  EXPECT_TRUE(ok.succeeded());
  EXPECT_EQ(ok.out, "probe value");

  auto killed = run_capture({"killed"}, CaptureOptions{env_of(fx)});
  EXPECT_EQ(killed.outcome, CaptureResult::Outcome::killed_by_signal);
  EXPECT_EQ(killed.term_signal, SIGTERM);

  CaptureOptions small{env_of(fx)};
  small.max_output_bytes = 25;
  // Two full rounds of ten digits and five more make the 25 bytes kept. The program still ends
  // with success, so output past the limit is dropped without stopping the writer.
  auto chatty = run_capture({"chatty"}, small);
  EXPECT_TRUE(chatty.succeeded());
  EXPECT_EQ(chatty.out, "0123456789012345678901234");
  EXPECT_TRUE(chatty.out_truncated);

  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"missing", "No such file or directory"}, {"noexec", "Permission denied"}}) {
    auto r = run_capture({name}, CaptureOptions{env_of(fx)});
    EXPECT_EQ(r.outcome, CaptureResult::Outcome::failed_to_start) << name;
    EXPECT_EQ(r.start_error, text);
    EXPECT_EQ(r.describe(), text);
  }
  // An empty argv names no program and is reported as a failed start.
  EXPECT_EQ(run_capture({}).outcome, CaptureResult::Outcome::failed_to_start);
}

TEST(RunCapture, PastTheDeadlineTheProgramAndItsChildrenAreKilledAndReaped) {
  FixtureDir fx;
  // The script starts a child of its own and then waits for it, so two processes have to end. Both
  // pids go to files in the folder given as the first argument.
  write_script(fx, "bin/hang",
               "echo $$ > \"$1/leader\"\n"
               "sleep 1000 &\n"
               "echo $! > \"$1/child\"\n"
               "printf partial\n"
               "wait\n");
  CaptureOptions opts{env_of(fx)};
  // The child sleeps for 1000 seconds, so nothing but the deadline can end this run early.
  opts.deadline = std::chrono::milliseconds(300);
  auto r = run_capture({"hang", fx.path()}, opts);
  EXPECT_EQ(r.outcome, CaptureResult::Outcome::timed_out);
  EXPECT_FALSE(r.succeeded());
  // What was written before the kill is kept in the result.
  EXPECT_EQ(r.out, "partial");
  pid_t leader = read_pid(fx / "leader");
  pid_t child = read_pid(fx / "child");
  EXPECT_TRUE(process_gone(leader));  // killed and reaped by us
  // The child's parent was the script, not this process, so whoever adopts it has to collect it.
  // That can take a moment, hence the polling and the acceptance of a zombie.
  EXPECT_TRUE(eventually([&] { return process_ended(child); }));
}

TEST(Launch, ExitStatusWithinTheWait) {
  FixtureDir fx;
  write_script(fx, "bin/opener", "echo $$ > \"$1\"\nexit \"$2\"\n");
  for (int status : {0, 4}) {
    // The script exits at once with the status it is given, well inside the default wait, so
    // launch can report the real status.
    auto r = launch({"opener", fx / "pid", std::to_string(status)}, LaunchOptions{env_of(fx)});
    EXPECT_EQ(r.outcome, LaunchResult::Outcome::exited);
    EXPECT_EQ(r.exit_status, status);
    EXPECT_EQ(r.succeeded(), status == 0);
    EXPECT_TRUE(process_gone(read_pid(fx / "pid")));  // reaped, no zombie left
  }
  auto missing = launch({"nothing-here"}, LaunchOptions{env_of(fx)});
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.start_error, "No such file or directory");
}

TEST(Launch, OneStillRunningAfterTheWaitIsLeftRunningAndReapedLater) {
  FixtureDir fx;
  // Runs until the test creates the release file, so the test and not a timer decides when it
  // ends.
  write_script(fx, "bin/viewer",
               "echo $$ > \"$1/pid\"\n"
               "while [ ! -e \"$1/release\" ]; do sleep 0.05; done\n"
               "exit 7\n");
  LaunchOptions opts{env_of(fx)};
  opts.wait = std::chrono::milliseconds(200);
  auto r = launch({"viewer", fx.path()}, opts);
  EXPECT_EQ(r.outcome, LaunchResult::Outcome::still_running);
  // Still running when the wait is over counts as success: for a viewer that is the normal case.
  EXPECT_TRUE(r.succeeded());
  pid_t pid = read_pid(fx / "pid");
  EXPECT_FALSE(process_ended(pid));  // not killed
  // The script now leaves its loop and exits with 7. The launch result was returned long before,
  // so that status reaches nobody and only the reaping can be checked.
  fx.write("release", "");
  EXPECT_TRUE(eventually([&] { return process_gone(pid); }));  // reaped in the background
}

TEST(StartDetached, StartsWithoutWaitingAndReaps) {
  FixtureDir fx;
  write_script(fx, "bin/fm", "echo $$ > \"$1/pid\"\nprintf '%s' \"$2\" > \"$1/arg\"\n");
  ASSERT_TRUE(start_detached({"fm", fx.path(), "a dir"}, LaunchOptions{env_of(fx)}).ok());
  pid_t pid = read_pid(fx / "pid");
  // The script writes its argument after its pid. Waiting for the process to be gone therefore
  // also makes sure that the arg file is complete before it is read.
  EXPECT_TRUE(eventually([&] { return process_gone(pid); }));
  EXPECT_EQ(read_file(fx / "arg"), "a dir");
  // A program that cannot be started is reported to the caller even though nothing waits for the
  // program itself.
  auto missing = start_detached({"nothing-here"}, LaunchOptions{env_of(fx)});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}
