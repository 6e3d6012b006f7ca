// The parallel walks against the sequential reference walks on the same trees (equal answers,
// ties in walk order), and the walks under a low descriptor limit.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "storage/scanner_state.hpp"
#include "storage/records.hpp"
#include "storage/duplicates.hpp"
#include "storage/finders.hpp"
#include "storage/deep_scan.hpp"
#include "storage/treemap.hpp"
#include "support/fixture.hpp"
#include "support/sequential_scans.hpp"
#include "support/sequential_walks.hpp"
#include "platform/json.hpp"

using namespace velmora;
using velmora::test::FixtureDir;
namespace finders = velmora::storage::finders;
namespace duplicates = velmora::storage::duplicates;
namespace deep_scan = velmora::storage::deep_scan;
namespace treemap = velmora::storage::treemap;

namespace {

// Used as a limit this cuts nothing off, so the complete order gets compared.
constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();

// The file gets its length without its bytes being written, which keeps hundreds of files of up to
// 1 MiB cheap to make.
void sized(const FixtureDir& fx, const std::string& rel, uint64_t size) {
  fx.write(rel, "");
  std::filesystem::resize_file(fx / rel, size);
}

// Folders at random places (some hidden), files of a few sizes so that most sizes are shared
// by many files in many folders, links of every kind, an empty folder.
void build_tie_tree(const FixtureDir& fx, const std::string& root, unsigned seed) {
  // The standard fixes the sequence of mt19937, and the draws use % instead of a library
  // distribution, so one seed gives the same names and sizes on each run. Adding or moving a draw
  // changes what is made after it.
  std::mt19937 rng(seed);
  // 5000 is listed three times out of nine, so about 230 of the 700 files share that size.
  const std::vector<uint64_t> sizes = {0, 1, 1000, 2048, 5000, 5000, 5000, 70000, 1048576};
  const std::vector<std::string> exts = {"iso", "MP4", "txt", "", "tar.gz", "jpg"};
  std::vector<std::string> dirs = {root};
  for (int d = 0; d < 50; ++d) {
    // The parent is drawn from the folders made so far, so the tree grows deep as well as wide.
    // The first folder can only go into the root.
    const std::string parent = dirs[rng() % dirs.size()];
    dirs.push_back(parent + "/" + (rng() % 9 == 0 ? "." : "") + "d" + std::to_string(d));
    fx.mkdir(dirs.back());
  }
  for (int f = 0; f < 700; ++f) {
    const std::string& dir = dirs[rng() % dirs.size()];
    const std::string& ext = exts[rng() % exts.size()];
    std::string name = (rng() % 15 == 0 ? "." : "") + std::string("f") + std::to_string(f) + (ext.empty() ? "" : "." + ext);
    sized(fx, dir + "/" + name, sizes[rng() % sizes.size()]);
  }
  // One link leads back to the root, one to nothing, one to another folder, and one to a folder by
  // a path ending in a slash. dirs[0] is the root itself, so dirs[3] is the folder numbered 2.
  fx.symlink(fx / root, root + "/loop");
  fx.symlink("missing", dirs[3] + "/dangling");
  fx.symlink(fx / dirs[5], dirs[7] + "/to-dir");
  fx.symlink(fx / (dirs[9] + "/"), root + "/first-level-link");
  fx.mkdir(root + "/empty");
}

template <class T>
std::string as_json(const std::vector<T>& records) {
  // The records become one text in list order, so a wrong order fails the comparison just as a
  // wrong field does.
  Json out = Json::array();
  for (const T& r : records) out.push_back(storage::to_json(r));
  return dump_json(out);
}

// One line per file, in list order. Device and inode numbers are part of it, so matching paths and
// sizes are not enough.
std::string as_text(const std::vector<duplicates::SizedFile>& files) {
  std::string out;
  for (const auto& f : files) {
    out += f.path + " " + std::to_string(f.size) + " " + std::to_string(f.dev) + ":" + std::to_string(f.ino) + "\n";
  }
  return out;
}

// list_sized_files takes the root's stat data from its caller. stat follows a link given as the
// root, and a root it cannot reach gives an empty list.
std::vector<duplicates::SizedFile> parallel_sized_files(const std::string& root, uint64_t min_size) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) return {};
  return duplicates::list_sized_files(root, st, min_size);
}

}  // namespace

