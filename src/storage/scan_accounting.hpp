#pragma once
// The deep scan's accounting, also used by the other walks that report files: path rules, the
// category of a file, per-file tallies, bounded top-N lists, progress and control, and the
// finishing steps.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/paths.hpp"
#include "storage/records.hpp"
#include "storage/deep_scan.hpp"
#include "storage/walker.hpp"

namespace velmora::storage::scan_accounting {

using storage::walker::OrderKey;
using Clock = std::chrono::steady_clock;

inline constexpr uint64_t kLargeFileBytes = 1048576;
inline constexpr size_t kTopCount = 100;

// ---- paths ----

// Components as the scan compares them: "/" for an absolute start, then every part between
// slashes except empty ones and "." (a leading "." is kept).
std::vector<std::string> path_components(std::string_view path);
bool starts_with_components(const std::vector<std::string>& path, const std::vector<std::string>& prefix);

// What a scan never enters, tested in this order; matched by whole components, so /devel and
// .github are scanned.
inline constexpr std::string_view kFixedExclusions[] = {"/proc",    "/sys",      "/dev", "/run",           "/tmp",
                                                        "/var/run", "/var/lock", ".git", ".cache/remix_ide"};

// The fixed exclusions, then the user's, set against the target: either the target itself lies
// inside one, or what remains are the component lists below the target that are excluded.
struct ExclusionPlan {
  bool target_excluded = false;
  std::vector<std::vector<std::string>> below;  // relative to the target, never empty
};
ExclusionPlan plan_exclusions(const std::string& target_text, const std::vector<std::string>& user);

// The remainders that stay active below child `name`; sets *excluded when one ends there.
std::vector<std::vector<std::string>> descend_exclusions(const std::vector<std::vector<std::string>>& active,
                                                         std::string_view name, bool* excluded);

// Lower-cased extension of a file name (text after the last dot, a leading dot alone is not
// one); empty when there is none or it is not valid UTF-8.
std::string lower_extension(std::string_view name);

std::optional<int64_t> modified_seconds(const struct statx& st);

// ---- accounting ----

// Category by extension (without the dot); "Folder" whenever is_dir.
std::string_view get_file_category(std::string_view extension, bool is_dir);

inline constexpr size_t kCategoryRows = 12;
size_t category_row(std::string_view category);  // row of the colour table

template <class T>
class TopN {
 public:
  explicit TopN(size_t n = kTopCount) : n_(n) {}
  // Cheap test before a candidate's key and record are built.
  bool may_admit(uint64_t size) const { return heap_.size() < n_ || size >= heap_.front().size; }
  bool admits(uint64_t size, const OrderKey& key) const {
    return heap_.size() < n_ || better(size, key, heap_.front().size, heap_.front().key);
  }
  void push(T item) {
    if (heap_.size() == n_) {
      std::pop_heap(heap_.begin(), heap_.end(), cmp);
      heap_.pop_back();
    }
    heap_.push_back(std::move(item));
    std::push_heap(heap_.begin(), heap_.end(), cmp);
  }
  void merge(TopN&& other) {
    for (auto& item : other.heap_) {
      if (admits(item.size, item.key)) push(std::move(item));
    }
    other.heap_.clear();
  }
  // Largest first; equal sizes in walk order.
  std::vector<T> take_sorted() {
    std::sort(heap_.begin(), heap_.end(), cmp);
    return std::move(heap_);
  }

 private:
  static bool better(uint64_t sa, const OrderKey& ka, uint64_t sb, const OrderKey& kb) {
    return sa != sb ? sa > sb : ka < kb;
  }
  // The heap's front is the worst item kept.
  static bool cmp(const T& a, const T& b) { return better(a.size, a.key, b.size, b.key); }
  size_t n_;
  std::vector<T> heap_;
};

struct FileHit {
  uint64_t size = 0;
  OrderKey key;
  storage::LargeFileItem item;
};

struct FolderHit {
  uint64_t size = 0;
  OrderKey key;
  storage::LargeFolderItem item;
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using ExtensionMap = std::unordered_map<std::string, uint64_t, StringHash, std::equal_to<>>;

// What one thread has counted; tallies are merged at the end.
struct Tally {
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t bytes = 0;
  std::array<uint64_t, kCategoryRows> category_bytes{};
  std::array<uint64_t, kCategoryRows> category_files{};
  ExtensionMap extensions;
  TopN<FileHit> largest_files;
  TopN<FolderHit> largest_folders;

  void merge(Tally&& other);

  // Category and extension of a regular file of `size` bytes (files and bytes are counted by
  // the caller); returns the category name.
  std::string_view account_file(std::string_view name, uint64_t size);

  // A file of at least 1 MiB; `path_of` builds the path only when the file is kept.
  template <class PathOf>
  void offer_file(uint64_t size, const OrderKey& key, std::string_view name, std::string_view category,
                  const struct statx& st, PathOf&& path_of) {
    if (size < kLargeFileBytes || !largest_files.may_admit(size) || !largest_files.admits(size, key)) return;
    FileHit hit{size, key, {path_of(), std::string(name), size, modified_seconds(st), std::string(category), {}}};
    largest_files.push(std::move(hit));
  }

  template <class PathOf>
  void offer_folder(uint64_t size, uint64_t files_inside, const OrderKey& key, PathOf&& path_of) {
    if (!largest_folders.may_admit(size) || !largest_folders.admits(size, key)) return;
    std::string path = path_of();
    FolderHit hit{size, key, {path, platform::last_component(path), size, files_inside, 0, {}}};
    largest_folders.push(std::move(hit));
  }
};

// ---- progress and control ----

class Control {
 public:
  // `hooks` must outlive the control, as `emit` does.
  Control(const deep_scan::EventSink& emit, std::shared_ptr<ScannerState> state, const deep_scan::ScanHooks& hooks);

  // The control poll: false once a cancel is seen (the scan then stops and sends nothing more);
  // waits in steps of 100 ms while paused.
  bool poll();
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

  // Running totals shown in progress events; threads add what they counted since last time.
  void add(uint64_t files, uint64_t folders, uint64_t bytes);
  // True when 100 ms have passed since the last event (cheap; no lock).
  bool due() const;
  // Emits a progress event unless another thread just did, the scan stopped, or it is paused.
  template <class PathOf>
  void progress(PathOf&& path_of) {
    std::unique_lock lock(emit_mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !due() || stopped() || state_->is_paused->load()) return;
    emit_progress(path_of());
  }
  void final_event(const std::string& root, uint64_t files, uint64_t folders, uint64_t bytes);

 private:
  void emit_progress(const std::string& current_path);
  const deep_scan::EventSink& emit_;
  std::shared_ptr<ScannerState> state_;
  const deep_scan::ScanHooks& hooks_;
  std::atomic<bool> stopped_{false};
  std::atomic<uint64_t> files_{0}, folders_{0}, bytes_{0};
  std::atomic<int64_t> last_event_ns_;
  std::mutex emit_mutex_;
};

// Sorting, the category rows, duration and the final event.
storage::StorageScanResult finish(Tally&& tally, const std::string& root, Clock::time_point start,
                                          Control& control);

}  // namespace velmora::storage::scan_accounting
