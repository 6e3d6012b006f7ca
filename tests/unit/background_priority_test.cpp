// Worker threads of the windowed program run below the main thread's priority: the background
// job threads and every thread that takes part in a walk's parallel work.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/runtime.hpp"
#include "platform/directory.hpp"
#include "platform/priority.hpp"
#include "storage/parallel_walk.hpp"
#include "support/fixture.hpp"

using namespace velmora;

namespace {

int own_priority() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// Leaves the switch off for the tests that follow.
struct Enabled {
  explicit Enabled(int increment) { platform::enable_background_priority(increment); }
  ~Enabled() { platform::enable_background_priority(0); }
};

}  // namespace

TEST(BackgroundPriority, OffUnlessEnabledThenLowersEachThreadOnce) {
  const int base = own_priority();
  if (base > 19 - 5) GTEST_SKIP() << "the tests already run at the lowest priorities";
  std::thread([&] {
    platform::lower_thread_priority();
    EXPECT_EQ(own_priority(), base) << "not enabled: nothing changes";
  }).join();

  Enabled on(5);
  std::thread([&] {
    platform::lower_thread_priority();
    platform::lower_thread_priority();
    EXPECT_EQ(own_priority(), base + 5) << "lowered once, however often asked";
  }).join();

  // The test runs on the process's main thread, as the window's loop does.
  ASSERT_EQ(gettid(), getpid());
  platform::lower_thread_priority();
  EXPECT_EQ(own_priority(), base) << "the main thread is never lowered";
}

TEST(BackgroundPriority, BackgroundJobsAndWalkThreadsRunLowered) {
  const int base = own_priority();
  if (base > 19 - 5) GTEST_SKIP() << "the tests already run at the lowest priorities";
  Enabled on(5);

  std::promise<int> job_priority;
  core::runtime::spawn_background([&] { job_priority.set_value(own_priority()); });
  EXPECT_EQ(job_priority.get_future().get(), base + 5);

  // A walk of a few hundred folders, started from a thread of its own as the program does: the
  // pool's threads that visit folders, and the thread that started it, run lowered.
  test::FixtureDir dir;
  for (int i = 0; i < 300; ++i) dir.mkdir("d" + std::to_string(i % 30) + "/e" + std::to_string(i));
  std::mutex m;
  std::set<int> seen;
  using Job = storage::walker::DirJob<int>;
  std::thread([&] {
    auto visit = [&](Job&, const std::shared_ptr<storage::walker::DirNode>& self, auto& add) {
      {
        std::lock_guard<std::mutex> lock(m);
        seen.insert(own_priority());
      }
      char buffer[platform::DirReader::kBufferSize];
      platform::DirReader reader(self->fd, buffer);
      std::string_view name;
      unsigned char type = 0;
      while (reader.next(name, type)) {
        if (type == DT_DIR) add(Job{self, std::string(name), {}, 0, {}, 0});
      }
    };
    storage::walker::walk_parallel(Job{nullptr, {}, dir.path(), 0, {}, 0}, visit, [](Job&, int) {});
  }).join();
  ASSERT_FALSE(seen.empty());
  for (int p : seen) EXPECT_GE(p, base + 5) << "a walk task ran at the window's priority";
  EXPECT_EQ(own_priority(), base) << "the test's own thread is untouched";
}
