#include "private_mounts.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace velmora::test {

namespace {

size_t threads_of_this_process() {
  size_t n = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* e = readdir(tasks)) n += e->d_name[0] != '.';
    closedir(tasks);
  }
  return n;
}

}  // namespace

int in_private_mounts(const std::function<int()>& body) {
  if (geteuid() != 0) return -1;
  // The sanitizers' allocator takes no locks around fork: a thread of the fixture that is still
  // ending (returning its cached blocks) as we fork leaves one of the allocator's locks held in the
  // child for good, and the child hangs at its next allocation of that size. Fork once alone.
  for (int waited = 0; threads_of_this_process() > 1 && waited < 5000; ++waited) usleep(1000);
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(ready[0]);
    char ok = 0;
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      if (write(ready[1], &ok, 1) < 0) _exit(98);
      _exit(99);
    }
    ok = 1;
    if (write(ready[1], &ok, 1) < 0) _exit(98);
    close(ready[1]);
    alarm(120);  // a hang guard, never reached when things work
    _exit(body());
  }
  close(ready[1]);
  char ok = 0;
  ssize_t n = read(ready[0], &ok, 1);
  close(ready[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n != 1 || !ok) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int invoke_into(const std::string& command, const std::string& args, const std::string& err_file,
                const std::string& out_file) {
  const char* tool = std::getenv("VELMORA_INVOKE");
  if (!tool) return 97;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv_s = {tool, command, args};
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, tool, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 96;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 95;
}

}  // namespace velmora::test
