#include "platform/priority.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace velmora::platform {

namespace {
std::atomic<int> g_increment{0};
}  // namespace

void enable_background_priority(int nice_increment) {
  g_increment.store(std::clamp(nice_increment, 0, 19), std::memory_order_relaxed);
}

void lower_thread_priority() {
  thread_local bool lowered = false;
  if (lowered) return;
  const int increment = g_increment.load(std::memory_order_relaxed);
  if (increment == 0) return;
  lowered = true;
  // The main thread runs the window: a walk or job that ever ran on it must not lower it for good.
  if (gettid() == getpid()) return;
  // On Linux a "process" priority given a thread id applies to that thread alone.
  const id_t self = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, self);
  if (current == -1 && errno != 0) return;
  setpriority(PRIO_PROCESS, self, std::min(19, current + increment));
}

}  // namespace velmora::platform
