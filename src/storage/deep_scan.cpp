/*
 * Measures one target path and turns it into a scan result. The target is examined first and
 * counted by itself; if it is a directory to be listed, a parallel walk feeds its entries to a
 * sink. Each worker thread counts into its own tally, so entries need no lock there, while
 * progress totals and pause or cancel go through the one shared Control. The tallies may be merged
 * only after the walk has returned, and the stop check comes after that, because a cancelled walk
 * returns like a finished one.
 */
#include "storage/deep_scan.hpp"

#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>

#include <memory>

#include "platform/paths.hpp"
#include "storage/entry_source.hpp"
#include "storage/scan_accounting.hpp"
#include "storage/walker.hpp"
#include "platform/text.hpp"

namespace velmora::storage::deep_scan {

using namespace scan_accounting;
using storage::ScanOptions;
using storage::StorageScanResult;

namespace {

constexpr const char* kCancelled = "Scan was cancelled by the user.";
constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;
constexpr unsigned kProgressEvery = 32;  // entries between looks at the clock

// The root entry itself: a directory is counted (and listed later by the walk), a file is
// counted with its parent folder.
struct RootEntry {
  bool list_directory = false;
};

// Counts the target before any walk, since the walk reports only what lies below it. The mode
// comes from a stat that follows links, so a link is counted as what it leads to.
RootEntry account_root(Tally& tally, const std::string& target, const struct statx& st, uint32_t max_depth) {
  RootEntry root;
  switch (storage::walker::type_of_mode(st.stx_mode)) {
    case storage::walker::Type::directory:
      tally.folders += 1;
      if (max_depth == 0) {
        // At depth 0 no walk runs, so the folder is offered here with zeros. Otherwise the
        // visitor's end() offers it, and doing so here as well would list it twice.
        tally.offer_folder(0, 0, OrderKey{}, [&] { return target; });
      } else {
        root.list_directory = true;
      }
      break;
    case storage::walker::Type::regular: {
      tally.files += 1;
      uint64_t size = st.stx_size;
      std::string name = platform::last_component(target);
      std::string_view category = tally.account_file(name, size);
      tally.offer_file(size, OrderKey{}, name, category, st, [&] { return target; });
      // The parent is credited with this one file only: a 700-byte target gives it 700 bytes and 1
      // file, whatever else it holds. The folder count stays 0.
      if (auto parent = platform::parent_prefix(target)) tally.offer_folder(size, 1, OrderKey{}, [&] { return *parent; });
      tally.bytes += size;
      break;
    }
    default: break;
  }
  return root;
}

using storage::walker::ListedEntry;
using storage::walker::SourceJob;
using storage::walker::Type;

// One per worker thread. The tally grows until the merge, while the three counters hold only what
// came in since the last flush.
struct Local {
  Tally tally;
  uint64_t files = 0, folders = 0, bytes = 0;  // not yet added to the progress totals
  unsigned since_clock = 0;                     // entries since the last look at the clock

  void flush(Control& control) {
    control.add(files, folders, bytes);
    files = folders = bytes = 0;
  }
};

// The scan's tallies, progress and control: what the walk's entries are counted into.
class ScanSink {
 public:
  explicit ScanSink(Control& control) : control_(control) {}

  // Handles one directory on the thread that reads it, as it refers to that thread's Local. The
  // direct sums cover files lying in this directory, not those in its subfolders.
  struct Visitor : storage::walker::VisitorBase {
    Control& control;
    Local& local;
    const SourceJob& dir;
    uint64_t direct_bytes = 0, direct_files = 0;

    bool live() const { return !control.stopped(); }
    bool poll() { return control.poll(); }

