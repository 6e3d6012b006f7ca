#pragma once
// What the hostile-input, fault-injection and load tests share: commands run in this process
// through the real dispatcher on a GLib main loop, a sandbox world with a fixture home, fake
// desktop openers and things that must never change, and snapshots of trees to prove it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/command_registry.hpp"
#include "core/dispatch.hpp"
#include "support/fixture.hpp"
#include "platform/json.hpp"
#include "private_mounts.hpp"

namespace velmora::test {

// One dispatcher with its own scanner and monitor states; events are collected.
class InProcess {
 public:
  InProcess();
  ~InProcess();

  Dispatcher& dispatcher() { return *dispatcher_; }
  const CommandContext& context() const { return dispatcher_->context(); }
  const app::SharedStates& states() const { return states_; }

  // Sends one call and runs the main loop until it is answered (or `guard` passes, which fails
  // the test: a hang guard, not a timing check). Checks that the call was answered exactly once,
  // including after the queued work of the loop has run. An unknown name answers the
  // dispatcher's not-found text, as the bridge would.
  Answer call(std::string_view name, std::string_view raw_args,
              std::chrono::seconds guard = std::chrono::seconds(600));

  // Sends a call without waiting; `on_answer` runs on this thread from the main loop.
  bool start(std::string_view name, std::string_view raw_args, std::function<void(const Answer&)> on_answer);
  // Runs the main loop until `done()` holds or `guard` passes; false on the guard.
  bool run_until(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(600));

  std::vector<std::pair<std::string, std::string>> events() const;
  void clear_events();

 private:
  app::SharedStates states_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<std::mutex> events_mutex_;
  std::shared_ptr<std::vector<std::pair<std::string, std::string>>> events_;
};

// What a tree looks like without following links: one line per entry (type, size, mode,
// modification time, inode, link target), keyed by the path below the root.
using Snapshot = std::map<std::string, std::string>;
// `skip` holds paths below the root whose subtrees are not recorded.
Snapshot snapshot_tree(const std::string& root, const std::vector<std::string>& skip = {});
// Human-readable differences, empty when the two agree.
std::string snapshot_diff(const Snapshot& before, const Snapshot& after);

// Sets variables for the life of the object, then restores them.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::map<std::string, std::string>& vars);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Restored newest first, as they were set.
  std::vector<std::unique_ptr<ScopedEnvVar>> vars_;
};

class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string saved_;
};

// A fixture laid out as a small world:
//   <fx>/outside/          stands for everything that is not ours: must never change
//   <fx>/sandbox/home/     HOME, with autostart entries, a trash, applications, odd names,
//                          links/ to the system and outside, link cycles in Documents/loop/
//   <fx>/sandbox/cwd/      the working directory, for relative paths
//   <fx>/sandbox/bin/      fake xdg-open, gio, gnome-open and kde-open that log their arguments
// `env()` points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and PATH into it.
struct World {
  World();

  FixtureDir fx;
  std::string outside, sandbox, home, cwd, bin, opener_log;
  std::string autostart, trash_files, trash_info;

  std::map<std::string, std::string> env() const;
  // What the fake openers were called with, one line per call.
  std::string opener_calls() const;
  // Snapshot of everything under <fx> except the sandbox.
  Snapshot outside_snapshot() const;
};

// Checks common to every answer: an ok body is valid UTF-8 JSON; an error text is valid UTF-8
// and not empty. Returns a description of what is wrong, empty when sound.
std::string unsound(const Answer& a);

// Creates a chain of directories below `dir` whose full path is longer than `min_length`,
// with a file in the deepest one; returns the name of the chain's first directory. Works on
// file descriptors, so no path longer than PATH_MAX is ever handed to the kernel.
std::string make_deep_chain(const std::string& dir, size_t min_length, const std::string& file_content);

// Removes a tree on file descriptors (for trees the fixture's own cleanup cannot reach).
void remove_tree_fd(const std::string& path);

// A test in the sandbox world: environment and working directory pointed into it, a dispatcher
// of its own, and at the end the check that nothing outside the sandbox (nor a few system
// landmarks) changed.
class SandboxTest : public ::testing::Test {
 protected:
  SandboxTest();
  void TearDown() override;

  // One call through the dispatcher; the answer must be well-formed (see unsound()).
  Answer call(const std::string& name, const std::string& raw);

  World world_;
  ScopedEnv env_;
  ScopedCwd cwd_;
  InProcess app_;
  Snapshot outside_before_;
  std::string landmarks_before_;
};

// Exchanges a folder `a` and a link `b` (renameat2 with RENAME_EXCHANGE) as fast as it can on a
// thread of its own between resume() and pause(): the race a command must never lose.
class NameSwapper {
 public:
  NameSwapper(std::string a, std::string b);
  ~NameSwapper();
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;

  void resume() { paused_.store(false); }
  // Returns once no exchange is under way.
  void pause();
  // Pauses and puts the folder back under `a` and the link under `b`; false when that fails.
  bool put_back();
  long swaps() const { return swaps_.load(); }

 private:
  std::string a_, b_;
  std::atomic<bool> stop_{false}, paused_{true}, swapping_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

// The four ways a user-chosen path is destroyed.
struct Way {
  const char* label;
  std::function<Json(const std::string&)> args;
  const char* command;
};
const std::vector<Way>& ways();

// The refusal text of an answer: the error of delete_file_safely, the one message of a cleanup.
std::string refusal_of(const Answer& a);

}  // namespace velmora::test
