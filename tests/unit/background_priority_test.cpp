// Worker threads of the windowed program run below the main thread's priority: the background
// job threads and every thread that takes part in a walk's parallel work.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "core/runtime.hpp"
#include "platform/priority.hpp"
#include "storage/parallel_walk.hpp"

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
}

TEST(BackgroundPriority, BackgroundJobsAndWalkThreadsRunLowered) {
  const int base = own_priority();
  if (base > 19 - 5) GTEST_SKIP() << "the tests already run at the lowest priorities";
  Enabled on(5);

  std::promise<int> job_priority;
  runtime::spawn_background([&] { job_priority.set_value(own_priority()); });
  EXPECT_EQ(job_priority.get_future().get(), base + 5);

  // The walk is started from a thread of its own, as the program does, and spreads over many tasks
  // so that the pool's threads join it.
  std::mutex m;
  std::set<int> seen;
  std::thread([&] {
    struct Ctx {
      std::mutex* m;
      std::set<int>* seen;
    } ctx{&m, &seen};
    storage::walker::run_walk_tasks(
        storage::walker::walk_concurrency(),
        [](void* c) {
          auto* ctx = static_cast<Ctx*>(c);
          tbb::parallel_for(0, 20000, [ctx](int) {
            const int p = own_priority();
            std::lock_guard<std::mutex> lock(*ctx->m);
            ctx->seen->insert(p);
          });
        },
        &ctx);
  }).join();
  ASSERT_FALSE(seen.empty());
  for (int p : seen) EXPECT_GE(p, base + 5) << "a walk task ran at the window's priority";
  EXPECT_EQ(own_priority(), base) << "the thread that asked for the walk is not one of them";
}