    void entry(ListedEntry& e) {
      Tally& t = local.tally;
      switch (e.type()) {
        case Type::directory:
          ++t.folders;
          ++local.folders;
          // A folder that will be entered is offered by its own end() or by failed(). One at the
          // depth limit gets neither, so it is offered here with zeros.
          if (!e.enters() && t.largest_folders.may_admit(0)) t.offer_folder(0, 0, e.key(), [&] { return e.path(); });
          break;
        case Type::regular: {
          ++t.files;
          ++local.files;
          const struct statx* st = e.stat();
          // A file that vanished stays in the file count but adds no bytes or category.
          if (!st) break;
          const uint64_t size = st->stx_size;
          std::string_view category = t.account_file(e.name(), size);
          if (size >= kLargeFileBytes && t.largest_files.may_admit(size)) {
            t.offer_file(size, e.key(), e.name(), category, *st, [&] { return e.path(); });
          }
          direct_bytes += size;
          ++direct_files;
          t.bytes += size;
          local.bytes += size;
          break;
        }
        default: break;
      }
      // The counter belongs to the thread, not the directory, so eight folders of four entries
      // also reach 32. Flushing comes first so that a progress event includes these entries.
      if (++local.since_clock == kProgressEvery) {
        local.since_clock = 0;
        local.flush(control);
        if (control.due()) control.progress([&] { return e.path(); });
      }
    }

    // Not reached when poll() stopped the reading, so a folder cut short that way is not offered.
    // After a read error the folder is offered with what was counted until then.
    void end(int read_error) {
      // A read error is an error item: polled, then skipped.
      if (read_error && !control.poll()) return;
      local.flush(control);
      local.tally.offer_folder(direct_bytes, direct_files, dir.key, [&] { return dir.path; });
    }
  };

  Visitor enter(const SourceJob& dir) { return Visitor{{}, control_, locals_.local(), dir}; }

  // The folder was already counted by its parent's listing or by account_root, so it is only
  // offered, with zeros.
  void failed(const SourceJob& dir, int) {
    if (!control_.poll()) return;  // the error item's control poll
    locals_.local().tally.offer_folder(0, 0, dir.key, [&] { return dir.path; });
  }

  // Moves the tallies out, so it can run once, and only when no worker is counting any more.
  void merge_into(Tally& total) {
    for (auto& local : locals_) total.merge(std::move(local.tally));
  }

 private:
  Control& control_;
  tbb::enumerable_thread_specific<Local> locals_;
};

Result<StorageScanResult> scan_parallel(const std::string& target, const struct statx& root_st,
                                        const ScanOptions& options, Control& control, Clock::time_point start) {
  const uint32_t max_depth = options.max_depth.value_or(kDefaultScanDepth);
  ExclusionPlan plan = plan_exclusions(platform::text::lossy_utf8(target), options.excluded_paths);

  Tally total;
  // An excluded target is no failure: the scan finishes with an empty tally.
  if (!plan.target_excluded) {
    if (!control.poll()) return fail(kCancelled);
    RootEntry root = account_root(total, target, root_st, max_depth);
    // Puts the target itself into the progress totals, which the walk's flushes then add to.
    control.add(total.files, total.folders, total.bytes);
    if (root.list_directory) {
      ScanSink sink(control);
      std::vector<storage::walker::EntryRoot> roots;
      roots.push_back({target, 0, std::move(plan.below)});
      storage::walker::list_entries(std::move(roots), {.skip_hidden = !options.scan_hidden, .max_depth = max_depth},
                                    sink);
      sink.merge_into(total);
    }
  }
  if (control.stopped()) return fail(kCancelled);
  return finish(std::move(total), target, start, control);
}

}  // namespace

Result<StorageScanResult> perform_deep_scan(const EventSink& emit, const ScanOptions& options,
                                            std::shared_ptr<ScannerState> state, const ScanHooks& hooks) {
  const Clock::time_point start = Clock::now();
  const std::string& target = options.target_path;
  struct statx root_st;
  // A NUL byte would cut the path short at the system call and scan another directory.
  if (platform::text::contains_nul(target) ||
      statx(AT_FDCWD, target.c_str(), AT_NO_AUTOMOUNT, kStatMask, &root_st) != 0) {
    return fail("Target path does not exist: " + platform::text::lossy_utf8(target));
  }
  // Created only once the target has been found, so a failed lookup sends no event.
  Control control(emit, std::move(state), hooks);
  return scan_parallel(target, root_st, options, control, start);
}

}  // namespace velmora::storage::deep_scan
