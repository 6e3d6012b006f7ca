#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "services/filesystem.hpp"
#include "services/parallel_walk.hpp"
#include "services/scanner.hpp"
#include "services/scanner_parts.hpp"
#include "util/text.hpp"

namespace velmora::services::scanner {

using models::file::TreemapNode;

namespace {

// The directory total of get_dir_size_and_count, with the tree's directories read on all
// cores: a node at the depth limit may hold most of the tree.
filesystem::DirTotal parallel_dir_total(const std::string& dir) {
  struct Counts {
    filesystem::DirTotal total;
    std::unique_ptr<char[]> buffer{new char[walker::DirReader::kBufferSize]};
  };
  struct NoExtra {};
  using Job = walker::DirJob<NoExtra>;
  tbb::enumerable_thread_specific<Counts> counts;

  auto visit = [&](Job& job, const std::shared_ptr<walker::SharedFd>& self, auto& add) {
    Counts& c = counts.local();
    walker::DirReader reader(self->fd, c.buffer.get());
    std::string_view name;
    unsigned char d_type;
    while (reader.next(name, d_type)) {
      struct statx st;
      bool have_stat = false;
      if (d_type == DT_UNKNOWN) {
        if (statx(self->fd, name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE, &st) != 0) {
          continue;
        }
        have_stat = true;
        d_type = S_ISDIR(st.stx_mode) ? DT_DIR : S_ISREG(st.stx_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (d_type == DT_DIR) {
        ++c.total.dirs;
        add(Job{self, std::string(name), {}, job.depth + 1, {}, {}});
      } else if (d_type == DT_REG) {
        ++c.total.files;
        if (have_stat ||
            statx(self->fd, name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_SIZE, &st) == 0) {
          c.total.bytes += st.stx_size;
        }
      }
    }
  };
  walker::walk_parallel(Job{nullptr, {}, dir, 0, {}, {}}, visit, [](Job&, int) {});

  filesystem::DirTotal total;
  for (auto& c : counts) {
    total.bytes += c.total.bytes;
    total.files += c.total.files;
    total.dirs += c.total.dirs;
  }
  return total;
}

// The extension as the category table gets it: after the last dot, unchanged; none when the
// name has no dot, or the text is not valid UTF-8.
std::string_view raw_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view ext = name.substr(dot + 1);
  return text::is_valid_utf8(ext) ? ext : std::string_view{};
}

std::vector<std::string> visible_entries(const std::string& path) {
  std::vector<std::string> names;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // a link to a directory is followed
  if (fd < 0) return names;
  std::unique_ptr<char[]> buffer(new char[walker::DirReader::kBufferSize]);
  walker::DirReader reader(fd, buffer.get());
  std::string_view name;
  unsigned char d_type;
  while (reader.next(name, d_type)) {
    if (name.size() > 1 && name[0] == '.') continue;  // hidden entries are not measured at all
    names.emplace_back(name);
  }
  close(fd);
  return names;
}

}  // namespace

namespace {

// A directory being listed, by identity.
struct DirId {
  dev_t dev;
  ino_t ino;
};

TreemapNode build_node(const std::string& path, uint32_t depth, uint32_t max_depth, Engine engine,
                       const std::vector<DirId>& listing) {
  TreemapNode node;
  node.name = text::lossy_utf8(detail::last_component(path));
  node.path = text::lossy_utf8(path);

  struct stat st {};
  const bool have_stat = stat(path.c_str(), &st) == 0;
  if (have_stat && S_ISREG(st.st_mode)) {
    node.value = static_cast<uint64_t>(st.st_size);
    node.is_dir = false;
    node.category = std::string(filesystem::get_file_category(raw_extension(detail::last_component(path)), false));
    node.file_count = 1;
    return node;
  }

  node.is_dir = true;
  node.category = "Folder";
  // A link back to a directory that is being listed above this node (a cycle) would list the
  // same entries again at every level down to the limit, at a cost that multiplies with each
  // one; it is made like a directory that cannot be listed: a zero-valued node, dropped.
  const bool is_dir = have_stat && S_ISDIR(st.st_mode);
  if (is_dir) {
    for (const DirId& id : listing) {
      if (id.dev == st.st_dev && id.ino == st.st_ino) return node;
    }
  }
  if (depth >= max_depth) {
    filesystem::DirTotal total =
        engine == Engine::parallel ? parallel_dir_total(path) : filesystem::get_dir_size_and_count(path);
    node.value = total.bytes;
    node.file_count = total.files;
    return node;
  }

  std::vector<std::string> names = visible_entries(path);
  std::vector<TreemapNode> children(names.size());
  std::vector<DirId> below = listing;
  if (is_dir) below.push_back({st.st_dev, st.st_ino});
  auto make_child = [&](size_t i) {
    children[i] = build_node(walker::join_path(path, names[i]), depth + 1, max_depth, engine, below);
  };
  if (engine == Engine::parallel) {
    tbb::parallel_for(size_t{0}, names.size(), make_child);
  } else {
    for (size_t i = 0; i < names.size(); ++i) make_child(i);
  }
  for (auto& child : children) {
    node.value += child.value;
    node.file_count += child.file_count;
    if (child.value > 0) node.children.push_back(std::move(child));
  }
  std::stable_sort(node.children.begin(), node.children.end(),
                   [](const TreemapNode& a, const TreemapNode& b) { return a.value > b.value; });
  return node;
}

}  // namespace

TreemapNode build_treemap(const std::string& path, uint32_t depth, uint32_t max_depth, Engine engine) {
  return build_node(path, depth, max_depth, engine, {});
}

Result<TreemapNode> get_treemap_data_task(const std::string& target, uint32_t max_depth, Engine engine) {
  struct stat st {};
  // With a NUL byte every child path would be cut back to the same directory at the system
  // call, and the tree would list that directory again at every level.
  if (text::contains_nul(target) || stat(target.c_str(), &st) != 0) {
    return fail("Target path '" + text::lossy_utf8(target) + "' does not exist");
  }
  return build_treemap(target, 0, std::min(max_depth, kTreemapDepthLimit), engine);
}

}  // namespace velmora::services::scanner