TEST(WalkEngines, LargeFilesAnswerAsTheSequentialWalk) {
  FixtureDir fx;
  build_tie_tree(fx, "t", 11);
  struct Case {
    std::string target;
    uint64_t min_size;
    uint64_t limit;
  };
  // The size 2000000 is above the largest file, 1048576, so that case expects an empty answer. The
  // targets also cover a trailing slash, a link, a single file and a missing path. A name the seed
  // did not create is still a valid case, since both walks are given the same path.
  const std::vector<Case> cases = {
      {fx / "t", 0, kAll},     {fx / "t", 1, 100},      {fx / "t", 1000, 7},  {fx / "t/", 5000, 1},
      {fx / "t", 5000, 40},    {fx / "t", 2000000, 5},  {fx / "t/d0", 0, 9},  {fx / "t/first-level-link", 1, kAll},
      {fx / "t/f1.iso", 0, 3}, {fx / "t/missing", 0, 3},
  };
  for (const Case& c : cases) {
    const std::string want = as_json(test::sequential_large_files(c.target, c.min_size, c.limit));
    // Thread timing can differ from run to run, so a single matching answer could be luck.
    for (int run = 0; run < 3; ++run) {
      EXPECT_EQ(as_json(finders::find_large_files(c.target, c.min_size, c.limit)), want)
          << c.target << " min " << c.min_size << " limit " << c.limit;
    }
  }
  // The tree has ties across folders for the order among equal sizes to matter.
  EXPECT_GT(test::sequential_large_files(fx / "t", 5000, kAll).size(), 100u);
}

TEST(WalkEngines, LargeFoldersAnswerAsTheSequentialWalk) {
  FixtureDir fx;
  build_tie_tree(fx, "t", 12);
  // First-level folders of equal size, so read order decides among them.
  for (int i = 0; i < 12; ++i) sized(fx, "t/same" + std::to_string(i) + "/x/f", 4096);
  // The same folder is given plainly, with a trailing slash and through the link loop, and each
  // spelling is compared with the reference walk for that spelling.
  for (const std::string& target : {fx / "t", fx / "t/", fx / "t/d0", fx / "t/loop"}) {
    for (uint64_t limit : {kAll, uint64_t{50}, uint64_t{3}}) {
      const std::string want = as_json(test::sequential_large_folders(target, limit));
      for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(as_json(finders::find_large_folders(target, limit)), want) << target << " limit " << limit;
      }
    }
  }
}

TEST(WalkEngines, DuplicateCandidatesComeInWalkOrder) {
  FixtureDir fx;
  build_tie_tree(fx, "t", 13);
  // 1024 falls between the sizes 1000 and 2048, so the second round has to filter files out.
  for (uint64_t min_size : {uint64_t{0}, uint64_t{1024}}) {
    const std::string want = as_text(test::sequential_sized_files(fx / "t", min_size));
    // Two empty lists would also be equal, so the reference must hold something for the comparison
    // to mean anything.
    EXPECT_FALSE(want.empty());
    for (int run = 0; run < 3; ++run) EXPECT_EQ(as_text(parallel_sized_files(fx / "t", min_size)), want);
  }
  EXPECT_EQ(as_text(parallel_sized_files(fx / "t/f3.txt", 0)), as_text(test::sequential_sized_files(fx / "t/f3.txt", 0)));
}

// Two chains far deeper than most trees, a file of one size and a folder on every level: the
// order among these ties is decided by keys of every length.
TEST(WalkEngines, TiesDeepDownKeepWalkOrder) {
  FixtureDir fx;
  // Each chain has 24 levels, so 48 files share the size 1048576 and 48 share 4096. The limits 5
  // and 31 both end inside a group of 48 equal files, where only walk order says which of them
  // stay.
  for (const std::string chain : {"t/a", "t/b"}) {
    std::string dir = chain;
    for (int depth = 0; depth < 24; ++depth) {
      sized(fx, dir + "/f", 1048576);
      sized(fx, dir + "/g" + std::to_string(depth % 3) + ".iso", 4096);
      fx.mkdir(dir + "/side");
      dir += "/c";
    }
  }
  const std::string root = fx / "t";
  for (uint64_t limit : {kAll, uint64_t{5}, uint64_t{31}}) {
    EXPECT_EQ(as_json(finders::find_large_files(root, 0, limit)),
              as_json(test::sequential_large_files(root, 0, limit)))
        << "limit " << limit;
  }
  EXPECT_EQ(as_text(parallel_sized_files(root, 0)), as_text(test::sequential_sized_files(root, 0)));
  auto state = std::make_shared<storage::ScannerState>();
  auto par = deep_scan::perform_deep_scan({}, {root, std::nullopt, false, {}}, state);
  auto seq = test::sequential_deep_scan({}, {root, std::nullopt, false, {}}, state);
  ASSERT_TRUE(par.ok() && seq.ok());
  // The elapsed time differs between two scans of the same tree, so it is levelled before the
  // texts are compared.
  par->duration_ms = seq->duration_ms = 0;
  EXPECT_EQ(dump_json(storage::to_json(*par)), dump_json(storage::to_json(*seq)));
}

