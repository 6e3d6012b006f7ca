// The parts that share state between threads, driven hard from several threads at once: the
// scan flags (written by the main thread, read by scan workers), MonitorState (its locks), the
// background runtime (spawning from several threads, posting back to the main loop) and event
// delivery from workers. These run in the normal test build, and again under ThreadSanitizer
// (preset "tsan"), where a data race fails them.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime.hpp"
#include "hostile_harness.hpp"
#include "monitoring/monitor_state.hpp"
#include "monitoring/live_figures.hpp"

using namespace velmora;
using namespace velmora::test;

namespace {

class SharedState : public SandboxTest {
 protected:
  void SetUp() override {
    tree_ = world_.home + "/many";
    for (int d = 0; d < 40; ++d) {
      const std::string dir = tree_ + "/d" + std::to_string(d) + "/e";
      std::filesystem::create_directories(dir);
      for (int f = 0; f < 40; ++f) std::ofstream(dir + "/f" + std::to_string(f)) << std::string(f * 10, 'x');
    }
  }
  std::string tree_;
};

// Scans run while the main thread flips pause, resume and cancel through the dispatcher, as
// the page's buttons would. Each scan ends exactly once: with its result, or cancelled.
TEST_F(SharedState, ScanFlagsFlippedWhileScansRun) {
  const Json args = {{"targetPath", tree_}, {"scanHidden", true}};
  for (int round = 0; round < 6; ++round) {
    int answered = 0;
    std::vector<Answer> answers;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(app_.start("start_storage_scan", args.dump(), [&](const Answer& a) {
        ++answered;
        answers.push_back(a);
      }));
    }
    const char* flips[] = {"pause_storage_scan", "resume_storage_scan", "pause_storage_scan", "resume_storage_scan",
                           round % 2 ? "cancel_storage_scan" : "resume_storage_scan"};
    for (const char* flip : flips) {
      EXPECT_TRUE(app_.call(flip, "{}").ok);
      g_main_context_iteration(nullptr, FALSE);
    }
    // Released for good, so that no scan waits on a pause nobody lifts.
    EXPECT_TRUE(app_.call(round % 2 ? "cancel_storage_scan" : "resume_storage_scan", "{}").ok);
    ASSERT_TRUE(app_.run_until([&] { return answered == 4; }));
    for (const Answer& a : answers) {
      if (a.ok) {
        EXPECT_EQ(Json::parse(a.body)["file_count"], 1600);
      } else {
        EXPECT_EQ(a.body, "Scan was cancelled by the user.");
      }
    }
  }
  for (const auto& [name, payload] : app_.events()) {
    EXPECT_EQ(name, "scan-progress");
    EXPECT_FALSE(Json::parse(payload, nullptr, false).is_discarded());
  }
}

// The monitoring figures from several threads at once against one state, behind its one lock.
TEST_F(SharedState, MonitorStateReadFromSeveralThreads) {
  monitoring::MonitorState& state = *app_.states().monitor;
  std::vector<std::thread> readers;
  std::atomic<int> answers{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        switch ((t + i) % 4) {
          case 0: monitoring::get_cpu_info(state); break;
          case 1: monitoring::get_memory_info(state); break;
          case 2: monitoring::get_network_info(state); break;
          case 3: monitoring::get_all_processes(state); break;
        }
        ++answers;
      }
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(answers.load(), 20);
}

// Background jobs started from several threads, each posting its result to the main loop, and
// events emitted from the jobs: every post arrives once, in the main thread.
TEST_F(SharedState, BackgroundJobsAndPostsFromManyThreads) {
  constexpr int kThreads = 4, kJobsEach = 25;
  auto delivered = std::make_shared<std::vector<int>>(kThreads * kJobsEach, 0);
  const auto main_thread = std::this_thread::get_id();
  std::atomic<bool> off_main{false};
  std::vector<std::thread> starters;
  for (int t = 0; t < kThreads; ++t) {
    starters.emplace_back([&, t] {
      for (int j = 0; j < kJobsEach; ++j) {
        const int id = t * kJobsEach + j;
        core::runtime::spawn_background([&, id, delivered] {
          app_.context().emit("scan-progress", "{\"job\":" + std::to_string(id) + "}");
          core::runtime::post_to_main([&, id, delivered] {
            if (std::this_thread::get_id() != main_thread) off_main = true;
            ++(*delivered)[id];
          });
        });
      }
    });
  }
  for (auto& s : starters) s.join();
  ASSERT_TRUE(app_.run_until([&] {
    for (int n : *delivered)
      if (n == 0) return false;
    return true;
  }));
  core::runtime::join_background();
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  for (int n : *delivered) EXPECT_EQ(n, 1);
  EXPECT_FALSE(off_main.load()) << "a post ran outside the main thread";
  EXPECT_EQ(app_.events().size(), static_cast<size_t>(kThreads * kJobsEach));
}

}  // namespace
