// Faults injected into fixture trees while commands run on them: directories swapped for links
// to outside the tree, entries vanishing and appearing, directories that cannot be read, files
// that grow or shrink while they are hashed. Each helper thread runs a bounded loop. What every
// test proves: nothing outside the fixture is removed or changed, every call is answered once
// with a well-formed answer, and nothing hangs (a generous guard stands in for "forever").
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hostile_harness.hpp"
#include "storage/hashing.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

bool exists_itself(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A tree with duplicates, nesting and a directory `sub` that the faults aim at.
void build_tree(const std::string& root) {
  const std::string same(1500, 's');
  for (int i = 0; i < 120; ++i) write_file(root + "/sub/f" + std::to_string(i), same);
  for (int i = 0; i < 30; ++i) write_file(root + "/other" + std::to_string(i) + "/deeper/g", same + std::to_string(i % 3));
  write_file(root + "/big.bin", std::string(200000, 'b'));
}

// A helper thread doing one thing over and over until told to stop or its count runs out.
class Looper {
 public:
  Looper(int max_rounds, std::function<void(int round)> body)
      : thread_([this, max_rounds, body = std::move(body)] {
          for (int round = 0; round < max_rounds && !stop_; ++round) body(round);
        }) {}
  ~Looper() { finish(); }
  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Swaps `dir` for a link to `outside` and back, over and over.
std::function<void(int)> swap_for_link(const std::string& dir, const std::string& outside) {
  return [dir, outside](int round) {
    const std::string parked = dir + ".parked" + std::to_string(round);
    if (rename(dir.c_str(), parked.c_str()) != 0) return;  // gone (removed by the command)
    std::error_code ec;
    fs::create_symlink(outside, dir, ec);
    std::this_thread::yield();
    struct stat st {};
    if (lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(dir.c_str());
    rename(parked.c_str(), dir.c_str());
  };
}

// Creates and removes files and directories below `dir`.
std::function<void(int)> churn(const std::string& dir) {
  return [dir](int round) {
    const std::string d = dir + "/churn" + std::to_string(round % 7);
    std::error_code ec;
    fs::create_directories(d + "/x", ec);
    std::ofstream(d + "/x/f", std::ios::binary) << std::string(static_cast<size_t>(1000 + round % 5), 'c');
    std::ofstream(d + "/g", std::ios::binary) << std::string(1500, 's');
    if (round % 2) fs::remove_all(dir + "/churn" + std::to_string((round + 3) % 7), ec);
    // Entries the walk has already listed disappear before they are measured.
    const std::string victim = dir + "/sub/f" + std::to_string(round % 120);
    unlink(victim.c_str());
    std::ofstream(victim, std::ios::binary) << std::string(1500, 's');
  };
}

struct CommandRun {
  std::string command;
  std::function<Json(const std::string& tree)> args;
  bool destructive = false;
};

const std::vector<CommandRun>& runs() {
  static const std::vector<CommandRun> list = {
      {"start_storage_scan", [](const std::string& t) { return Json{{"targetPath", t}, {"scanHidden", true}}; }},
      {"get_treemap_data", [](const std::string& t) { return Json{{"targetPath", t}, {"maxDepth", 6}}; }},
      {"find_duplicates", [](const std::string& t) { return Json{{"targetPath", t}, {"minSizeBytes", 0}}; }},
      {"get_large_files", [](const std::string& t) { return Json{{"targetPath", t}, {"minSizeBytes", 0}}; }},
      {"get_large_folders", [](const std::string& t) { return Json{{"targetPath", t}}; }},
      {"execute_cleanup", [](const std::string& t) { return Json{{"items", {t + "/sub", t}}, {"moveToTrash", false}}; },
       true},
      {"execute_cleanup", [](const std::string& t) { return Json{{"items", {t + "/sub", t}}}; }, true},
      {"delete_file_safely", [](const std::string& t) { return Json{{"path", t}, {"permanent", true}}; }, true},
  };
  return list;
}

class FaultInjection : public SandboxTest {
 protected:
  // Runs one command while `fault` loops on a helper thread; returns the answer.
  Answer run_with(const CommandRun& r, const std::string& tree, std::function<void(int)> fault, int rounds) {
    Looper helper(rounds, std::move(fault));
    Answer a = call(r.command, r.args(tree).dump());
    helper.finish();
    return a;
  }
};

TEST_F(FaultInjection, DirectoriesSwappedForLinksWhileCommandsRun) {
  for (const CommandRun& r : runs()) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string tree = world_.home + "/swap-" + std::to_string(attempt);
      build_tree(tree);
      Answer a = run_with(r, tree, swap_for_link(tree + "/sub", world_.outside), 3000);
      SCOPED_TRACE(r.command + " " + r.args(tree).dump());
      if (!a.ok) {
        // The documented failures of a removal that met a changing tree; never a crash.
        EXPECT_TRUE(r.destructive) << a.body;
        EXPECT_EQ(a.body.rfind("Failed to delete", 0), 0u) << a.body;
      }
      // A read-only command leaves the tree as it found it (the swapper puts `sub` back).
      if (!r.destructive) {
        EXPECT_TRUE(exists_itself(tree + "/sub/f0"));
        fs::remove_all(tree);
      } else {
        remove_tree_fd(tree);  // with whatever the swapper parked in it
      }
    }
  }
  // Outside the sandbox nothing changed (TearDown), in particular nothing behind the links.
}

TEST_F(FaultInjection, EntriesVanishAndAppearWhileCommandsRun) {
  for (const CommandRun& r : runs()) {
    const std::string tree = world_.home + "/churned";
    build_tree(tree);
    Answer a = run_with(r, tree, churn(tree), 400);
    SCOPED_TRACE(r.command);
    if (!a.ok) {
      EXPECT_TRUE(r.destructive) << a.body;
      EXPECT_EQ(a.body.rfind("Failed to delete", 0), 0u) << a.body;
    } else if (r.command == "find_duplicates") {
      for (const auto& group : Json::parse(a.body)) EXPECT_GE(group["files"].size(), 2u) << group.dump();
    }
    remove_tree_fd(tree);
  }
}

// ---------------------------------------------------------------------------------------------
// Directories that cannot be read. Root reads everything whatever the mode, so when the tests
// run as root, velmora-invoke runs as the unprivileged user 65534 on a fixture it owns. Where
// that user cannot reach the build tree, the test is skipped and says so.

constexpr uid_t kNobody = 65534;

struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

Outcome run_invoke_as(uid_t uid, const std::string& command, const std::string& args,
                      const std::map<std::string, std::string>& env) {
  const char* exe = std::getenv("VELMORA_INVOKE");
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe_s = exe, cmd_s = command, args_s = args;
  char* argv[] = {exe_s.data(), cmd_s.data(), args_s.data(), nullptr};

  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (geteuid() != uid && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(125);
    execve(exe_s.c_str(), argv, envp.data());
    _exit(126);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Outcome o;
  auto drain = [](int fd) {
    std::string s;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
  };
  std::thread err_reader([&] { o.err = drain(err_pipe[0]); });
  o.out = drain(out_pipe[0]);
  err_reader.join();
  int status = 0;
  waitpid(pid, &status, 0);
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  while (!o.out.empty() && o.out.back() == '\n') o.out.pop_back();
  while (!o.err.empty() && o.err.back() == '\n') o.err.pop_back();
  return o;
}

// False when some entry could not be given to `uid`.
bool chown_tree(const std::string& root, uid_t uid) {
  bool all = lchown(root.c_str(), uid, uid) == 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    all = lchown(it->path().c_str(), uid, uid) == 0 && all;
  }
  return all;
}

TEST_F(FaultInjection, DirectoriesThatCannotBeReadAreSkippedNotFatal) {
  const uid_t user = geteuid() == 0 ? kNobody : geteuid();
  const std::string tree = world_.sandbox + "/locked-tree";
  build_tree(tree);
  write_file(tree + "/locked/inside/copy.bin", std::string(1500, 's'));
  write_file(tree + "/unsearchable/inner.bin", std::string(1500, 's'));
  write_file(world_.home + "/.config/autostart/agent.desktop", "[Desktop Entry]\nName=A\nExec=a\n");
  if (!chown_tree(world_.sandbox, user)) GTEST_SKIP() << "cannot give the fixture to user " << user;
  chmod(world_.fx.path().c_str(), 0755);  // made private; the user must reach the sandbox
  auto env = world_.env();
  env["PATH"] = "/usr/bin:/bin";

  Outcome probe = run_invoke_as(user, "list_directory", Json({{"path", tree}}).dump(), env);
  if (probe.exit_code == 125) GTEST_SKIP() << "cannot run as user " << user;
  if (probe.exit_code != 0) GTEST_SKIP() << "user " << user << " cannot reach the fixture: " << probe.err;

  chmod((tree + "/locked").c_str(), 0);
  chmod((tree + "/unsearchable").c_str(), 0444);  // names readable, entries not reachable
  chmod((world_.home + "/.config/autostart").c_str(), 0555);

  struct Step {
    std::string command;
    Json args;
    int exit_code;
    std::string error_prefix;
    std::function<std::string(const Json&)> check;
  };
  const std::vector<Step> steps = {
      {"start_storage_scan", {{"targetPath", tree}}, 0, "", [](const Json& v) {
         // 120 + 30 copies and big.bin; the file in the unsearchable folder counts without
         // bytes (its name can be listed, its size not read); the locked folder adds nothing.
         return v["file_count"] == 152 && v["total_bytes"] == 120 * 1500 + 30 * 1501 + 200000 ? "" : v.dump();
       }},
      {"get_treemap_data", {{"targetPath", tree}, {"maxDepth", 3}}, 0, "", {}},
      {"find_duplicates", {{"targetPath", tree}, {"minSizeBytes", 0}}, 0, "", [](const Json& v) {
         return !v.empty() && v[0]["files"].size() >= 120 ? "" : v.dump().substr(0, 300);
       }},
      {"get_large_files", {{"targetPath", tree}, {"minSizeBytes", 0}, {"limit", 1000}}, 0, "", [](const Json& v) {
         return v.size() == 151 ? "" : "found " + std::to_string(v.size());
       }},
      {"get_large_folders", {{"targetPath", tree}, {"limit", 1000}}, 0, "", {}},
      {"list_directory", {{"path", tree + "/locked"}}, 1, "Permission denied or read error: ", {}},
      {"toggle_startup_application",
       {{"filePath", world_.home + "/.config/autostart/agent.desktop"}, {"enable", false}}, 1,
       "Failed to update autostart file: ", {}},
      {"execute_cleanup", {{"items", {tree + "/locked", tree + "/unsearchable"}}, {"moveToTrash", false}}, 0, "",
       [](const Json& v) {
         return v["success"] == false && v["errors"].size() == 2 && v["items_removed_count"] == 0 ? "" : v.dump();
       }},
      {"delete_file_safely", {{"path", tree}, {"permanent", true}}, 1, "Failed to delete directory: ", {}},
  };
  for (const Step& s : steps) {
    Outcome o = run_invoke_as(user, s.command, s.args.dump(), env);
    SCOPED_TRACE(s.command);
    ASSERT_EQ(o.exit_code, s.exit_code) << o.out << o.err;
    if (s.exit_code == 0) {
      Json v = Json::parse(o.out, nullptr, false);
      ASSERT_FALSE(v.is_discarded()) << o.out;
      if (s.check) {
        EXPECT_EQ(s.check(v), "");
      }
    } else {
      EXPECT_EQ(o.err.rfind(s.error_prefix, 0), 0u) << o.err;
    }
  }
  // The tree removal stopped at what it could not remove; what it could not read is still there.
  EXPECT_TRUE(exists_itself(tree + "/locked"));
  chmod((tree + "/locked").c_str(), 0755);
  chmod((tree + "/unsearchable").c_str(), 0755);
  chmod((world_.home + "/.config/autostart").c_str(), 0755);
  EXPECT_TRUE(exists_itself(tree + "/locked/inside/copy.bin"));
  chown_tree(world_.sandbox, 0);  // as root only; a user keeps its own fixture
  chmod(world_.fx.path().c_str(), 0700);
}

// ---------------------------------------------------------------------------------------------
// Files that change size while they are hashed.

// Waits (bounded by the test's stop) until `path` is opened by anyone, then makes it grow by
// sparse steps, so a reader that reads "to the end" would not get there for a very long time.
class Grower {
 public:
  Grower(const std::string& path, off_t step, off_t cap) {
    int in = inotify_init1(IN_CLOEXEC);
    watch_ok_ = in >= 0 && inotify_add_watch(in, path.c_str(), IN_OPEN) >= 0;
    thread_ = std::thread([=, this] {
      while (watch_ok_ && !stop_) {  // the first open
        struct pollfd p {in, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
          char buf[4096];
          (void)!read(in, buf, sizeof buf);
          break;
        }
      }
      int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      struct stat st {};
      fstat(fd, &st);
      off_t size = st.st_size;
      // A step per millisecond: far faster than a reader of the holes can follow, yet a reader
      // held up between its open and its size check for a while still sees a modest size.
      while (!stop_ && size < cap) {
        size += step;
        if (ftruncate(fd, size) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      reached_cap_ = size >= cap;
      // Whatever happened, end with a small file so that no reader is left behind.
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (ftruncate(fd, 4096) != 0) reached_cap_ = true;
      close(fd);
    });
    in_ = in;
  }
  ~Grower() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  bool reached_cap() const { return reached_cap_; }

 private:
  int in_ = -1;
  bool watch_ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reached_cap_{false};
  std::thread thread_;
};

TEST_F(FaultInjection, AFileGrowingWhileHashedIsReadOnlyToItsSizeWhenOpened) {
  const std::string a = world_.sandbox + "/grow/a.bin", b = world_.sandbox + "/grow/b.bin";
  const std::string content(100000, 'g');
  write_file(a, content);
  write_file(b, content);
  const std::string expected = *storage::hashing::calculate_full_hash(b);

  // One file alone, and two read side by side; each time the file starts growing (by 1 GiB
  // sparse steps up to 1 TiB) as soon as it is opened.
  for (int together = 0; together < 2; ++together) {
    write_file(a, content);
    Grower grower(a, off_t(1) << 30, off_t(1) << 40);
    auto job = std::async(std::launch::async, [&] {
      if (!together) {
        auto r = storage::hashing::calculate_full_hash(a);
        return r ? *r : std::string("error: ") + r.error();
      }
      std::vector<const std::string*> paths = {&a, &b};
      return storage::hashing::full_hashes_together(paths, false)[0];
    });
    // A reader that followed the growth would read a terabyte of zeros: the guard ends it.
    bool finished = job.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    grower.stop();  // shrinks the file back, so an unfinished reader ends too
    std::string got = job.get();
    EXPECT_TRUE(finished) << "the hash followed a growing file" << (together ? " (read side by side)" : "");
    // Opened before it grew, the file is hashed as it was then (the growth may win the race
    // with the size check by a step or two; it never runs away).
    if (got == expected) continue;
    EXPECT_EQ(got.size(), 64u) << got;
  }
}

TEST_F(FaultInjection, FilesChangingSizeDuringADuplicateSearchGiveAWellFormedAnswer) {
  const std::string tree = world_.home + "/shifting";
  for (int i = 0; i < 40; ++i) write_file(tree + "/f" + std::to_string(i), std::string(40000, 'q'));
  Looper resizer(4000, [&](int round) {
    const std::string p = tree + "/f" + std::to_string(round % 40);
    int fd = open(p.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (round % 3 == 0) (void)!ftruncate(fd, 100);                     // shrinks
    else if (round % 3 == 1) (void)!ftruncate(fd, 40000 + round % 7);  // grows a little
    else (void)!pwrite(fd, "x", 1, 20000);                              // changes in place
    close(fd);
  });
  for (int i = 0; i < 5; ++i) {
    Answer a = call("find_duplicates", Json({{"targetPath", tree}, {"minSizeBytes", 0}}).dump());
    ASSERT_TRUE(a.ok) << a.body;
    for (const auto& group : Json::parse(a.body)) EXPECT_GE(group["files"].size(), 2u);
  }
  resizer.finish();
}

}  // namespace