namespace {

// Gives 0 when /proc/self/fd cannot be opened, and the limit computed from it then falls back to
// its minimum of 24.
size_t open_descriptors() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n > 3 ? n - 3 : 0;  // ".", ".." and the listing's own
}

// Lowers the soft descriptor limit for the scope.
class LowDescriptorLimit {
 public:
  // Only the soft limit is lowered, because an ordinary process can raise that again up to the
  // hard limit but could not raise a lowered hard limit. The cap at rlim_max is needed since
  // setrlimit rejects a soft limit above the hard one. The limit holds for the whole process, so
  // worker threads run under it too.
  explicit LowDescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit low = saved_;
    low.rlim_cur = std::min(soft, saved_.rlim_max);
    ok_ = setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~LowDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool ok() const { return ok_; }

 private:
  struct rlimit saved_ {};
  bool ok_ = false;
};

// One field per figure, so a single == checks the walks together. ALowDescriptorLimitSkipsNothing
// fills the fields by position, so a change of their order must be repeated in its initialiser.
struct Counts {
  uint64_t large_files = 0, folder_files = 0, folder_dirs = 0, duplicate_candidates = 0, scan_files = 0,
           scan_folders = 0, treemap_files = 0;
  bool operator==(const Counts&) const = default;
};

// GoogleTest prints a Counts through this operator when a comparison fails, which shows the walk
// that lost entries.
std::ostream& operator<<(std::ostream& os, const Counts& c) {
  return os << "large files " << c.large_files << ", folder files " << c.folder_files << ", folder dirs "
            << c.folder_dirs << ", duplicate candidates " << c.duplicate_candidates << ", scanned files "
            << c.scan_files << ", scanned folders " << c.scan_folders << ", treemap files " << c.treemap_files;
}

// Runs five walks over one tree and reduces each to totals. A deep scan or treemap that reports an
// error leaves its counts at 0, so the failure surfaces as a mismatch with the expected numbers.
Counts count_every_walk(const std::string& root) {
  Counts c;
  c.large_files = finders::find_large_files(root, 0, kAll).size();
  for (const auto& f : finders::find_large_folders(root, kAll)) {
    c.folder_files += f.file_count;
    c.folder_dirs += f.folder_count;
  }
  c.duplicate_candidates = parallel_sized_files(root, 0).size();
  auto state = std::make_shared<storage::ScannerState>();
  auto scan = deep_scan::perform_deep_scan({}, {root, 200, true, {}}, state);
  if (scan.ok()) {
    c.scan_files = scan->file_count;
    c.scan_folders = scan->folder_count;
  }
  auto map = treemap::get_treemap_data_task(root, 2);
  if (map.ok()) c.treemap_files = map->file_count;
  return c;
}

}  // namespace

