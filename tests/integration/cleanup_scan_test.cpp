// The cleanup catalogue on fixture homes and scratch folders, through the service (with a fixed
// clock) and through velmora-invoke.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "maintenance/cleanup.hpp"
#include "support/fixture.hpp"

using namespace velmora::test;
namespace cleanup = velmora::maintenance::cleanup;
using velmora::Json;

namespace {

// In seconds, the unit of the clock handed to the scan and of the file times set here.
constexpr int64_t kDay = 86400;
constexpr int64_t kMiB = 1048576;

// A file of the given apparent size without writing its bytes.
void sparse(const FixtureDir& fx, const std::string& rel, int64_t size) {
  fx.write(rel, "");
  ASSERT_EQ(truncate((fx / rel).c_str(), size), 0);
}

// Sets the time of a link itself rather than of its target. For a folder it has to come after its
// contents are made, because adding an entry renews the folder's modification time.
void set_mtime(const std::string& path, int64_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The scan lists items in the order the folder is read, which is not sorted and can differ between
// filesystems. Reading the same folder here and keeping the wanted names gives the expected list
// in that very order.
std::vector<std::string> listing_order(const std::string& dir, const std::vector<std::string>& keep) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = readdir(d)) {
    for (const auto& k : keep)
      if (k == e->d_name) names.push_back(k);
  }
  closedir(d);
  return names;
}

// The pointer leads into r and is good only while r lives. A category without items is not in the
// result, so null is a normal answer.
const velmora::maintenance::CleanupCategory* find(const velmora::maintenance::CleanupScanResult& r, const std::string& id) {
  for (const auto& c : r.categories)
    if (c.id == id) return &c;
  return nullptr;
}

// Null gives an empty list, so a missing category shows up as a failed comparison instead of a
// crash.
std::vector<std::string> item_names(const velmora::maintenance::CleanupCategory* c) {
  std::vector<std::string> names;
  if (c)
    for (const auto& i : c->items) names.push_back(i.name);
  return names;
}

// An entry is listed when it has at least 1 MiB and was changed strictly before the cutoff. A
// modification time of 0 is not taken for an old file, although it lies far before the cutoff.
TEST(CleanupCatalogue, OldDownloadsByCutoffSizeAndTarget) {
  FixtureDir fx;
  const int64_t now = 1'700'000'000;
  // 1,700,000,000 less 2,592,000 seconds gives 1,697,408,000. A file changed at exactly that
  // second is still too young; one second earlier makes it old.
  const int64_t cutoff = now - 30 * kDay;
  struct Case {
    std::string name;
    int64_t size;
    int64_t mtime;
    bool listed;
  };
  const std::vector<Case> cases = {
      {"exact_mib_31d", kMiB, now - 31 * kDay, true},
      {"under_mib_31d", kMiB - 1, now - 31 * kDay, false},
      {"at_cutoff", kMiB, cutoff, false},
      {"second_before_cutoff", kMiB, cutoff - 1, true},
      {"recent_29d", 5 * kMiB, now - 29 * kDay, false},
      {"epoch", 5 * kMiB, 0, false},
  };
  for (const auto& c : cases) {
    sparse(fx, "home/Downloads/" + c.name, c.size);
    set_mtime(fx / ("home/Downloads/" + c.name), c.mtime);
  }
  // A directory counts once with its whole tree; a link is judged by its target.
  sparse(fx, "home/Downloads/old_dir/a", kMiB);
  sparse(fx, "home/Downloads/old_dir/b/c", kMiB);
  // Only the folder's own time is set back. The files in it keep their fresh times, so the listing
  // shows that the folder's time alone decides.
  set_mtime(fx / "home/Downloads/old_dir", now - 40 * kDay);
  sparse(fx, "outside/target", 2 * kMiB);
  set_mtime(fx / "outside/target", now - 40 * kDay);
  fx.symlink(fx / "outside/target", "home/Downloads/link_to_old");
  set_mtime(fx / "home/Downloads/link_to_old", now);  // the link's own time does not count
  fx.symlink(fx / "outside/missing", "home/Downloads/dangling");
  fx.mkdir("tmp");

  auto result = cleanup::scan_all_cleanup_targets({fx / "home", fx / "tmp", now});
  auto* downloads = find(result, "old_downloads");
  ASSERT_NE(downloads, nullptr);
  std::vector<std::string> expected = listing_order(
      fx / "home/Downloads", {"exact_mib_31d", "second_before_cutoff", "old_dir", "link_to_old"});
  EXPECT_EQ(item_names(downloads), expected);
  for (const auto& item : downloads->items) {
    EXPECT_EQ(item.id, "old_dl_" + item.name);
    EXPECT_EQ(item.path, fx / ("home/Downloads/" + item.name));
    // Holds for old_dir as well, although it contains two files: an entry in this category counts
    // as one.
    EXPECT_EQ(item.file_count, 1u);
    EXPECT_FALSE(item.is_selected);
    EXPECT_EQ(item.safety_level, "Review");
    EXPECT_EQ(item.description, "Downloaded file older than 30 days");
    ASSERT_TRUE(item.last_modified.has_value());
    if (item.name == "old_dir") {
      EXPECT_EQ(item.size_bytes, uint64_t(2 * kMiB));
    }
    if (item.name == "link_to_old") {
      EXPECT_EQ(*item.last_modified, now - 40 * kDay);
      EXPECT_EQ(item.size_bytes, uint64_t(2 * kMiB));
    }
  }
  // Downloads are of the Review level and add nothing to the safe sum. The scratch folder is
  // empty, so the total is that of the downloads alone.
  EXPECT_EQ(result.safe_reclaimable_bytes, 0u);
  EXPECT_EQ(result.total_reclaimable_bytes, downloads->total_bytes);
}

