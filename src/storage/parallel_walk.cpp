#include "storage/parallel_walk.hpp"

#include <errno.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/tsan.hpp"

namespace velmora::storage::walker {

namespace {
char walk_task_handover;
}
void walk_task_started() { platform::tsan::acquire(&walk_task_handover); }
void walk_task_ended() { platform::tsan::release(&walk_task_handover); }

namespace {

// Descriptors a walk may keep open for pending children, process-wide (walks run side by side).
std::atomic<long> g_held{0};
std::atomic<long> g_budget{1 << 20};

// What one thread of a walk may have open at once: the directory it reads, the child it opens,
// and an ancestor being re-opened; plus what the rest of the process uses.
constexpr long kPerThread = 4;
constexpr long kReserve = 32;

long soft_limit() {
  struct rlimit rl {};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 1L << 20;
  return static_cast<long>(std::min<rlim_t>(rl.rlim_cur, 1L << 20));
}

bool try_hold() {
  if (g_held.fetch_add(1, std::memory_order_relaxed) < g_budget.load(std::memory_order_relaxed)) return true;
  g_held.fetch_sub(1, std::memory_order_relaxed);
  return false;
}

void release_hold() { g_held.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace

int open_retrying_impl(int (*fn)(void*), void* ctx) {
  // About two seconds in all: descriptors held for pending children are handed back as their
  // children open, and the budget shrinks so that fewer are held from now on.
  for (int attempt = 0;; ++attempt) {
    int fd = fn(ctx);
    if (fd >= 0) return fd;
    int err = errno;
    if ((err != EMFILE && err != ENFILE) || attempt == 2000) {
      errno = err;
      return -1;
    }
    long held = g_held.load(std::memory_order_relaxed);
    long budget = g_budget.load(std::memory_order_relaxed);
    if (budget > held / 2) g_budget.compare_exchange_strong(budget, held / 2, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::microseconds(attempt < 10 ? 50 : 1000));
  }
}

// Threads per walk: twice the cores, so that a walk of a cold disk keeps more metadata reads in
// flight than there are cores (a thread waiting for the disk leaves its core to another); on a
// warm cache the extra threads cost next to nothing. VELMORA_WALK_THREADS overrides (tuning).
long wanted_threads() {
  static const long wanted = [] {
    const char* env = std::getenv("VELMORA_WALK_THREADS");
    long n = env ? std::strtol(env, nullptr, 10) : 0;
    return n > 0 ? std::min(n, 256L) : 0L;
  }();
  return wanted;
}

int walk_concurrency() {
  const long limit = soft_limit();
  g_budget.store(std::max(0L, limit / 2 - kReserve), std::memory_order_relaxed);
  long threads = wanted_threads();
  if (threads == 0) threads = 2L * tbb::this_task_arena::max_concurrency();
  const long fit = std::max(1L, (limit - kReserve) / kPerThread);
  return static_cast<int>(std::clamp(fit, 1L, std::max(1L, threads)));
}

void run_walk_tasks(int concurrency, void (*fn)(void*), void* ctx) {
  const int current = tbb::this_task_arena::max_concurrency();
  if (concurrency == current) {
    fn(ctx);
    return;
  }
  if (concurrency > current) {
    // More threads than the default pool holds: allowed for the walk's own arena only.
    tbb::global_control allow(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(concurrency));
    tbb::task_arena arena(concurrency);
    arena.execute([&] { fn(ctx); });
    return;
  }
  tbb::task_arena arena(concurrency);
  arena.execute([&] { fn(ctx); });
}

DirNode::~DirNode() {
  if (fd >= 0) close(fd);
  if (held_) release_hold();
}

int DirNode::open_self() {
  if (!parent_) {
    return open_retrying([&] { return ::open(root_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  }
  return parent_->open_child(name_.c_str(), follow_);
}

int DirNode::open_child(const char* name, bool follow) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  {
    std::shared_lock lock(m_);
    if (fd >= 0) return open_retrying([&] { return openat(fd, name, flags); });
  }
  std::unique_lock lock(m_);
  if (!ensure_open_locked()) return -1;
  int child = open_retrying([&] { return openat(fd, name, flags); });
  int err = errno;
  maybe_close_locked();
  errno = err;
  return child;
}

bool DirNode::ensure_open_locked() {
  if (fd >= 0) return true;
  int r = open_self();
  if (r < 0) return false;
  struct stat st {};
  if (have_id_ && (fstat(r, &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_)) {
    // Renamed or replaced since it was read: what is there now is another directory.
    close(r);
    errno = ESTALE;
    return false;
  }
  fd = r;
  return true;
}

void DirNode::maybe_close_locked() {
  if (visiting_ || fd < 0) return;
  if (pending_.load(std::memory_order_relaxed) > 0) {
    if (held_ && g_held.load(std::memory_order_relaxed) <= g_budget.load(std::memory_order_relaxed)) return;
    if (!held_ && try_hold()) {
      held_ = true;
      return;
    }
  }
  // Descendants may need to come back through this directory: remember which one it is.
  if (has_children_ && !have_id_) {
    struct stat st {};
    if (fstat(fd, &st) == 0) {
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      have_id_ = true;
    }
  }
  close(fd);
  fd = -1;
  if (held_) {
    held_ = false;
    release_hold();
  }
}

void DirNode::end_visit() {
  std::unique_lock lock(m_);
  visiting_ = false;
  maybe_close_locked();
}

void DirNode::drop_pending() {
  if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    std::unique_lock lock(m_);
    maybe_close_locked();
  }
}

}  // namespace velmora::storage::walker
