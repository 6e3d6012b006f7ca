/*
 * Ties the CPU table, memory figures and process table to one source and refreshes them
 * separately. The first process listing can run on a worker; adopt_first_listing waits for it and
 * moves its table in before the processes are used or refreshed.
 */
#include "monitoring/system_snapshot.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/runtime.hpp"

namespace velmora::monitoring::procfs {

MemInfo read_memory(const SystemSource& source) {
  auto text = read_file(source.path("proc/meminfo"));
  return text ? parse_meminfo(*text) : MemInfo{};
}

// Shared with the worker, which may outlive the snapshot.
struct SystemSnapshot::FirstListing {
  std::mutex mutex;
  std::condition_variable taken;
  bool done = false;
  ProcessTable table;
};

SystemSnapshot::SystemSnapshot(SystemSource source, FirstProcessListing first)
    : source_(std::move(source)), cpu_(source_), memory_(read_memory(source_)) {
  const size_t cpus = cpu_.cpus().size();
  if (first == FirstProcessListing::now) {
    processes_.refresh(source_, cpus);
    return;
  }
  first_listing_ = std::make_shared<FirstListing>();
  // Source and count are copied and the listing is shared, so the worker never touches the
  // snapshot itself.
  core::runtime::spawn_background([listing = first_listing_, source = source_, cpus] {
    ProcessTable table;
    table.refresh(source, cpus);
    // The slow reading is already over, so the lock covers only the handover.
    std::lock_guard lock(listing->mutex);
    listing->table = std::move(table);
    listing->done = true;
    listing->taken.notify_all();
  });
}

void SystemSnapshot::adopt_first_listing() {
  if (!first_listing_) return;
  std::unique_lock lock(first_listing_->mutex);
  // The predicate also covers a worker that finished before the wait began, whose notification
  // would otherwise be missed.
  first_listing_->taken.wait(lock, [&] { return first_listing_->done; });
  // The table brings its time of reading along, so the next refresh measures from the worker's
  // listing.
  processes_ = std::move(first_listing_->table);
  // The reset may destroy the mutex, so it must be unlocked first.
  lock.unlock();
  first_listing_.reset();
}

void SystemSnapshot::refresh_cpu() { cpu_.refresh(source_); }

void SystemSnapshot::refresh_memory() { memory_ = read_memory(source_); }

void SystemSnapshot::refresh_processes() {
  adopt_first_listing();
  // The CPUs go first, so that the process limit uses the current CPU count.
  cpu_.refresh(source_);
  processes_.refresh(source_, cpu_.cpus().size());
}

std::array<double, 3> SystemSnapshot::load_average() const {
  auto text = read_file(source_.path("proc/loadavg"));
  return text ? parse_loadavg(*text) : std::array<double, 3>{0.0, 0.0, 0.0};
}

}  // namespace velmora::monitoring::procfs
