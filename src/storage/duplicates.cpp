#include "storage/duplicates.hpp"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <sys/stat.h>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "platform/paths.hpp"
#include "platform/priority.hpp"
#include "storage/hashing.hpp"
#include "storage/finders.hpp"
#include "storage/entry_source.hpp"
#include "storage/walker.hpp"
#include "platform/text.hpp"

namespace velmora::storage::duplicates {
namespace {

// Runs work(i) for every i in [0, cost.size()) on the data-parallel pool, one i per task, the
// costliest first so that a few big items do not start last and stretch the stage.
template <class Work>
void run_costliest_first(const std::vector<uint64_t>& cost, Work&& work) {
  size_t n = cost.size();
  if (n == 0) return;
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost[a] > cost[b]; });
  std::atomic<size_t> next{0};
  size_t workers = std::min(n, static_cast<size_t>(std::max(1, tbb::this_task_arena::max_concurrency())));
  tbb::parallel_for(
      tbb::blocked_range<size_t>(0, workers, 1),
      [&](const tbb::blocked_range<size_t>&) {
        platform::lower_thread_priority();
        for (size_t k = next.fetch_add(1); k < n; k = next.fetch_add(1)) work(order[k]);
      },
      tbb::simple_partitioner());
}

struct FileId {
  uint64_t dev;
  uint64_t ino;
  bool operator==(const FileId&) const = default;
};
struct FileIdHash {
  size_t operator()(const FileId& id) const { return std::hash<uint64_t>()(id.ino * 0x9e3779b97f4a7c15ULL ^ id.dev); }
};

// Keeps the first name of every file in a size group (walk order), so hard links and a tree
// reached twice through a bind mount do not make a file its own duplicate.
void drop_repeated_names(const std::vector<SizedFile>& files, std::vector<size_t>& group) {
  std::unordered_set<FileId, FileIdHash> seen;
  std::erase_if(group, [&](size_t i) {
    return files[i].ino != 0 && !seen.insert(FileId{files[i].dev, files[i].ino}).second;
  });
}

// Files of one size group sharing one partial hash, in the group's order.
struct PartialBucket {
  std::string hash;
  bool whole_file = true;  // the partial hash covered every member entirely
  std::vector<size_t> members;
};

std::vector<PartialBucket> partial_buckets(const std::vector<SizedFile>& files,
                                           const std::vector<size_t>& group) {
  std::vector<PartialBucket> buckets;
  std::unordered_map<std::string, size_t> by_hash;
  for (size_t i : group) {
    auto h = hashing::partial_hash(files[i].path);
    if (!h) continue;  // unreadable files drop out silently
    auto [it, fresh] = by_hash.try_emplace(h->hex, buckets.size());
    if (fresh) buckets.push_back(PartialBucket{h->hex, true, {}});
    PartialBucket& b = buckets[it->second];
    b.whole_file = b.whole_file && h->whole_file;
    b.members.push_back(i);
  }
  return buckets;
}

std::vector<IdenticalFiles> full_groups(const std::vector<SizedFile>& files, const std::vector<size_t>& candidate) {
  std::vector<const std::string*> paths;
  paths.reserve(candidate.size());
  for (size_t i : candidate) paths.push_back(&files[i].path);
  std::vector<std::string> hashes = hashing::full_hashes_together(paths, /*only_shared=*/true);

  std::vector<IdenticalFiles> groups;
  std::unordered_map<std::string_view, size_t> by_hash;
  for (size_t k = 0; k < candidate.size(); ++k) {
    if (hashes[k].empty()) continue;
    auto [it, fresh] = by_hash.try_emplace(hashes[k], groups.size());
    if (fresh) groups.push_back(IdenticalFiles{files[candidate[k]].size, hashes[k], {}});
    groups[it->second].members.push_back(candidate[k]);
  }
  std::erase_if(groups, [](const IdenticalFiles& g) { return g.members.size() < 2; });
  return groups;
}

}  // namespace

std::vector<IdenticalFiles> group_identical_files(const std::vector<SizedFile>& files) {
  // Size groups, each in walk order; a size only one file has is never looked at again.
  std::vector<std::vector<size_t>> size_groups;
  {
    std::unordered_map<uint64_t, size_t> by_size;
    by_size.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      auto [it, fresh] = by_size.try_emplace(files[i].size, size_groups.size());
      if (fresh) size_groups.emplace_back();
      size_groups[it->second].push_back(i);
    }
  }
  std::erase_if(size_groups, [](const std::vector<size_t>& g) { return g.size() < 2; });
  for (auto& g : size_groups) drop_repeated_names(files, g);
  std::erase_if(size_groups, [](const std::vector<size_t>& g) { return g.size() < 2; });

  // Partial stage: each size group hashed by one task, its files one after another.
  std::vector<std::vector<PartialBucket>> partial(size_groups.size());
  {
    std::vector<uint64_t> cost;
    for (const auto& g : size_groups) cost.push_back(g.size());
    run_costliest_first(cost, [&](size_t g) { partial[g] = partial_buckets(files, size_groups[g]); });
  }

  // A bucket whose partial hash read its files entirely is already a group; the others need
  // their files read whole.
  std::vector<IdenticalFiles> groups;
  std::vector<std::vector<size_t>> candidates;
  for (auto& buckets : partial) {
    for (PartialBucket& b : buckets) {
      if (b.members.size() < 2) continue;
      if (b.whole_file) groups.push_back(IdenticalFiles{files[b.members.front()].size, std::move(b.hash), std::move(b.members)});
      else candidates.push_back(std::move(b.members));
    }
  }
  partial.clear();

  // Full stage: each candidate read by one task.
  std::vector<std::vector<IdenticalFiles>> full(candidates.size());
  {
    std::vector<uint64_t> cost;
    for (const auto& c : candidates) cost.push_back(files[c.front()].size * c.size());
    run_costliest_first(cost, [&](size_t c) { full[c] = full_groups(files, candidates[c]); });
  }
  for (auto& part : full) {
    for (IdenticalFiles& g : part) groups.push_back(std::move(g));
  }

  std::sort(groups.begin(), groups.end(),
            [](const IdenticalFiles& a, const IdenticalFiles& b) { return a.members.front() < b.members.front(); });
  return groups;
}

