#include "platform/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "platform/fd.hpp"

extern char** environ;

namespace velmora::platform::spawn {
namespace {

using Clock = std::chrono::steady_clock;

// After the program itself has ended, how long we keep reading output that something it started
// in the background still holds open.
constexpr std::chrono::milliseconds kOutputGrace{2000};
// Poll period when the kernel offers no process descriptor to wait on.
constexpr std::chrono::milliseconds kFallbackPoll{20};

std::string error_text(int err) { return std::strerror(err); }

// The PATH of this process, or the usual system directories when it has none.
std::string default_search_path() {
  const char* p = std::getenv("PATH");
  if (p && *p) return p;
  return "/usr/local/bin:/usr/bin:/bin";
}

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(error_text(errno));
  Pipe p{UniqueFd(fds[0]), UniqueFd(fds[1])};
  fcntl(p.read_end.get(), F_SETFL, fcntl(p.read_end.get(), F_GETFL) | O_NONBLOCK);
  return p;
}

std::vector<std::string> child_environment(const Environment& env) {
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  for (char** e = environ; e && *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    std::string key = kv.substr(0, eq);
    if (vars.emplace(key, kv.substr(eq + 1)).second) order.push_back(key);
  }
  for (const auto& [k, v] : env.overrides) {
    if (vars.count(k) == 0) order.push_back(k);
    vars[k] = v;
  }
  std::vector<std::string> out;
  out.reserve(order.size());
  for (const auto& k : order) out.push_back(k + "=" + vars[k]);
  return out;
}

struct Child {
  pid_t pid = -1;
  UniqueFd pidfd;  // may be empty on kernels without pidfd_open
};

enum class Stdio { null, inherit, pipe };

struct SpawnSetup {
  int stdout_fd = -1;  // used when the stream is Stdio::pipe
  int stderr_fd = -1;
  Stdio out = Stdio::null;
  Stdio err = Stdio::null;
  bool own_process_group = false;
};

// posix_spawn with argv (no shell), stdin from /dev/null, nothing else of ours inherited, default
// signal handling and an empty signal mask in the child.
Result<Child> start_child(const std::vector<std::string>& argv, const Environment& env,
                          const SpawnSetup& setup) {
  if (argv.empty() || argv[0].empty()) return fail(error_text(ENOENT));
  for (const auto& a : argv) {
    if (a.find('\0') != std::string::npos) return fail(error_text(EINVAL));
  }
  auto program = find_program(argv[0], env.search_path ? *env.search_path : default_search_path());
  if (!program) return fail(program.error());

  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> envs = child_environment(env);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  auto route = [&](Stdio how, int pipe_fd, int target) {
    if (how == Stdio::pipe) posix_spawn_file_actions_adddup2(&fa, pipe_fd, target);
    else if (how == Stdio::null) posix_spawn_file_actions_addopen(&fa, target, "/dev/null", O_WRONLY, 0);
  };
  route(setup.out, setup.stdout_fd, 1);
  route(setup.err, setup.stderr_fd, 2);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  if (setup.own_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program->c_str(), &fa, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail(error_text(rc));

  Child child;
  child.pid = pid;
  int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pfd >= 0) {
    fcntl(pfd, F_SETFD, FD_CLOEXEC);
    child.pidfd = UniqueFd(pfd);
  }
  return child;
}

// True once the child has ended; it stays a zombie (not reaped), so its pid and process group
// cannot be reused while we still might signal them.
bool has_ended(const Child& c) {
  siginfo_t info{};
  info.si_pid = 0;
  if (waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // reaped behind our back: certainly ended
  }
  return info.si_pid == c.pid;
}

// Blocks until the child has ended or `until`; does not reap.
bool wait_for_end(const Child& c, Clock::time_point until) {
  for (;;) {
    if (has_ended(c)) return true;
    auto now = Clock::now();
    if (now >= until) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    if (c.pidfd) {
      pollfd p{c.pidfd.get(), POLLIN, 0};
      int ms = static_cast<int>(std::min<int64_t>(left.count() + 1, 1 << 30));
      poll(&p, 1, ms);
    } else {
      std::this_thread::sleep_for(std::min(left, kFallbackPoll) + std::chrono::milliseconds(1));
    }
  }
}

struct Reaped {
  bool known = false;
  int status = 0;
};

Reaped reap(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, 0);
    if (r == pid) return {true, status};
    if (r < 0 && errno == EINTR) continue;
    return {};
  }
}

// How a reaped child ended, in either result type: a signal, or an exit status (-1 when the
// status could not be read).
template <class ResultType>
void record_end(ResultType& result, const Reaped& r) {
  if (r.known && WIFSIGNALED(r.status)) {
    result.outcome = ResultType::Outcome::killed_by_signal;
    result.term_signal = WTERMSIG(r.status);
  } else {
    result.outcome = ResultType::Outcome::exited;
    result.exit_status = r.known && WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
  }
}

// A child we stopped waiting for: reaped on a thread of its own when it ends, never signalled.
void reap_in_background(pid_t pid) {
  try {
    std::thread([pid] { reap(pid); }).detach();
  } catch (...) {
    // No thread to spare: it stays a zombie until we exit, which is harmless.
  }
}

struct Stream {
  UniqueFd fd;
  std::string* sink = nullptr;
  bool* truncated = nullptr;
  size_t limit = 0;
};

