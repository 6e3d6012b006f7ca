#pragma once
// The one entry source of the parallel walks: reads every directory below the roots on all
// cores (parallel_walk.hpp), learns each entry's type (a stat only where the directory does not
// tell it), applies the rules of what a walk leaves out, and hands the entries to a sink: the
// scan's tallies, the largest files, the folder totals, the files by size.
//
// The rules, in the order they are tested for each entry (the index in the read order counts
// every entry, so keys stay those of the sequential walk):
//  - hidden: a name starting with "." (only when the walk leaves hidden entries out);
//  - exclusions: a component list of the root's that ends at this name (everything below goes);
//  - vanished: an entry whose type had to be read and could not be;
//  - trash: the user's trash folder, as a directory (when the walk names one);
//  - depth: a directory at max_depth is reported but not entered.
// What a rule leaves out never reaches the sink. Links below the roots are never followed.
//
// A sink has:
//   Visitor enter(const SourceJob& dir);         per directory, on the thread that reads it
//   void failed(const SourceJob& dir, int err);  a directory that could not be opened
// and its Visitor (derive from VisitorBase for the parts it does not need):
//   bool live();               false leaves the directory unread (the walk was stopped)
//   bool poll();               before each entry that passed the name rules; false stops reading
//   void entry(ListedEntry&);  an entry that passed every rule
//   void end(int read_error);  after the last entry, unless poll() stopped the reading
#include <dirent.h>
#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/directory.hpp"
#include "platform/paths.hpp"
#include "storage/finders.hpp"
#include "storage/order_key.hpp"
#include "storage/parallel_walk.hpp"
#include "storage/scan_accounting.hpp"
#include "storage/walker.hpp"

namespace velmora::storage::walker {

// Component lists still to be left out below a directory (see scan_accounting's exclusions).
using Exclusions = std::vector<std::vector<std::string>>;

struct EntryRules {
  bool skip_hidden = false;
  const finders::TrashFolder* trash = nullptr;
  uint32_t max_depth = std::numeric_limits<uint32_t>::max();  // depth of the roots' entries is 1
  bool paths = true;  // false: directories below the roots carry no path text (sinks that never ask)
};

struct EntryRoot {
  std::string path;
  size_t tag = 0;  // the caller's number for the root, kept by every directory below it
  Exclusions exclusions;
};

struct SourceState {
  Exclusions exclusions;
  size_t tag = 0;
};
using SourceJob = DirJob<SourceState>;

// What every entry stat asks for: the union of what the sinks read.
inline constexpr unsigned kEntryStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
inline constexpr unsigned kEntryStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO;

// An entry of the directory being read; valid during the sink's entry() call.
class ListedEntry {
 public:
  ListedEntry(int dir_fd, std::string_view name, uint32_t index, const SourceJob& dir)
      : dir_fd_(dir_fd), name_(name), index_(index), dir_(dir) {}

  // NUL-terminated, so `name().data()` can go to the *at() calls.
  std::string_view name() const { return name_; }
  Type type() const { return type_; }
  uint32_t depth() const { return dir_.depth + 1; }
  // A directory the walk reads next.
  bool enters() const { return enters_; }
  // The entry's statx (no link followed), read on first use; nullptr when it vanished.
  const struct statx* stat() {
    if (!stat_tried_) {
      stat_tried_ = true;
      stat_ok_ = statx(dir_fd_, name_.data(), kEntryStatFlags, kEntryStatMask, &st_) == 0;
    }
    return stat_ok_ ? &st_ : nullptr;
  }
  OrderKey key() const { return child_key(dir_.key, index_); }
  std::string path() const { return platform::join_path(dir_.path, name_); }

 private:
  template <class Sink>
  friend void list_entries(std::vector<EntryRoot>, const EntryRules&, Sink&);

  int dir_fd_;
  std::string_view name_;
  uint32_t index_;
  const SourceJob& dir_;
  Type type_ = Type::other;
  bool enters_ = false;
  bool stat_tried_ = false;
  bool stat_ok_ = false;
  struct statx st_;
};

struct VisitorBase {
  bool live() const { return true; }
  bool poll() { return true; }
  void end(int) {}
};

// Walks the directories `roots` (opened by path, following a link there) with `rules`, feeding
// `sink`; returns when every directory has been read.
template <class Sink>
void list_entries(std::vector<EntryRoot> roots, const EntryRules& rules, Sink& sink) {
  struct Buffer {
    std::unique_ptr<char[]> bytes{new char[platform::DirReader::kBufferSize]};
  };
  tbb::enumerable_thread_specific<Buffer> buffers;

  auto visit = [&](SourceJob& job, const std::shared_ptr<DirNode>& self, auto& add) {
    auto visitor = sink.enter(job);
    if (!visitor.live()) return;
    platform::DirReader reader(self->fd, buffers.local().bytes.get());
    const uint32_t depth = job.depth + 1;
    uint32_t index = 0;
    std::string_view name;
    unsigned char d_type;
    while (reader.next(name, d_type)) {
      const uint32_t i = index++;
      if (rules.skip_hidden && name[0] == '.') continue;
      Exclusions below;
      if (!job.extra.exclusions.empty()) {
        bool excluded = false;
        below = scan_accounting::descend_exclusions(job.extra.exclusions, name, &excluded);
        if (excluded) continue;
      }
      if (!visitor.poll()) return;

      ListedEntry e(self->fd, name, i, job);
      if (d_type == DT_UNKNOWN) {
        const struct statx* st = e.stat();
        if (!st) continue;
        e.type_ = type_of_mode(st->stx_mode);
      } else {
        e.type_ = type_of_dtype(d_type);
      }
      if (e.type_ == Type::directory) {
        if (rules.trash && rules.trash->is(self->fd, name, reader.ino())) continue;
        e.enters_ = depth < rules.max_depth;
      }
      visitor.entry(e);
      if (e.enters_) {
        add(SourceJob{self, std::string(name), rules.paths ? platform::join_path(job.path, name) : std::string(),
                      depth, e.key(), SourceState{std::move(below), job.extra.tag}});
      }
    }
    visitor.end(reader.error());
  };
  auto failed = [&](SourceJob& job, int err) { sink.failed(job, err); };

  std::vector<SourceJob> jobs;
  jobs.reserve(roots.size());
  for (EntryRoot& root : roots) {
    jobs.push_back(SourceJob{nullptr, {}, std::move(root.path), 0, {}, SourceState{std::move(root.exclusions), root.tag}});
  }
  walk_parallel(std::move(jobs), visit, failed);
}

}  // namespace velmora::storage::walker