namespace {

std::optional<int64_t> modified_following_links(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

uint64_t device_of(const struct statx& st) {
  return (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
}

// Every regular file of at least a size (and not empty), listed on all cores, each tagged with
// its place in the sequential order and then sorted by it: the first in walk order is the
// original.
class SizeList {
 public:
  explicit SizeList(uint64_t min_size) : min_size_(min_size) {}

  struct Keyed {
    storage::walker::OrderKey key;
    SizedFile file;
  };

  struct Visitor : storage::walker::VisitorBase {
    std::vector<Keyed>& found;
    uint64_t min_size;

    void entry(storage::walker::ListedEntry& e) {
      if (e.type() != storage::walker::Type::regular) return;
      const struct statx* st = e.stat();
      if (!st || !S_ISREG(st->stx_mode) || !(st->stx_mask & STATX_SIZE)) return;
      const uint64_t size = st->stx_size;
      if (size == 0 || size < min_size) return;
      found.push_back(Keyed{e.key(), SizedFile{e.path(), size, device_of(*st), st->stx_ino}});
    }
  };
  Visitor enter(const storage::walker::SourceJob&) { return Visitor{{}, locals_.local(), min_size_}; }
  void failed(const storage::walker::SourceJob&, int) {}

  std::vector<SizedFile> in_walk_order() {
    std::vector<Keyed> all;
    for (auto& found : locals_) {
      if (all.empty()) all = std::move(found);
      else all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
      found = {};
    }
    std::sort(all.begin(), all.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<SizedFile> files;
    files.reserve(all.size());
    for (auto& k : all) files.push_back(std::move(k.file));
    return files;
  }

 private:
  uint64_t min_size_;
  tbb::enumerable_thread_specific<std::vector<Keyed>> locals_;
};

storage::DuplicateGroup make_group(const std::vector<SizedFile>& files, const IdenticalFiles& same) {
  storage::DuplicateGroup group;
  group.hash = same.hash;
  group.size = same.size;
  group.reclaimable_size = (same.members.size() - 1) * same.size;
  for (size_t k = 0; k < same.members.size(); ++k) {
    const std::string& path = files[same.members[k]].path;
    storage::DuplicateFile f;
    f.path = path;
    f.name = platform::last_component(path);
    f.size = same.size;
    f.modified = modified_following_links(path);
    f.hash = same.hash;
    f.is_original = k == 0;  // the first in walk order stays
    f.selected = k != 0;
    group.files.push_back(std::move(f));
  }
  return group;
}

}  // namespace

std::vector<SizedFile> list_sized_files(const std::string& root, const struct stat& root_st, uint64_t min_size) {
  std::vector<SizedFile> files;
  if (S_ISREG(root_st.st_mode)) {
    struct statx st;
    if (statx(AT_FDCWD, root.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_INO, &st) == 0 &&
        S_ISREG(st.stx_mode) && (st.stx_mask & STATX_SIZE) && st.stx_size != 0 && st.stx_size >= min_size) {
      files.push_back(SizedFile{root, st.stx_size, device_of(st), st.stx_ino});
    }
  } else if (S_ISDIR(root_st.st_mode)) {
    const storage::finders::TrashFolder trash = storage::finders::TrashFolder::of_user();
    SizeList sink(min_size);
    std::vector<storage::walker::EntryRoot> roots;
    roots.push_back({root, 0, {}});
    storage::walker::list_entries(std::move(roots), {.trash = &trash}, sink);
    files = sink.in_walk_order();
  }
  return files;
}

Result<std::vector<storage::DuplicateGroup>> find_duplicate_files(const std::string& root,
                                                                      uint64_t min_size) {
  struct stat root_st {};
  // A NUL byte would cut the path short at the system call and search another directory.
  if (platform::text::contains_nul(root) || ::stat(root.c_str(), &root_st) != 0) {
    return fail("Directory does not exist: " + platform::text::lossy_utf8(root));
  }
  const std::vector<SizedFile> files = list_sized_files(root, root_st, min_size);
  std::vector<IdenticalFiles> same = group_identical_files(files);
  std::vector<storage::DuplicateGroup> groups;
  groups.reserve(same.size());
  for (const IdenticalFiles& s : same) groups.push_back(make_group(files, s));
  // Already in walk order, which equal sizes keep.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.reclaimable_size > b.reclaimable_size; });
  return groups;
}

}  // namespace velmora::storage::duplicates
