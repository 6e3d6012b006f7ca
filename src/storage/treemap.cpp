#include "storage/treemap.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/concurrent_vector.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/directory.hpp"
#include "platform/paths.hpp"
#include "storage/finders.hpp"
#include "storage/parallel_walk.hpp"
#include "storage/scan_accounting.hpp"
#include "storage/walker.hpp"
#include "platform/text.hpp"

namespace velmora::storage::treemap {

using storage::TreemapNode;

std::string_view raw_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view ext = name.substr(dot + 1);
  return platform::text::is_valid_utf8(ext) ? ext : std::string_view{};
}

std::vector<std::string> visible_entries(const std::string& path) {
  std::vector<std::string> names;
  // A link to a directory is followed.
  platform::Directory dir(platform::UniqueFd(
      storage::walker::open_retrying([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
  std::string_view name;
  unsigned char d_type;
  while (dir.next(name, d_type)) {
    if (name.size() > 1 && name[0] == '.') continue;  // hidden entries are not measured at all
    names.emplace_back(name);
  }
  return names;
}

void add_up(TreemapNode& node) {
  if (node.children.empty()) return;
  std::vector<TreemapNode> children = std::move(node.children);
  node.children.clear();
  for (auto& child : children) {
    add_up(child);
    node.value += child.value;
    node.file_count += child.file_count;
    if (child.value > 0) node.children.push_back(std::move(child));
  }
  std::stable_sort(node.children.begin(), node.children.end(),
                   [](const TreemapNode& a, const TreemapNode& b) { return a.value > b.value; });
}

namespace {

// A directory being listed, by identity.
struct DirId {
  dev_t dev;
  ino_t ino;
};

// A node at the depth limit whose whole tree is still to be measured (all of them in one walk,
// so one big folder is shared out like the rest).
struct Unmeasured {
  TreemapNode* node;
  std::string path;
};

// Lists the node of `path` down to the limit; nodes at the limit are queued in `unmeasured`.
// Sums come later (add_up), once every node has its value.
void list_node(TreemapNode& node, const std::string& path, uint32_t depth, uint32_t max_depth,
               const std::vector<DirId>& listing, tbb::concurrent_vector<Unmeasured>& unmeasured) {
  node.name = platform::text::lossy_utf8(platform::last_component(path));
  node.path = platform::text::lossy_utf8(path);

  struct stat st {};
  const bool have_stat = stat(path.c_str(), &st) == 0;
  if (have_stat && S_ISREG(st.st_mode)) {
    node.value = static_cast<uint64_t>(st.st_size);
    node.is_dir = false;
    node.category = std::string(storage::scan_accounting::get_file_category(raw_extension(platform::last_component(path)), false));
    node.file_count = 1;
    return;
  }

  node.is_dir = true;
  node.category = "Folder";
  // A link back to a directory that is being listed above this node (a cycle) would list the
  // same entries again at every level down to the limit, at a cost that multiplies with each
  // one; it is made like a directory that cannot be listed: a zero-valued node, dropped.
  const bool is_dir = have_stat && S_ISDIR(st.st_mode);
  if (is_dir) {
    for (const DirId& id : listing) {
      if (id.dev == st.st_dev && id.ino == st.st_ino) return;
    }
  }
  if (depth >= max_depth) {
    unmeasured.push_back({&node, path});
    return;
  }

  std::vector<std::string> names = visible_entries(path);
  node.children.resize(names.size());  // not resized again: queued nodes point into it
  std::vector<DirId> below = listing;
  if (is_dir) below.push_back({st.st_dev, st.st_ino});
  auto make_child = [&](size_t i) {
    list_node(node.children[i], platform::join_path(path, names[i]), depth + 1, max_depth, below, unmeasured);
  };
  tbb::parallel_for(size_t{0}, names.size(), make_child);
}

TreemapNode build_node(const std::string& path, uint32_t depth, uint32_t max_depth,
                       const std::vector<DirId>& listing) {
  TreemapNode root;
  tbb::concurrent_vector<Unmeasured> unmeasured;
  list_node(root, path, depth, max_depth, listing, unmeasured);
  if (!unmeasured.empty()) {
    std::vector<std::string> paths;
    paths.reserve(unmeasured.size());
    for (const auto& u : unmeasured) paths.push_back(u.path);
    std::vector<storage::walker::DirTotal> totals = storage::finders::measure_trees(paths);
    for (size_t i = 0; i < totals.size(); ++i) {
      unmeasured[i].node->value = totals[i].bytes;
      unmeasured[i].node->file_count = totals[i].files;
    }
  }
  add_up(root);
  return root;
}

// The node of `path` at `depth`: listed down to `max_depth`, measured whole at the limit.
// Directories are listed on all cores, with the answer of the plain depth-first listing.
// Never fails; whatever cannot be read is a zero-valued node.
TreemapNode build_treemap(const std::string& path, uint32_t depth, uint32_t max_depth) {
  return build_node(path, depth, max_depth, {});
}

}  // namespace

Result<TreemapNode> get_treemap_data_task(const std::string& target, uint32_t max_depth) {
  struct stat st {};
  // With a NUL byte every child path would be cut back to the same directory at the system
  // call, and the tree would list that directory again at every level.
  if (platform::text::contains_nul(target) || stat(target.c_str(), &st) != 0) {
    return fail("Target path '" + platform::text::lossy_utf8(target) + "' does not exist");
  }
  return build_treemap(target, 0, std::min(max_depth, kTreemapDepthLimit));
}

}  // namespace velmora::storage::treemap