// The three clocks put the cutoff at -2,592,000, 0 and 100, and the file's time of 100 lies before
// none of them. The last clock puts it at 101, and the file is listed.
TEST(CleanupCatalogue, ClockBeforeThirtyDaysListsNothing) {
  FixtureDir fx;
  sparse(fx, "home/Downloads/old", 2 * kMiB);
  set_mtime(fx / "home/Downloads/old", 100);
  for (int64_t now : {int64_t(0), int64_t(30 * kDay), int64_t(30 * kDay + 100)}) {
    auto result = cleanup::scan_all_cleanup_targets({fx / "home", fx / "none", now});
    EXPECT_TRUE(result.categories.empty()) << now;
  }
  auto later = cleanup::scan_all_cleanup_targets({fx / "home", fx / "none", 30 * kDay + 101});
  EXPECT_EQ(item_names(find(later, "old_downloads")), std::vector<std::string>{"old"});
}

// The names must begin with "tmp.", "npm-" or "yarn-" in exactly this case. The bare prefix is
// enough, as "tmp." and "yarn-" show, but an entry without any bytes is left out even if its name
// fits.
TEST(CleanupCatalogue, ScratchEntriesByExactPrefix) {
  FixtureDir fx;
  struct Case {
    std::string name;
    bool dir;
    int64_t size;
    bool listed;
  };
  const std::vector<Case> cases = {
      {"tmp.abc", false, 10, true},   {"npm-1234", true, 20, true}, {"yarn-x", false, 5, true},
      {"tmp.", false, 3, true},       {"yarn-", false, 3, true},    {"tmp.empty", false, 0, false},
      {"npm-emptydir", true, 0, false}, {"tmp", false, 10, false},  {"npm", false, 10, false},
      {"yarn", false, 10, false},     {"Tmp.x", false, 10, false},  {"tmpfile", false, 10, false},
      {"NPM-1", false, 10, false},    {"yarn_1", false, 10, false},
  };
  std::vector<std::string> listed;
  for (const auto& c : cases) {
    if (c.dir) {
      fx.mkdir("tmp/" + c.name);
      // A folder with size 0 stays without an inner file, which is the case of a matching name on
      // an empty folder.
      if (c.size) sparse(fx, "tmp/" + c.name + "/inner", c.size);
    } else {
      sparse(fx, "tmp/" + c.name, c.size);
    }
    if (c.listed) listed.push_back(c.name);
  }
  sparse(fx, "elsewhere/big", 7);
  // A link is measured by its target, here 7 bytes, while the dangling one has nothing to measure
  // and is not listed.
  fx.symlink(fx / "elsewhere/big", "tmp/tmp.link");
  fx.symlink(fx / "elsewhere/gone", "tmp/tmp.dangling");
  listed.push_back("tmp.link");

  auto result = cleanup::scan_all_cleanup_targets({fx / "home", fx / "tmp", 1'700'000'000});
  auto* temp = find(result, "temp_files");
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(item_names(temp), listing_order(fx / "tmp", listed));
  for (const auto& item : temp->items) {
    EXPECT_EQ(item.id, "tmp_" + item.name);
    EXPECT_EQ(item.description, "Temporary scratch directory");
    EXPECT_EQ(item.file_count, 1u);
    // Unlike downloads, scratch entries carry no modification time.
    EXPECT_FALSE(item.last_modified.has_value());
    if (item.name == "npm-1234") {
      EXPECT_EQ(item.size_bytes, 20u);
    }
    if (item.name == "tmp.link") {
      EXPECT_EQ(item.size_bytes, 7u);
    }
  }
}

// Through the command: a fixture home and scratch folder, never the real ones.
std::map<std::string, std::string> env_for(const FixtureDir& fx) {
  return {{"HOME", fx / "home"}, {"XDG_DATA_HOME", ""}, {"VELMORA_TEMP_DIR", fx / "tmp"}};
}

// Each category gets something to find and something to leave out. The categories come in the
// catalogue's own order, not by size: the thumbnails with 150 bytes stand before the developer
// caches with 500 and the downloads with 3 MiB.
TEST(CleanupCatalogueCommand, MeasuresTheCatalogueInOrder) {
  FixtureDir fx;
  fx.write_size("home/.cache/thumbnails/large/a.png", 100);
  fx.write_size("home/.cache/thumbnails/normal/b.png", 50);
  fx.mkdir("home/.cache/google-chrome/Default");  // empty: left out
  fx.write_size("home/.cache/pip/http/x", 200);
  fx.write_size("home/.cargo/registry/cache/index/crate.crate", 300);
  // The Gradle folder holds nothing but this link. Following it would add a third developer item
  // and count the 200 bytes of pip twice.
  fx.symlink(fx / "home/.cache/pip", "home/.gradle/caches/linked");  // links below are not followed
  fx.write_size("tmp/tmp.abc", 10);
  fx.write_size("tmp/tmpfile", 10);
  sparse(fx, "home/Downloads/old.iso", 3 * kMiB);
  // The command reads the real clock, so the time is set relative to it. 31 days leave a full day
  // of margin over the limit.
  set_mtime(fx / "home/Downloads/old.iso", time(nullptr) - 31 * kDay);
  sparse(fx, "home/Downloads/new.iso", 3 * kMiB);

  auto r = invoke("scan_cleanup_candidates", "{}", env_for(fx));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Json j = r.json();

  std::vector<std::string> ids;
  for (const auto& c : j["categories"]) ids.push_back(c["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"thumbnails", "dev_caches", "old_downloads", "temp_files"}));

  const Json& thumbs = j["categories"][0];
  // The category is compared as a whole, so a field that is added, renamed or moved shows up here.
  // The 150 bytes and the file count of 2 come from the large and normal folders together.
  EXPECT_EQ(thumbs.dump(), Json({{"id", "thumbnails"},
                                 {"title", "Thumbnail Caches"},
                                 {"description",
                                  "Cached preview images generated by file managers. Safe to remove; will "
                                  "regenerate when needed."},
                                 {"default_selected", true},
                                 {"safety_level", "Safe"},
                                 {"total_bytes", 150},
                                 {"total_readable", "150 B"},
                                 {"items", Json::array({Json({{"id", "thumb_item"},
                                                              {"name", "System Image Thumbnails"},
                                                              {"path", fx / "home/.cache/thumbnails"},
                                                              {"size_bytes", 150},
                                                              {"size_readable", "150 B"},
                                                              {"category_id", "thumbnails"},
                                                              {"safety_level", "Safe"},
                                                              {"description",
                                                               "Cached desktop and file-picker preview thumbnails"},
                                                              {"is_selected", true},
                                                              {"file_count", 2},
                                                              {"last_modified", nullptr}})})}})
                               .dump());

  const Json& dev = j["categories"][1];
  EXPECT_EQ(dev["title"], "Package & Developer Caches");
  // Selection is decided for each item: the category as a whole is off by default, yet its pip
  // item comes selected while the cargo item, marked Review, does not.
  EXPECT_EQ(dev["default_selected"], false);
  ASSERT_EQ(dev["items"].size(), 2u);
  EXPECT_EQ(dev["items"][0]["id"], "dev_Pip Package Cache");
  EXPECT_EQ(dev["items"][0]["is_selected"], true);
  EXPECT_EQ(dev["items"][1]["id"], "dev_Cargo Registry Cache");
  EXPECT_EQ(dev["items"][1]["safety_level"], "Review");
  EXPECT_EQ(dev["items"][1]["is_selected"], false);
  EXPECT_EQ(dev["total_bytes"], 500);

  const Json& downloads = j["categories"][2];
  EXPECT_EQ(downloads["title"], "Old Downloads (> 30 days)");
  ASSERT_EQ(downloads["items"].size(), 1u);
  EXPECT_EQ(downloads["items"][0]["id"], "old_dl_old.iso");
  EXPECT_EQ(downloads["items"][0]["size_readable"], "3.0 MB");
  EXPECT_TRUE(downloads["items"][0]["last_modified"].is_number_integer());

  const Json& temp = j["categories"][3];
  ASSERT_EQ(temp["items"].size(), 1u);
  EXPECT_EQ(temp["items"][0]["id"], "tmp_tmp.abc");

  // The safe total counts whole "Safe" categories, the cargo "Review" row included.
  EXPECT_EQ(j["safe_reclaimable_bytes"], 650);
  // 150 and 500 bytes make the 650 that count as safe; the download of 3,145,728 and the scratch
  // file of 10 bring the total to 3,146,388.
  EXPECT_EQ(j["total_reclaimable_bytes"], 650 + 3 * kMiB + 10);
  EXPECT_EQ(j["total_reclaimable_readable"], "3.0 MB");
  EXPECT_EQ(j["safe_reclaimable_readable"], "650 B");
}

// The thumbnail folder exists but is empty, so its category is dropped rather than shown with 0
// bytes. The answer still carries all its fields, with an empty list.
TEST(CleanupCatalogueCommand, EmptyHomeGivesNothing) {
  FixtureDir fx;
  fx.mkdir("home/.cache/thumbnails");
  fx.mkdir("tmp");
  auto r = invoke("scan_cleanup_candidates", "{}", env_for(fx));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"total_reclaimable_bytes\":0,\"total_reclaimable_readable\":\"0 B\","
                   "\"safe_reclaimable_bytes\":0,\"safe_reclaimable_readable\":\"0 B\",\"categories\":[]}");
}

}  // namespace
