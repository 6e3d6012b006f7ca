#pragma once
// Lists a directory tree on all cores: each directory is read by one task, and the
// subdirectories it finds become new tasks (oneTBB work stealing, so each thread goes depth
// first and idle threads take the oldest work of others).
//
// Callers that must give the answer of the sequential walk order use OrderKey: the key of an
// entry is its directory's key plus its index in that directory's read order, and comparing two
// keys lexicographically gives the order in which the sequential depth-first walk reports them
// (a directory comes before everything below it, and before its later siblings).
//
// A child is opened with openat() on its parent's descriptor (never following a link), which
// stays open, shared by the pending children, until the last of them is opened. Only the root
// is opened by path, following a link.
#include <fcntl.h>
#include <tbb/parallel_for_each.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "services/walker.hpp"

namespace velmora::services::walker {

struct SharedFd {
  int fd = -1;
  explicit SharedFd(int f) : fd(f) {}
  ~SharedFd() {
    if (fd >= 0) close(fd);
  }
  SharedFd(const SharedFd&) = delete;
  SharedFd& operator=(const SharedFd&) = delete;
};

// One directory to list. `extra` is the caller's own per-directory data.
template <class Extra>
struct DirJob {
  std::shared_ptr<SharedFd> parent;  // null for the root
  std::string name;                  // name in the parent (unused for the root)
  std::string path;                  // full path text, built from the root text
  uint32_t depth = 0;
  OrderKey key;
  Extra extra{};
};

// Runs visit(job, fd, add) for every directory, in parallel; `add(DirJob&&)` queues a
// subdirectory. `fd` is the open directory and stays valid during the call; keep a shared
// handle to it (make_shared<SharedFd>) as the children's `parent` by passing `self`:
//   visit(DirJob<E>& job, const std::shared_ptr<SharedFd>& self, Adder& add)
// failed(job, errno) is called instead of visit when the directory cannot be opened.
template <class Extra, class Visit, class Failed>
void walk_parallel(DirJob<Extra> root, Visit&& visit, Failed&& failed) {
  std::vector<DirJob<Extra>> start;
  start.push_back(std::move(root));
  tbb::parallel_for_each(std::make_move_iterator(start.begin()), std::make_move_iterator(start.end()),
                         [&](DirJob<Extra>&& job, tbb::feeder<DirJob<Extra>>& feeder) {
    int fd = job.parent ? open_dir_nofollow(job.parent->fd, job.name.c_str())
                        : open(job.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = errno;
    job.parent.reset();  // the last child opened closes its parent
    if (fd < 0) {
      failed(job, err ? err : EIO);
      return;
    }
    auto self = std::make_shared<SharedFd>(fd);
    auto add = [&feeder](DirJob<Extra>&& child) { feeder.add(std::move(child)); };
    visit(job, self, add);
  });
}

}  // namespace velmora::services::walker
