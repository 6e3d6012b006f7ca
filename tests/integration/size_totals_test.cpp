// The totals the maintenance commands show (cleanup candidates, trash items, leftovers) and what
// a cleanup frees: one measure, exact however deep a tree and however few files the process may
// open, and a link counted by what removing it frees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "storage/tree_removal.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kLevels = 3000;
constexpr int kFileBytes = 10;

// `kLevels` directories named "d" nested below `dir`, each holding one file of `kFileBytes`
// bytes; made on descriptors, as the whole path is far longer than PATH_MAX.
void make_deep_tree(const std::string& dir) {
  std::filesystem::create_directories(dir);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << dir;
  for (int i = 0; i < kLevels; ++i) {
    int f = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(f, 0);
    ASSERT_EQ(write(f, "0123456789", kFileBytes), kFileBytes);
    close(f);
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  close(fd);
}

// The fixture's own cleanup cannot reach past PATH_MAX; the removal's walk can.
struct DeepTrees {
  std::vector<std::string> roots;
  ~DeepTrees() {
    for (const auto& r : roots) (void)storage::tree_removal::remove_directory_tree(r);
  }
};

TEST(SizeTotals, ExactUnderALowHardOpenFileLimit) {
  FixtureDir fx;
  const std::string home = fx / "home";
  const std::map<std::string, std::string> env{
      {"HOME", home}, {"XDG_DATA_HOME", ""}, {"VELMORA_TEMP_DIR", fx / "tmp"}, {"PATH", fx / "bin"}};
  fx.mkdir("tmp");
  fx.mkdir("bin");
  const uint64_t total = uint64_t(kLevels) * kFileBytes;  // 30,000 bytes
  DeepTrees trees;
  trees.roots = {home + "/.cache/thumbnails", home + "/.local/share/Trash/files/deep", home + "/.config/deepapp"};
  for (const auto& root : trees.roots) make_deep_tree(root);
  fx.write("home/.local/share/Trash/info/deep.trashinfo", "[Trash Info]\nPath=/x/deep\n");

  for (rlim_t limit : {rlim_t(16), rlim_t(256), rlim_t(1024)}) {
    SCOPED_TRACE("open-file limit " + std::to_string(limit));
    auto scan = invoke_with_open_file_limit(limit, "scan_cleanup_candidates", "{}", env);
    ASSERT_EQ(scan.exit_code, 0) << scan.err;
    Json item = scan.json()["categories"][0]["items"][0];
    EXPECT_EQ(item["id"], "thumb_item");
    EXPECT_EQ(item["size_bytes"], total);
    EXPECT_EQ(item["file_count"], kLevels);

    auto trash = invoke_with_open_file_limit(limit, "get_trash_items", "{}", env);
    ASSERT_EQ(trash.exit_code, 0) << trash.err;
    EXPECT_EQ(trash.json()["total_bytes"], total) << trash.out;

    auto leftovers = invoke_with_open_file_limit(limit, "get_application_leftovers", R"({"appName":"deepapp"})", env);
    ASSERT_EQ(leftovers.exit_code, 0) << leftovers.err;
    Json candidates = leftovers.json();
    ASSERT_EQ(candidates.size(), 1u) << leftovers.out;
    EXPECT_EQ(candidates[0]["total_size_bytes"], total);
    EXPECT_EQ(candidates[0]["items"][0]["file_count"], kLevels);

    // What a cleanup frees is the same measure, taken before the tree goes.
    const std::string doomed = fx / ("doomed-" + std::to_string(limit));
    make_deep_tree(doomed);
    trees.roots.push_back(doomed);
    auto cleanup = invoke_with_open_file_limit(
        limit, "execute_cleanup", Json{{"items", {doomed}}, {"moveToTrash", false}}.dump(), env);
    ASSERT_EQ(cleanup.exit_code, 0) << cleanup.err;
    EXPECT_EQ(cleanup.json()["freed_bytes"], total) << cleanup.out;
    EXPECT_EQ(cleanup.json()["items_removed_count"], 1) << cleanup.out;
  }
}

TEST(SizeTotals, ALinkedCacheFolderCountsAsTheLinkACleanupRemoves) {
  FixtureDir fx;
  const std::string home = fx / "home";
  const std::map<std::string, std::string> env{{"HOME", home}, {"XDG_DATA_HOME", ""}, {"VELMORA_TEMP_DIR", fx / "tmp"}};
  fx.mkdir("tmp");
  fx.write_size("elsewhere/thumbs/big.png", 50000);
  const std::string target = fx / "elsewhere/thumbs";
  fx.symlink(target, "home/.cache/thumbnails");

  auto scan = invoke("scan_cleanup_candidates", "{}", env);
  ASSERT_EQ(scan.exit_code, 0) << scan.err;
  Json item = scan.json()["categories"][0]["items"][0];
  EXPECT_EQ(item["id"], "thumb_item");
  EXPECT_EQ(item["size_bytes"], target.size()) << "the link's own length, not its target's 50,000 bytes";
  EXPECT_EQ(item["file_count"], 0);

  auto cleanup = invoke("execute_cleanup", Json{{"items", {item["path"]}}, {"moveToTrash", false}}.dump(), env);
  ASSERT_EQ(cleanup.exit_code, 0) << cleanup.err;
  EXPECT_EQ(cleanup.json()["freed_bytes"], item["size_bytes"]);
  struct stat st {};
  EXPECT_NE(lstat((home + "/.cache/thumbnails").c_str(), &st), 0);
  EXPECT_EQ(stat((target + "/big.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 50000);
}

}  // namespace