// Reads what is available; false at end of stream (or on an error that ends it).
bool drain(Stream& s) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(s.fd.get(), buf, sizeof buf);
    if (n > 0) {
      size_t room = s.limit > s.sink->size() ? s.limit - s.sink->size() : 0;
      size_t take = std::min(room, static_cast<size_t>(n));
      s.sink->append(buf, take);
      if (take < static_cast<size_t>(n)) *s.truncated = true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

Result<std::string> find_program(const std::string& name, const std::string& search_path) {
  if (name.empty()) return fail(error_text(ENOENT));
  if (name.find('/') != std::string::npos) return name;
  int first_error = ENOENT;
  size_t start = 0;
  while (start <= search_path.size()) {
    size_t end = search_path.find(':', start);
    if (end == std::string::npos) end = search_path.size();
    std::string dir = search_path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    first_error = EACCES;
  }
  return fail(error_text(first_error));
}

std::string CaptureResult::describe() const {
  switch (outcome) {
    case Outcome::exited: return "exited with status " + std::to_string(exit_status);
    case Outcome::killed_by_signal: return "was ended by signal " + std::to_string(term_signal);
    case Outcome::timed_out: return "did not finish in time and was stopped";
    case Outcome::failed_to_start: return start_error;
  }
  return start_error;
}

CaptureResult run_capture(const std::vector<std::string>& argv, const CaptureOptions& options) {
  CaptureResult result;
  auto out_pipe = make_pipe();
  if (!out_pipe) {
    result.start_error = out_pipe.error();
    return result;
  }
  Result<Pipe> err_pipe = fail("");
  if (options.capture_stderr) {
    err_pipe = make_pipe();
    if (!err_pipe) {
      result.start_error = err_pipe.error();
      return result;
    }
  }

  SpawnSetup setup;
  setup.out = Stdio::pipe;
  setup.stdout_fd = out_pipe->write_end.get();
  if (options.capture_stderr) {
    setup.err = Stdio::pipe;
    setup.stderr_fd = err_pipe->write_end.get();
  }
  // Its own process group, so a timeout also stops whatever it started.
  setup.own_process_group = true;

  auto started = start_child(argv, options.env, setup);
  out_pipe->write_end.reset();
  if (options.capture_stderr) err_pipe->write_end.reset();
  if (!started) {
    result.start_error = started.error();
    return result;
  }
  Child& child = *started;

  std::vector<Stream> streams;
  streams.push_back({std::move(out_pipe->read_end), &result.out, &result.out_truncated,
                     options.max_output_bytes});
  if (options.capture_stderr) {
    streams.push_back({std::move(err_pipe->read_end), &result.err, &result.err_truncated,
                       options.max_output_bytes});
  }

  const auto deadline = Clock::now() + options.deadline;
  bool ended = false;
  Clock::time_point ended_at{};
  for (;;) {
    if (!ended && has_ended(child)) {
      ended = true;
      ended_at = Clock::now();
    }
    bool streams_open = std::any_of(streams.begin(), streams.end(), [](const Stream& s) { return bool(s.fd); });
    if (ended && !streams_open) break;
    auto limit = ended ? std::min(deadline, ended_at + kOutputGrace) : deadline;
    auto now = Clock::now();
    if (now >= limit) break;

    std::vector<pollfd> fds;
    for (auto& s : streams) {
      if (s.fd) fds.push_back({s.fd.get(), POLLIN, 0});
    }
    bool watch_child = !ended && child.pidfd;
    if (watch_child) fds.push_back({child.pidfd.get(), POLLIN, 0});
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - now) + std::chrono::milliseconds(1);
    if (!ended && !child.pidfd) left = std::min(left, kFallbackPoll);
    int rc = poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
    if (rc < 0 && errno != EINTR) break;
    for (auto& s : streams) {
      if (s.fd && !drain(s)) s.fd.reset();
    }
  }

  bool timed_out = !ended;
  if (timed_out) {
    // The leader is not reaped yet, so its pid still names our process group.
    kill(-child.pid, SIGKILL);
    kill(child.pid, SIGKILL);
  }
  streams.clear();
  Reaped r = reap(child.pid);
  if (timed_out) {
    result.outcome = CaptureResult::Outcome::timed_out;
  } else {
    record_end(result, r);
  }
  return result;
}

LaunchResult launch(const std::vector<std::string>& argv, const LaunchOptions& options) {
  LaunchResult result;
  SpawnSetup setup;
  setup.out = setup.err = options.discard_output ? Stdio::null : Stdio::inherit;
  auto started = start_child(argv, options.env, setup);
  if (!started) {
    result.start_error = started.error();
    return result;
  }
  Child& child = *started;
  if (!wait_for_end(child, Clock::now() + options.wait)) {
    child.pidfd.reset();
    reap_in_background(child.pid);
    result.outcome = LaunchResult::Outcome::still_running;
    return result;
  }
  record_end(result, reap(child.pid));
  return result;
}

Status start_detached(const std::vector<std::string>& argv, const LaunchOptions& options) {
  SpawnSetup setup;
  setup.out = setup.err = options.discard_output ? Stdio::null : Stdio::inherit;
  auto started = start_child(argv, options.env, setup);
  if (!started) return fail(started.error());
  reap_in_background(started->pid);
  return ok_status();
}

}  // namespace velmora::platform::spawn
