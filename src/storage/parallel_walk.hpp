#pragma once
// Lists directory trees on all cores: each directory is read by one task, and the
// subdirectories it finds become new tasks (oneTBB work stealing, so each thread goes depth
// first and idle threads take the oldest work of others).
//
// Callers that must give the answer of the sequential walk order use OrderKey: the key of an
// entry is its directory's key plus its index in that directory's read order, and comparing two
// keys lexicographically gives the order in which the sequential depth-first walk reports them
// (a directory comes before everything below it, and before its later siblings).
//
// A child is opened with openat() on its parent's descriptor (never following a link unless the
// job asks for it). The parent's descriptor stays open for its pending children while the
// process has descriptors to spare; past that budget it is closed, and a child re-opens it from
// the nearest open ancestor by names (O_NOFOLLOW), checking that it is still the same directory.
// So a low RLIMIT_NOFILE slows a walk down but never makes it skip a directory. Only roots
// without a parent are opened by path, following a link.
#include <fcntl.h>
#include <tbb/parallel_for_each.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/priority.hpp"
#include "storage/walker.hpp"

namespace velmora::storage::walker {

// An open (or re-openable) directory of a walk. `fd` is valid during the visit of the
// directory; after it, the descriptor belongs to the pending children.
class DirNode {
 public:
  int fd = -1;

  DirNode(std::shared_ptr<DirNode> parent, std::string name, bool follow, std::string root_path)
      : parent_(std::move(parent)), name_(std::move(name)), follow_(follow), root_path_(std::move(root_path)) {}
  ~DirNode();
  DirNode(const DirNode&) = delete;
  DirNode& operator=(const DirNode&) = delete;

  // Opens `name` below this directory as a directory (following a link there when `follow`);
  // -1 with errno set when it cannot.
  int open_child(const char* name, bool follow);
  // The visit is over: keep the descriptor for the pending children while the budget allows.
  void end_visit();
  void add_pending() { pending_.fetch_add(1, std::memory_order_relaxed); }
  void drop_pending();

  // Opens this node's own directory for its visit (the parent's descriptor, or the root path).
  int open_self();
  void set_has_children() { has_children_ = true; }

 private:
  bool ensure_open_locked();  // m_ held exclusively
  void maybe_close_locked();  // m_ held exclusively

  std::shared_ptr<DirNode> parent_;
  std::string name_;
  bool follow_;
  std::string root_path_;  // for a node without a parent
  std::shared_mutex m_;
  std::atomic<int> pending_{0};
  bool visiting_ = true;
  bool has_children_ = false;
  bool held_ = false;  // counts against the process-wide budget
  bool have_id_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// Worker threads for one walk: all cores normally; fewer when the descriptor limit is so low
// that every thread could not hold the few descriptors it needs at once.
int walk_concurrency();

// Opens with retries while the process is out of descriptors (EMFILE / ENFILE): others are
// released as walks move on. -1 with errno when it still fails.
int open_retrying_impl(int (*fn)(void*), void* ctx);
template <class Open>
int open_retrying(Open&& open_once) {
  return open_retrying_impl([](void* c) { return (*static_cast<Open*>(c))(); }, &open_once);
}

// One directory to list. `extra` is the caller's own per-directory data.
template <class Extra>
struct DirJob {
  std::shared_ptr<DirNode> parent;  // null for a root opened by path
  std::string name;                 // name in the parent (unused for a root opened by path)
  std::string path;                 // full path text, built from the root text
  uint32_t depth = 0;
  OrderKey key;
  Extra extra{};
  bool follow = false;  // open `name` even when it is a link to a directory
};

void run_walk_tasks(int concurrency, void (*fn)(void*), void* ctx);

// oneTBB keeps its tasks in its own allocator (libtbbmalloc), which hands the blocks of a thread
// that finished to the next thread without ThreadSanitizer seeing it: a job read in such a block
// then seems to race with what the block's previous owner wrote there. Under ThreadSanitizer the
// end of every walk task is told to it as a release and the start of the next as an acquire;
// elsewhere both do nothing.
void walk_task_started();
void walk_task_ended();

// Runs visit(job, self, add) for every directory below the roots, in parallel; `add(DirJob&&)`
// queues a subdirectory, whose `parent` is `self`:
//   visit(DirJob<E>& job, const std::shared_ptr<DirNode>& self, Adder& add)
// `self->fd` is the open directory, valid during the call.
// failed(job, errno) is called instead of visit when the directory cannot be opened.
template <class Extra, class Visit, class Failed>
void walk_parallel(std::vector<DirJob<Extra>> roots, Visit&& visit, Failed&& failed) {
  using Job = DirJob<Extra>;
  auto body = [&](Job&& job, tbb::feeder<Job>& feeder) {
    // Every thread that takes part in a walk gives way to the window from then on.
    platform::lower_thread_priority();
    walk_task_started();
    struct Ended {
      ~Ended() { walk_task_ended(); }
    } ended;
    auto self = std::make_shared<DirNode>(job.parent, job.name, job.follow, job.parent ? std::string() : job.path);
    int fd = self->open_self();
    int err = errno;
    if (job.parent) {
      job.parent->drop_pending();
      job.parent.reset();
    }
    if (fd < 0) {
      failed(job, err ? err : EIO);
      return;
    }
    self->fd = fd;
    auto add = [&feeder, &self](Job&& child) {
      self->set_has_children();
      self->add_pending();
      feeder.add(std::move(child));
    };
    visit(job, self, add);
    self->end_visit();
  };
  auto run = [&] {
    tbb::parallel_for_each(std::make_move_iterator(roots.begin()), std::make_move_iterator(roots.end()), body);
  };
  using Run = decltype(run);
  run_walk_tasks(walk_concurrency(), [](void* c) { (*static_cast<Run*>(c))(); }, &run);
}

template <class Extra, class Visit, class Failed>
void walk_parallel(DirJob<Extra> root, Visit&& visit, Failed&& failed) {
  std::vector<DirJob<Extra>> roots;
  roots.push_back(std::move(root));
  walk_parallel(std::move(roots), std::forward<Visit>(visit), std::forward<Failed>(failed));
}

}  // namespace velmora::storage::walker
