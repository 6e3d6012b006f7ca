// The monitoring commands through velmora-invoke on the live system; termination only of
// processes this test started itself.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "monitoring/live_figures.hpp"
#include "support/fixture.hpp"

// Runs monitoring commands through `invoke` and compares exit codes, JSON output and error lines
// with fixed expectations. Where a real process is needed, `spawn_sleeper` starts one and `reap`
// collects it, reporting the signal that ended it, so a test can tell SIGTERM from SIGKILL. A
// spawned pid stays reserved until it is reaped, which is why the tests kill and reap in a set
// order. The last test leaves `invoke` aside and calls `terminate_process` in a forked helper,
// because the caller's user has to change first.
extern char** environ;

using namespace velmora;
using velmora::test::invoke;

namespace {

// Keys come back in iteration order, so comparing with a literal list checks their order as well
// as their names.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

// A `sleep` child of this test; reaped by the test.
pid_t spawn_sleeper() {
  // `posix_spawnp` takes an array of non-const `char*`, hence writable arrays instead of string
  // literals. The process list test expects exactly these two words as the command line.
  char prog[] = "sleep", arg[] = "60";
  char* argv[] = {prog, arg, nullptr};
  pid_t pid = -1;
  // Failure is reported as the return value, not through errno. Callers assert a positive pid
  // before using it, since `kill` with -1 addresses every process the caller may signal.
  if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// The signal that ended the child, or 0 when it exited on its own.
int reap(pid_t pid) {
  int status = 0;
  // Blocks until the child ends. A sleeper that was never signalled is waited for until its 60
  // seconds are over and then gives 0, while -1 means there was no such child to wait for.
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace

TEST(MonitoringCommands, LiveFiguresHaveTheirKeys) {
  auto cpu = invoke("get_cpu_usage");
  ASSERT_EQ(cpu.exit_code, 0) << cpu.err;
  EXPECT_EQ(keys_of(cpu.json()),
            (std::vector<std::string>{"overall_usage", "core_count", "physical_core_count", "cores", "brand",
                                      "frequency_mhz", "load_average"}));
  EXPECT_EQ(cpu.json()["core_count"].get<size_t>(), cpu.json()["cores"].size());
  EXPECT_EQ(cpu.json()["load_average"].size(), 3u);

  auto mem = invoke("get_memory_usage");
  ASSERT_EQ(mem.exit_code, 0) << mem.err;
  EXPECT_GT(mem.json()["total_bytes"].get<uint64_t>(), 0u);

  auto net = invoke("get_network_stats");
  ASSERT_EQ(net.exit_code, 0) << net.err;
  // The array is copied into a local first, so the references taken in the loop stay valid however
  // `json()` hands out its value.
  Json interfaces = net.json()["interfaces"];
  for (const auto& iface : interfaces) {
    EXPECT_NE(iface["name"], "lo");
    EXPECT_EQ(iface["rx_speed_readable"], "0 B/s");  // the first call of a fresh state
  }

  auto disk = invoke("get_disk_io_stats_cmd");
  ASSERT_EQ(disk.exit_code, 0) << disk.err;
  EXPECT_EQ(keys_of(disk.json()),
            (std::vector<std::string>{"read_bytes", "written_bytes", "read_speed_bps", "write_speed_bps",
                                      "read_speed_readable", "write_speed_readable"}));
}

TEST(MonitoringCommands, ProcessListShowsOurOwnChild) {
  pid_t child = spawn_sleeper();
  ASSERT_GT(child, 0);
  auto r = invoke("get_processes");
  // The child is ended before the first assertion on the result, because a failing ASSERT returns
  // at once and would leave it running.
  kill(child, SIGKILL);
  reap(child);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Json list = r.json();
  ASSERT_TRUE(list.is_array());
  const Json* mine = nullptr;
  for (const auto& p : list) {
    // `mine` points into `list`, so `list` must stay alive and unchanged for the checks below.
    if (p["pid"] == child) mine = &p;
  }
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(keys_of(*mine), (std::vector<std::string>{"pid", "name", "exe_path", "cmdline", "cpu_usage",
                                                      "memory_bytes", "memory_readable", "memory_percent",
                                                      "status", "user", "run_time_secs", "parent_pid"}));
  EXPECT_EQ((*mine)["name"], "sleep");
  EXPECT_EQ((*mine)["cmdline"], Json::array({"sleep", "60"}));
  // The user is reported as the numeric uid in text form, not as a login name.
  EXPECT_EQ((*mine)["user"], std::to_string(getuid()));
  EXPECT_EQ((*mine)["parent_pid"], getpid());
  // The list is sorted by falling CPU usage, with ties allowed. Starting at 1 means that a list of
  // one entry has no pair to compare.
  for (size_t i = 1; i < list.size(); ++i) {
    EXPECT_GE(list[i - 1]["cpu_usage"].get<double>(), list[i]["cpu_usage"].get<double>());
  }
}

// A missing, null or false `force` must all end the child with SIGTERM, and true with SIGKILL. The
// proof is the child's wait status, not the command's own answer.
TEST(KillProcess, SignalsOurChild) {
  struct Case {
    const char* args_suffix;
    int signal;
  };
  const std::vector<Case> cases = {
      {"", SIGTERM},
      {R"(,"force":null)", SIGTERM},
      {R"(,"force":false)", SIGTERM},
      {R"(,"force":true)", SIGKILL},
  };
  for (const auto& c : cases) {
    pid_t child = spawn_sleeper();
    ASSERT_GT(child, 0);
    // The suffix is spliced in before the closing brace: pid 1234 with the last case gives
    // {"pid":1234,"force":true}.
    auto r = invoke("kill_process", "{\"pid\":" + std::to_string(child) + c.args_suffix + "}");
    // If the command failed, the sleeper is still running, and `reap` below would block until it
    // ended by itself.
    if (r.exit_code != 0) kill(child, SIGKILL);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "null");
    EXPECT_EQ(reap(child), c.signal) << c.args_suffix;
  }
}

TEST(KillProcess, RefusalsAndUnknownPids) {
  pid_t child = spawn_sleeper();
  ASSERT_GT(child, 0);
  // Killing alone is not enough: until it is reaped, the child remains as a zombie that still owns
  // its pid.
  kill(child, SIGKILL);
  reap(child);  // its pid is free now

  struct Case {
    std::string args;
    std::string error;
  };
  // The large pids are those that turn negative in a signed 32-bit `pid_t`: 4294967295 becomes -1,
  // which `kill` reads as a broadcast, and 2147483648 becomes the lowest negative value. Both must
  // be answered as not found, with the number printed as it was given.
  const std::vector<Case> cases = {
      {R"({"pid":0})", "Cannot terminate init / systemd process (PID <= 1)"},
      {R"({"pid":1,"force":true})", "Cannot terminate init / systemd process (PID <= 1)"},
      {"{\"pid\":" + std::to_string(child) + "}", "Process with PID " + std::to_string(child) + " not found"},
      {R"({"pid":4294967295})", "Process with PID 4294967295 not found"},
      {R"({"pid":2147483648,"force":true})", "Process with PID 2147483648 not found"},
      {R"({})",
       "invalid args `pid` for command `kill_process`: command kill_process missing required key pid"},
  };
  for (const auto& c : cases) {
    auto r = invoke("kill_process", c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    EXPECT_EQ(r.error_line(), c.error) << c.args;
  }
}

// A thread id names no process: a thread of this test, alive all along, is not signalled and the
// answer is the not-found text (the process list never shows threads).
TEST(KillProcess, AThreadIdIsNotFound) {
  // `tid` carries the thread's id out, and `release` keeps the thread blocked so that the id stays
  // valid during both commands.
  std::promise<pid_t> tid;
  std::promise<void> release;
  std::thread worker([&] {
    tid.set_value(gettid());
    release.get_future().wait();
  });
  const pid_t thread_id = tid.get_future().get();
  ASSERT_NE(thread_id, getpid());
  // On Linux, `kill` given a thread id reaches the whole process of that thread, so a signal sent
  // with either value of `force` would end this test program.
  for (const char* force : {"false", "true"}) {
    auto r = invoke("kill_process", "{\"pid\":" + std::to_string(thread_id) + ",\"force\":" + force + "}");
    EXPECT_EQ(r.exit_code, 1) << force;
    EXPECT_EQ(r.error_line(), "Process with PID " + std::to_string(thread_id) + " not found") << force;
  }
  // Had a signal reached it, this process would not be here to look.
  EXPECT_EQ(access(("/proc/self/task/" + std::to_string(thread_id)).c_str(), F_OK), 0);
  // The thread is let go only after the check of its /proc entry, which disappears when the thread
  // ends.
  release.set_value();
  worker.join();
}

TEST(KillProcess, AnotherUsersProcessIsNotSignalled) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  pid_t target = spawn_sleeper();
  ASSERT_GT(target, 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t helper = fork();
  if (helper == 0) {
    close(pipe_fds[0]);
    // The group is dropped first, because after `setuid` the process may no longer change its
    // group. If either step fails, nothing is written and the parent's check on `n` fails.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    auto status = monitoring::terminate_process(static_cast<uint32_t>(target), true);
    std::string text = status ? "ok" : status.error();
    (void)!write(pipe_fds[1], text.data(), text.size());
    // `_exit` ends the forked copy without running the exit handlers it inherited from the test
    // program.
    _exit(0);
  }
  // The parent must close its own write end, or `read` would never see the end of the pipe when
  // the helper exits without writing.
  close(pipe_fds[1]);
  char buf[256];
  ssize_t n = read(pipe_fds[0], buf, sizeof buf);
  close(pipe_fds[0]);
  waitpid(helper, nullptr, 0);
  // Still alive: a probe succeeds before we end it ourselves.
  EXPECT_EQ(kill(target, 0), 0);
  // The target is ended before the assertion on `n`, so a helper that said nothing does not leave
  // a sleeper behind.
  kill(target, SIGKILL);
  reap(target);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)),
            "Could not send termination signal to process " + std::to_string(target));
}
