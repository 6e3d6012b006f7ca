#include "storage/deep_scan.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>

#include <memory>

#include "platform/directory.hpp"
#include "platform/paths.hpp"
#include "storage/parallel_walk.hpp"
#include "storage/scan_accounting.hpp"
#include "storage/walker.hpp"
#include "platform/text.hpp"

namespace velmora::storage::deep_scan {

using namespace scan_accounting;
using storage::ScanOptions;
using storage::StorageScanResult;

namespace {

constexpr const char* kCancelled = "Scan was cancelled by the user.";
constexpr unsigned kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;
constexpr unsigned kProgressEvery = 32;  // entries between looks at the clock

// The root entry itself: a directory is counted (and listed later by the walk), a file is
// counted with its parent folder.
struct RootEntry {
  bool list_directory = false;
};

RootEntry account_root(Tally& tally, const std::string& target, const struct statx& st, uint32_t max_depth) {
  RootEntry root;
  switch (storage::walker::type_of_mode(st.stx_mode)) {
    case storage::walker::Type::directory:
      tally.folders += 1;
      if (max_depth == 0) {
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
      if (auto parent = platform::parent_prefix(target)) tally.offer_folder(size, 1, OrderKey{}, [&] { return *parent; });
      tally.bytes += size;
      break;
    }
    default: break;
  }
  return root;
}

struct DirExtra {
  std::vector<std::vector<std::string>> exclusions;  // still active below this directory
};
using Job = storage::walker::DirJob<DirExtra>;

struct Local {
  Tally tally;
  uint64_t files = 0, folders = 0, bytes = 0;  // not yet added to the progress totals
  unsigned since_clock = 0;                     // entries since the last look at the clock
  std::unique_ptr<char[]> buffer{new char[platform::DirReader::kBufferSize]};

  void flush(Control& control) {
    control.add(files, folders, bytes);
    files = folders = bytes = 0;
  }
};

Result<StorageScanResult> scan_parallel(const std::string& target, const struct statx& root_st,
                                        const ScanOptions& options, Control& control, Clock::time_point start) {
  const uint32_t max_depth = options.max_depth.value_or(kDefaultScanDepth);
  const bool scan_hidden = options.scan_hidden;
  ExclusionPlan plan = plan_exclusions(text::lossy_utf8(target), options.excluded_paths);

  Tally total;
  if (!plan.target_excluded) {
    if (!control.poll()) return fail(kCancelled);
    RootEntry root = account_root(total, target, root_st, max_depth);
    control.add(total.files, total.folders, total.bytes);
    if (root.list_directory) {
      tbb::enumerable_thread_specific<Local> locals;

      auto visit = [&](Job& job, const std::shared_ptr<storage::walker::DirNode>& self, auto& add) {
        if (control.stopped()) return;
        Local& local = locals.local();
        Tally& t = local.tally;
        platform::DirReader reader(self->fd, local.buffer.get());
        const uint32_t child_depth = job.depth + 1;
        uint64_t direct_bytes = 0, direct_files = 0;
        uint32_t index = 0;
        std::string_view name;
        unsigned char d_type;
        while (reader.next(name, d_type)) {
          const uint32_t i = index++;
          if (!scan_hidden && name[0] == '.') continue;
          std::vector<std::vector<std::string>> child_exclusions;
          if (!job.extra.exclusions.empty()) {
            bool excluded = false;
            child_exclusions = descend_exclusions(job.extra.exclusions, name, &excluded);
            if (excluded) continue;
          }
          if (!control.poll()) return;

          struct statx st;
          bool have_stat = false;
          storage::walker::Type type = storage::walker::type_of_dtype(d_type);
          if (d_type == DT_UNKNOWN) {
            if (statx(self->fd, name.data(), kStatFlags, kStatMask, &st) != 0) continue;  // vanished
            have_stat = true;
            type = storage::walker::type_of_mode(st.stx_mode);
          }
          switch (type) {
            case storage::walker::Type::directory:
              ++t.folders;
              ++local.folders;
              if (child_depth < max_depth) {
                add(Job{self, std::string(name), platform::join_path(job.path, name), child_depth,
                        storage::walker::child_key(job.key, i), DirExtra{std::move(child_exclusions)}});
              } else if (t.largest_folders.may_admit(0)) {
                t.offer_folder(0, 0, storage::walker::child_key(job.key, i),
                               [&] { return platform::join_path(job.path, name); });
              }
              break;
            case storage::walker::Type::regular: {
              ++t.files;
              ++local.files;
              if (!have_stat && statx(self->fd, name.data(), kStatFlags, kStatMask, &st) != 0) break;
              const uint64_t size = st.stx_size;
              std::string_view category = t.account_file(name, size);
              if (size >= kLargeFileBytes && t.largest_files.may_admit(size)) {
                t.offer_file(size, storage::walker::child_key(job.key, i), name, category, st,
                             [&] { return platform::join_path(job.path, name); });
              }
              direct_bytes += size;
              ++direct_files;
              t.bytes += size;
              local.bytes += size;
              break;
            }
            default: break;
          }
          if (++local.since_clock == kProgressEvery) {
            local.since_clock = 0;
            local.flush(control);
            if (control.due()) control.progress([&] { return platform::join_path(job.path, name); });
          }
        }
        // A read error is an error item: polled, then skipped.
        if (reader.error() && !control.poll()) return;
        local.flush(control);
        t.offer_folder(direct_bytes, direct_files, job.key, [&] { return job.path; });
      };

      auto failed = [&](Job& job, int) {
        if (!control.poll()) return;  // the error item's control poll
        locals.local().tally.offer_folder(0, 0, job.key, [&] { return job.path; });
      };

      storage::walker::walk_parallel(Job{nullptr, {}, target, 0, {}, DirExtra{plan.below}}, visit, failed);
      for (auto& local : locals) total.merge(std::move(local.tally));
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
  if (text::contains_nul(target) || statx(AT_FDCWD, target.c_str(), AT_NO_AUTOMOUNT, kStatMask, &root_st) != 0) {
    return fail("Target path does not exist: " + text::lossy_utf8(target));
  }
  Control control(emit, std::move(state), hooks);
  return scan_parallel(target, root_st, options, control, start);
}

}  // namespace velmora::storage::deep_scan