TEST(WalkEngines, ALowDescriptorLimitSkipsNothing) {
  FixtureDir fx;
  // Bushy (every folder has pending siblings on every level, on every thread) and deep (a
  // chain longer than the limit). Made directly: a few thousand entries.
  auto file = [](const std::string& path, off_t size) {
    // O_EXCL turns a reused name into a failure, where silently opening the old file would upset
    // the counts. A failed ASSERT returns from this lambda only, and the test itself goes on.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
  };
  auto dir = [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; };
  uint64_t files = 0, dirs = 0;
  dir(fx / "t");
  std::vector<std::string> level = {fx / "t/bush"};
  dir(level[0]);
  ++dirs;
  // Each round triples the level, so six rounds make 3 + 9 + 27 + 81 + 243 + 729 = 1092 folders
  // below bush. Only the last 729 get a file.
  for (int depth = 0; depth < 6; ++depth) {
    std::vector<std::string> next;
    for (const auto& d : level) {
      for (int k = 0; k < 3; ++k) {
        next.push_back(d + "/b" + std::to_string(k));
        dir(next.back());
        ++dirs;
      }
    }
    level = std::move(next);
  }
  for (const auto& d : level) {
    file(d + "/f", 2048);
    ++files;
  }
  std::string chain = fx / "t/chain";
  dir(chain);
  ++dirs;
  // The chain adds 61 folders, itself included, and 60 files. Together with the bush that makes
  // 789 files and 1154 folders below t.
  for (int depth = 0; depth < 60; ++depth) {
    chain += "/c";
    dir(chain);
    ++dirs;
    file(chain + "/f", 3000);
    ++files;
  }

  // dirs does not include t. The folder walk reports bush and chain as entries but not among their
  // own subfolders, hence 1154 - 2 = 1152, while the deep scan counts t as well, hence 1155.
  const Counts want{files, files, dirs - 2, files, files, dirs + 1, files};
  // The counts must already be right under the normal limit, so that a difference further down
  // points to the lowered one.
  ASSERT_EQ(count_every_walk(fx / "t"), want);

  Counts got;
  {
    // Leaves room for about 12 descriptors beyond those open now, but asks for no less than 24:
    // with 5 open, 17 is raised to 24. A walk that kept one descriptor open for each level of the
    // 61-folder chain would run out.
    LowDescriptorLimit low(std::max<rlim_t>(24, open_descriptors() + 12));
    ASSERT_TRUE(low.ok());
    got = count_every_walk(fx / "t");
  }
  // Compared once the scope has put the old limit back, so the report of a failure is not itself
  // short of descriptors.
  EXPECT_EQ(got, want);
}

// On a big generated tree (bench kit's make-tree.py), when VELMORA_EQUIVALENCE_TREE names one:
// the same comparisons, the deep scan and the treemap included, at a scale where threads really
// interleave.
TEST(WalkEngines, BigTreeAnswersAsTheSequentialWalk) {
  const char* tree = std::getenv("VELMORA_EQUIVALENCE_TREE");
  // A variable that is set but empty counts as unset.
  if (!tree || !*tree) GTEST_SKIP() << "set VELMORA_EQUIVALENCE_TREE to a generated tree";
  const std::string root = tree;
  // These are 1 MiB and 50 MiB with a short list. The call after the loop lowers the size to 4096
  // and keeps up to 20000 records, so far more of the order is compared.
  for (uint64_t min_size : {uint64_t{1048576}, uint64_t{52428800}}) {
    EXPECT_EQ(as_json(finders::find_large_files(root, min_size, 100)),
              as_json(test::sequential_large_files(root, min_size, 100)));
  }
  EXPECT_EQ(as_json(finders::find_large_files(root, 4096, 20000)), as_json(test::sequential_large_files(root, 4096, 20000)));
  EXPECT_EQ(as_json(finders::find_large_folders(root, 50)), as_json(test::sequential_large_folders(root, 50)));
  EXPECT_EQ(as_text(parallel_sized_files(root, 1024)), as_text(test::sequential_sized_files(root, 1024)));

  auto state = std::make_shared<storage::ScannerState>();
  // Both scans get the same flag for hidden entries in each round, and the flag is printed on
  // failure to tell the rounds apart.
  for (bool hidden : {false, true}) {
    auto par = deep_scan::perform_deep_scan({}, {root, std::nullopt, hidden, {}}, state);
    auto seq = test::sequential_deep_scan({}, {root, std::nullopt, hidden, {}}, state);
    ASSERT_TRUE(par.ok() && seq.ok());
    par->duration_ms = seq->duration_ms = 0;
    EXPECT_EQ(dump_json(storage::to_json(*par)), dump_json(storage::to_json(*seq))) << "hidden=" << hidden;
  }
  auto map_par = treemap::get_treemap_data_task(root, 3);
  auto map_seq = test::sequential_treemap(root, 3);
  ASSERT_TRUE(map_par.ok() && map_seq.ok());
  EXPECT_EQ(dump_json(storage::to_json(*map_par)), dump_json(storage::to_json(*map_seq)));
}
