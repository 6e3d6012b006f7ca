/*
 * Walks a file tree entry by entry on the calling thread and turns it into a deep-scan result or a
 * treemap. A deep scan first checks its target, then feeds a tally and a progress control from a
 * single walk. Per-folder sums are kept aside during that walk and offered to the tally once it
 * ends. The treemap recurses instead: nodes are named and leaves measured on the way down, and
 * add_up runs over the finished tree.
 */
#include "support/sequential_scans.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/directory.hpp"
#include "platform/fd.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "storage/parallel_walk.hpp"
#include "storage/scan_accounting.hpp"
#include "storage/treemap.hpp"
#include "storage/walker.hpp"

namespace velmora::test {
namespace {

using namespace storage::scan_accounting;
using storage::ScanOptions;
using storage::StorageScanResult;
using storage::TreemapNode;
using storage::treemap::add_up;
using storage::treemap::raw_extension;
using storage::treemap::visible_entries;

constexpr const char* kCancelled = "Scan was cancelled by the user.";

// ---- the deep scan ----

OrderKey sequence_key(uint64_t n) { return {static_cast<uint32_t>(n >> 32), static_cast<uint32_t>(n)}; }

// Folders are identified by their components, so "/a/b/" (the root) and "/a/b" (a file's parent)
// are the same folder.
std::string folder_id(std::string_view path) {
  // A NUL closes each component because it cannot occur inside one, so "/ab/c" and "/a/bc" get
  // different ids although their letters are the same.
  std::string id;
  for (const auto& c : path_components(path)) {
    id += c;
    id.push_back('\0');
  }
  return id;
}

Result<StorageScanResult> scan_sequential(const std::string& target, const ScanOptions& options, Control& control,
                                          Clock::time_point start) {
  const uint32_t max_depth = options.max_depth.value_or(storage::deep_scan::kDefaultScanDepth);
  std::vector<std::vector<std::string>> exclusions;
  // Fixed and user exclusions are split into components once, ahead of the walk, and then compared
  // with the components of each entry's path.
  for (std::string_view fixed : kFixedExclusions) exclusions.push_back(path_components(fixed));
  for (const auto& user : options.excluded_paths) exclusions.push_back(path_components(user));

  struct Folder {
    std::string path;
    uint64_t bytes = 0, files = 0, order = 0;
  };
  std::vector<Folder> folders;
  std::unordered_map<std::string, size_t> folder_index;
  // Finds or creates the record of a folder. A known folder keeps its first path and order,
  // because emplace leaves an existing index alone. The reference points into a vector, so use it
  // before the next call, which may reallocate.
  auto folder = [&](const std::string& path, uint64_t order) -> Folder& {
    auto [it, inserted] = folder_index.emplace(folder_id(path), folders.size());
    if (inserted) folders.push_back({path, 0, 0, order});
    return folders[it->second];
  };

  Tally tally;
  uint64_t seq = 0;
  storage::walker::Walker walk(target, {.max_depth = max_depth});
  while (const storage::walker::Entry* e = walk.next()) {
    // The number is taken before any check, so errors and excluded entries use one up too and the
    // order is the position in the walk.
    const uint64_t order = seq++;
    if (!e->is_error()) {
      const std::string path = e->path();
      const auto parts = path_components(platform::text::lossy_utf8(path));
      bool excluded = false;
      for (const auto& ex : exclusions) excluded |= starts_with_components(parts, ex);
      // The root is exempt, so a target that is itself hidden can still be scanned.
      if (!excluded && !options.scan_hidden && e->depth() > 0) excluded = e->name()[0] == '.';
      if (excluded) {
        walk.skip_subtree();
        continue;
      }
    }
    // Excluded entries never get here, while unreadable ones still give a chance to cancel before
    // they are passed over.
    if (!control.poll()) return fail(kCancelled);
    if (e->is_error()) continue;

    switch (e->type()) {
      case storage::walker::Type::directory:
        // Registers the folder even if no file follows, with the order of its own entry rather
        // than that of its first file.
        folder(e->path(), order);
        ++tally.folders;
        control.add(0, 1, 0);
        break;
      case storage::walker::Type::regular: {
        ++tally.files;
        control.add(1, 0, 0);
        const struct statx* st = e->stat();
        // Without a stat result the file stays counted, but adds nothing to bytes, categories or
        // its folder.
        if (!st) break;
        const uint64_t size = st->stx_size;
        const std::string path = e->path();
        const std::string name = e->depth() == 0 ? platform::last_component(path) : std::string(e->name());
        std::string_view category = tally.account_file(name, size);
        if (size >= kLargeFileBytes) tally.offer_file(size, sequence_key(order), name, category, *st, [&] { return path; });
        // When the target is itself a file, no directory entry came before it, so its parent's
        // record is created here.
        std::optional<std::string> parent = e->depth() == 0 ? platform::parent_prefix(path) : e->parent_path();
        if (parent) {
          Folder& f = folder(*parent, order);
          f.bytes += size;
          f.files += 1;
        }
        tally.bytes += size;
        control.add(0, 0, size);
        break;
      }
      default: break;
    }
    if (control.due()) control.progress([&] { return e->path(); });
  }

  // Sums are final only after the walk. They cover the files directly inside a folder, not those
  // of its subfolders.
  for (const auto& f : folders) {
    tally.offer_folder(f.bytes, f.files, sequence_key(f.order), [&] { return f.path; });
  }
  return finish(std::move(tally), target, start, control);
}

// ---- the treemap ----

struct DirId {
  dev_t dev;
  ino_t ino;
};

// The node of `path`, listed down to the limit and measured there; a link back to a directory
// being listed above it is a zero-valued node.
void list_node(TreemapNode& node, const std::string& path, uint32_t depth, uint32_t max_depth,
               const std::vector<DirId>& listing) {
  node.name = platform::text::lossy_utf8(platform::last_component(path));
  node.path = platform::text::lossy_utf8(path);

  struct stat st {};
  // stat follows links, so a link to a regular file becomes a file node with the size of its
  // destination.
  const bool have_stat = stat(path.c_str(), &st) == 0;
  if (have_stat && S_ISREG(st.st_mode)) {
    node.value = static_cast<uint64_t>(st.st_size);
    node.is_dir = false;
    node.category = std::string(get_file_category(raw_extension(platform::last_component(path)), false));
    node.file_count = 1;
    return;
  }

  node.is_dir = true;
  node.category = "Folder";
  const bool is_dir = have_stat && S_ISDIR(st.st_mode);
  if (is_dir) {
    // Only the directories above this node are compared, so two links to one directory in
    // different places are both listed. The check comes before measuring and listing, which ends
    // the recursion on a loop.
    for (const DirId& id : listing) {
      if (id.dev == st.st_dev && id.ino == st.st_ino) return;
    }
  }
  if (depth >= max_depth) {
    storage::walker::DirTotal total = storage::walker::get_dir_size_and_count(path);
    node.value = total.bytes;
    node.file_count = total.files;
    return;
  }

  std::vector<std::string> names = visible_entries(path);
  // Sized up front, so the child references handed to the recursion stay valid. This node's own
  // value is left for add_up.
  node.children.resize(names.size());
  std::vector<DirId> below = listing;
  if (is_dir) below.push_back({st.st_dev, st.st_ino});
  for (size_t i = 0; i < names.size(); ++i) {
    list_node(node.children[i], platform::join_path(path, names[i]), depth + 1, max_depth, below);
  }
}

}  // namespace

Result<StorageScanResult> sequential_deep_scan(const storage::deep_scan::EventSink& emit, const ScanOptions& options,
                                               std::shared_ptr<storage::ScannerState> state,
                                               const storage::deep_scan::ScanHooks& hooks) {
  const Clock::time_point start = Clock::now();
  const std::string& target = options.target_path;
  struct statx root_st;
  // The NUL check must come first: c_str() would end at the NUL, and a shorter path would be
  // tested instead.
  if (platform::text::contains_nul(target) ||
      statx(AT_FDCWD, target.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME,
            &root_st) != 0) {
    return fail("Target path does not exist: " + platform::text::lossy_utf8(target));
  }
  Control control(emit, std::move(state), hooks);
  return scan_sequential(target, options, control, start);
}

Result<TreemapNode> sequential_treemap(const std::string& target, uint32_t max_depth) {
  struct stat st {};
  if (platform::text::contains_nul(target) || stat(target.c_str(), &st) != 0) {
    return fail("Target path '" + platform::text::lossy_utf8(target) + "' does not exist");
  }
  TreemapNode root;
  // The caller's depth is capped at the treemap's limit. A depth of 0 measures the root without
  // listing children.
  list_node(root, target, 0, std::min(max_depth, storage::treemap::kTreemapDepthLimit), {});
  add_up(root);
  return root;
}

}  // namespace velmora::test
