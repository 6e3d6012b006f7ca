/*
 * Gives a test its own folder on disk and runs the program named by VELMORA_INVOKE as a child
 * process. FixtureDir's constructor makes a unique folder below the one chosen by base_dir, and
 * its destructor reopens locked folders and removes the tree. Both invoke functions go through
 * run_invoke, which merges the environment, starts the child with stdout and stderr on pipes,
 * reads both to the end and then collects the exit status. InvokeResult sorts the lines of stderr
 * by one prefix: lines with it are events, the rest are the error text.
 */
#include "support/fixture.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace velmora::test {
namespace fs = std::filesystem;

namespace {

std::string base_dir() {
  const char* env = std::getenv("VELMORA_TEST_TMP");
  std::string base = env && *env ? env : (fs::current_path() / "test-tmp").string();
  // The deep scan skips /tmp, /run and /dev by design: a fixture there would scan as empty. A
  // build tree in such a place keeps its fixtures under /var/tmp instead, one folder per tree.
  for (const char* skipped : {"/tmp", "/run", "/dev"}) {
    // The added slash limits the match to paths inside the folder: /tmp/build matches,
    // /tmpfiles/build does not.
    std::string prefix = std::string(skipped) + "/";
    if (base.rfind(prefix, 0) == 0) {
      // The user id keeps the folders of different users apart, and the hash of the original path
      // does so for different build trees.
      base = "/var/tmp/velmora-tests-" + std::to_string(getuid()) + "/" +
             std::to_string(std::hash<std::string>{}(base));
      break;
    }
  }
  fs::create_directories(base);
  return base;
}

// Reads until the end of the stream or an error, and returns what had arrived by then.
std::string read_fd(int fd) {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

}  // namespace

FixtureDir::FixtureDir() {
  std::string tmpl = base_dir() + "/fx-XXXXXX";
  // mkdtemp replaces the six X characters in place, so tmpl holds the real path afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

FixtureDir::~FixtureDir() {
  // The error code is passed to the file system calls so that a failure does not throw out of the
  // destructor.
  std::error_code ec;
  // Tests may leave read-only directories behind; make them writable before removing.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Both is_directory and chmod follow links, so without the is_symlink check a link could
    // change the mode of a folder outside the fixture. The mode is set before the iterator moves
    // on and enters the folder, so nested locked folders open up in time.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
  chmod(path_.c_str(), 0755);
  fs::remove_all(path_, ec);
}

void FixtureDir::write(const std::string& rel, const std::string& content) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void FixtureDir::write_size(const std::string& rel, size_t bytes, char fill) const {
  write(rel, std::string(bytes, fill));
}

void FixtureDir::mkdir(const std::string& rel) const { fs::create_directories(fs::path(path_) / rel); }

void FixtureDir::symlink(const std::string& target, const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  fs::create_symlink(target, p);
}

// Text that is not valid JSON gives a discarded value instead of an exception.
Json InvokeResult::json() const { return Json::parse(out, nullptr, false); }

std::vector<Json> InvokeResult::events() const {
  std::vector<Json> events;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("{\"event\":", 0) == 0) events.push_back(Json::parse(line, nullptr, false));
  }
  return events;
}

std::string InvokeResult::error_line() const {
  std::string text;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("{\"event\":", 0) == 0) continue;
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text;
}

namespace {

InvokeResult run_invoke(const std::string& command, const std::string& args_json,
                        const std::map<std::string, std::string>& env, std::optional<rlim_t> open_files) {
  const char* exe = std::getenv("VELMORA_INVOKE");
  if (!exe) throw std::runtime_error("VELMORA_INVOKE is not set");

  // A map keeps one value for each name, so an override replaces the inherited entry and the child
  // does not see the name twice.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty()) merged.erase(k);
    else merged[k] = v;
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);
  // The pointers lead into the strings of env_strings, so they are taken only once that vector is
  // complete. Adding to it later could move the strings and leave the pointers dangling.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string exe_s = exe, cmd_s = command, args_s = args_json;
  char* argv[] = {exe_s.data(), cmd_s.data(), args_s.data(), nullptr};

  // Close-on-exec keeps the original pipe ends out of the child. The copies that dup2 makes on 1
  // and 2 do not carry the flag and stay open.
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  pid_t pid = -1;
  int rc = 0;
  // The descriptor limit has to be set inside the child, so this case forks by hand. A failed
  // setup or exec does not reach rc here: it shows as exit code 126 or 127.
  if (open_files) {
    // Only async-signal-safe calls between fork and exec: this process may have threads.
    pid = fork();
    if (pid == 0) {
      struct rlimit limit {*open_files, *open_files};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(126);
      execve(exe, argv, envp.data());
      _exit(127);
    }
    rc = pid < 0 ? errno : 0;
  } else {
    rc = posix_spawn(&pid, exe, &fa, nullptr, argv, envp.data());
  }
  posix_spawn_file_actions_destroy(&fa);
  // The parent must close its write ends before reading, or the reads would never see the end of
  // the stream.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) throw std::runtime_error("spawn velmora-invoke failed");

  InvokeResult r;
  // stderr can carry many event lines; drain it on a thread so neither pipe fills up.
  std::string err_text;
  std::thread err_reader([&] { err_text = read_fd(err_pipe[0]); });
  r.out = read_fd(out_pipe[0]);
  err_reader.join();
  r.err = std::move(err_text);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal is reported as a shell would do it: signal 9 gives 137.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

}  // namespace

InvokeResult invoke(const std::string& command, const std::string& args_json,
                    const std::map<std::string, std::string>& env) {
  return run_invoke(command, args_json, env, std::nullopt);
}

InvokeResult invoke_with_open_file_limit(rlim_t open_files, const std::string& command, const std::string& args_json,
                                         const std::map<std::string, std::string>& env) {
  return run_invoke(command, args_json, env, open_files);
}

}  // namespace velmora::test
