// The user's trash: listing, restoring and emptying, through the service on fixture trash
// directories and through velmora-invoke with a fixture home.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "maintenance/trash.hpp"
#include "support/files.hpp"
#include "support/fixture.hpp"

using namespace velmora::test;
using velmora::Json;
namespace trash = velmora::maintenance::trash;

namespace {

// A trash under the fixture: <fx>/Trash/{files,info}.
struct FixtureTrash {
  // Must stay declared above dirs: members are initialized in declaration order, and dirs is built
  // from a path inside fx.
  FixtureDir fx;
  trash::TrashDirs dirs = trash::trash_dirs_at(fx / "Trash");
  FixtureTrash() {
    fx.mkdir("Trash/files");
    fx.mkdir("Trash/info");
  }
  // The content is size bytes of 'x', which is why a four-byte entry later reads back as "xxxx".
  void entry(const std::string& name, size_t size) const { fx.write_size("Trash/files/" + name, size); }
  // The content goes in untouched, with no header or key added, so a test can write a malformed
  // record on purpose.
  void record(const std::string& name, const std::string& content) const {
    fx.write("Trash/info/" + name + ".trashinfo", content);
  }
};

// With this environment the commands work on home/.local/share/Trash under the fixture, which the
// literal paths in the command tests rely on. A test that wants another data home changes its own
// copy of the map.
std::map<std::string, std::string> env_for(const FixtureDir& fx) {
  return {{"HOME", fx / "home"}, {"XDG_DATA_HOME", ""}, {"VELMORA_TEMP_DIR", fx / "tmp"}};
}

// A trash directory that was never created counts as an empty trash, not as an error: listing and
// emptying both succeed with zero. Only a restore fails, since it names an entry that has to be
// there.
TEST(TrashOverview, NoTrashAtAll) {
  FixtureDir fx;
  auto dirs = trash::trash_dirs_at(fx / "nothing/Trash");
  auto overview = trash::get_trash_overview(dirs).value();
  EXPECT_EQ(velmora::maintenance::to_json(overview).dump(),
            R"({"total_bytes":0,"total_readable":"0 B","file_count":0,"items":[]})");
  EXPECT_EQ(trash::empty_all_trash(dirs).value(), 0u);
  EXPECT_EQ(trash::restore_item_from_trash(dirs, "a").error(), "Trashed item 'a' does not exist");
}

TEST(TrashOverview, RecordsAndStableSizeOrder) {
  FixtureTrash t;
  t.entry("five_a", 5);
  t.entry("nine", 9);
  t.entry("five_b", 5);
  // The overview hands the path out as stored, with %20 still in place; decoding happens only on
  // restore.
  t.record("five_a", "[Trash Info]\nPath=/home/u/My%20Docs/a.txt\nDeletionDate=2024-01-02T03:04:05\n");
  t.record("nine", "Path=/first\nPath=/second\n");            // no header; the last line wins
  // The leading space keeps this line from being read as a Path key, so the path falls back to the
  // placeholder while the date on the next line is still taken.
  t.record("five_b", " Path=/indented\nDeletionDate=2024-02-03T04:05:06\n");
  t.fx.mkdir("Trash/files/folder");
  t.fx.write_size("Trash/files/folder/x", 3);
  // A directory's size is the sum of the files at every depth, so folder counts 3 + 4 = 7 bytes.
  t.fx.write_size("Trash/files/folder/y/z", 4);
  t.fx.symlink(t.fx / "gone", "Trash/files/dangling");

  auto overview = trash::get_trash_overview(t.dirs).value();
  ASSERT_EQ(overview.items.size(), 5u);
  EXPECT_EQ(overview.file_count, 5u);
  // A link adds the length of its target text, which is what lstat reports as its size. That
  // length varies with the fixture's location, so it is computed here and not written as a number.
  EXPECT_EQ(overview.total_bytes, 5 + 9 + 5 + 7 + (t.fx / "gone").size());

  // Largest first; the link's own size decides its place.
  for (size_t i = 1; i < overview.items.size(); ++i)
    EXPECT_GE(overview.items[i - 1].size_bytes, overview.items[i].size_bytes);
  // Items are matched by id and not by index, because the place of the dangling link in the size
  // order depends on how long the fixture path is.
  for (const auto& item : overview.items) {
    EXPECT_EQ(item.name, item.id);
    EXPECT_EQ(item.trash_path, t.dirs.files + "/" + item.id);
    if (item.id == "five_a") {
      EXPECT_EQ(item.original_path, "/home/u/My%20Docs/a.txt");
      EXPECT_EQ(item.deletion_date, "2024-01-02T03:04:05");
    } else if (item.id == "nine") {
      EXPECT_EQ(item.original_path, "/second");
      EXPECT_EQ(item.deletion_date, std::nullopt);
    } else if (item.id == "five_b") {
      EXPECT_EQ(item.original_path, "Unknown (trashed five_b)");
      EXPECT_EQ(item.deletion_date, "2024-02-03T04:05:06");
    } else if (item.id == "folder") {
      EXPECT_TRUE(item.is_dir);
      EXPECT_EQ(item.size_bytes, 7u);
      EXPECT_EQ(item.original_path, "Unknown (trashed folder)");
    } else if (item.id == "dangling") {
      EXPECT_FALSE(item.is_dir);
      EXPECT_EQ(item.size_bytes, (t.fx / "gone").size());
    }
  }
}

// The sort has to be stable. e0, e3, e6 and e9 get 9 bytes and the other eight get 5, so both
// sizes have ties whose order can be checked.
TEST(TrashOverview, EqualSizesKeepListingOrder) {
  FixtureTrash t;
  for (int i = 0; i < 12; ++i) t.entry("e" + std::to_string(i), i % 3 == 0 ? 9 : 5);
  auto overview = trash::get_trash_overview(t.dirs).value();
  // The listing order of the directory itself, filtered per size.
  std::vector<std::string> order;
  // readdir promises no particular order, so the expected order is read from the same directory,
  // which nothing has changed since the overview was taken.
  if (DIR* d = opendir(t.dirs.files.c_str())) {
    while (struct dirent* e = readdir(d))
      if (e->d_name[0] != '.') order.push_back(e->d_name);
    closedir(d);
  }
  // One pass per size, larger first, keeps the directory order within each size. If readdir gave
  // e4, e3, e1, e0, the result would be e3, e0, e4, e1.
  std::vector<std::string> expected;
  for (size_t size : {9u, 5u})
    for (const auto& name : order)
      if ((std::stoi(name.substr(1)) % 3 == 0 ? 9u : 5u) == size) expected.push_back(name);
  std::vector<std::string> got;
  for (const auto& item : overview.items) got.push_back(item.id);
  EXPECT_EQ(got, expected);
}

// Each bad record here must cost only its own path: the entry is still listed, with the
// placeholder, and cannot be restored.
TEST(TrashRecords, OnlyRegularBoundedUtf8RecordsAreRead) {
  FixtureTrash t;
  t.entry("fifo", 1);
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // blocking open would hang the test.
  ASSERT_EQ(mkfifo((t.dirs.info + "/fifo.trashinfo").c_str(), 0600), 0);
  t.entry("huge", 1);
  // The valid Path line takes 8 bytes and the filler 1 MiB, which puts the record just over 1 MiB.
  // As the path comes first, a reader that merely cut the input short would still find /x; the
  // record has to be refused as a whole.
  t.record("huge", "Path=/x\n" + std::string((1 << 20), 'a'));
  t.entry("latin1", 1);
  // The byte E9 followed by a newline is not valid UTF-8.
  t.record("latin1", "Path=/caf\xE9\n");
  t.entry("dir", 1);
  t.fx.mkdir("Trash/info/dir.trashinfo");
  t.entry("fine", 1);
  // A long trailing line that is no key does no harm as long as the record stays within the size
  // bound.
  t.record("fine", std::string("Path=/ok\n") + std::string(1000, '#'));

  auto overview = trash::get_trash_overview(t.dirs).value();  // must not block on the FIFO
  for (const auto& item : overview.items) {
    if (item.id == "fine") {
      EXPECT_EQ(item.original_path, "/ok");
    } else {
      EXPECT_EQ(item.original_path, "Unknown (trashed " + item.id + ")") << item.id;
    }
  }
  for (const char* id : {"fifo", "huge", "latin1", "dir"}) {
    EXPECT_EQ(trash::restore_item_from_trash(t.dirs, id).error(),
              "Could not find original restoration path for this item")
        << id;
  }
}

TEST(TrashRestore, RefusesIdsAndPathsThatNameAnotherPlace) {
  FixtureTrash t;
  // This file really exists at files/../other, so the id "../other" must be refused for its form;
  // a check for existence alone would let it through.
  t.fx.write("Trash/other", "not an entry");
  // The explicit length of 3 keeps the NUL and the byte after it in the id; built from the literal
  // alone, the string would end at "a".
  for (const std::string& id : {std::string(".."), std::string("."), std::string("x/y"), std::string(""),
                                std::string("../other"), std::string("a\0b", 3)}) {
    EXPECT_EQ(trash::restore_item_from_trash(t.dirs, id).error(), "Trashed item '" + id + "' does not exist");
  }
  // The ".." and "." components are refused even though the paths are absolute, and a%00b is
  // refused because it decodes to a name containing a NUL.
  for (const std::string& value : {std::string("relative/a"), std::string(""), t.fx / "home/../escape",
                                   t.fx / "home/./a", t.fx / "home/a%00b"}) {
    t.entry("item", 3);
    t.record("item", "Path=" + value + "\n");
    EXPECT_EQ(trash::restore_item_from_trash(t.dirs, "item").error(),
              "Could not find original restoration path for this item")
        << value;
    // A refused restore leaves both the entry and its record where they were, so nothing is lost
    // by trying.
    EXPECT_TRUE(exists_nofollow(t.dirs.files + "/item"));
    EXPECT_TRUE(exists_nofollow(t.dirs.info + "/item.trashinfo"));
  }
  // A trashed link is the entry itself, dangling or not: it goes back as the link it was.
  t.fx.symlink(t.fx / "gone", "Trash/files/dangling");
  // The / binds tighter than the +, so the fixture path is joined first and then placed between
  // the two strings.
  t.record("dangling", "Path=" + t.fx / "home/dangling" + "\n");
  EXPECT_TRUE(trash::restore_item_from_trash(t.dirs, "dangling").ok());
  EXPECT_EQ(std::filesystem::read_symlink(t.fx / "home/dangling"), t.fx / "gone");
  EXPECT_FALSE(exists_nofollow(t.dirs.info + "/dangling.trashinfo"));
  // No record at all.
  t.entry("norecord", 1);
  EXPECT_EQ(trash::restore_item_from_trash(t.dirs, "norecord").error(),
            "Could not find original restoration path for this item");
}

TEST(TrashRestore, DecodesCreatesParentsAndNeverReplaces) {
  FixtureTrash t;
  t.entry("a.txt", 4);
  // The last Path line wins, so /nowhere is ignored. The other one decodes %20 to a space and
  // %C3%A9 to the two UTF-8 bytes of one letter, and its parent directories do not exist yet.
  t.record("a.txt", "Path=/nowhere\nPath=" + t.fx / "home/My%20Docs/deep/caf%C3%A9.txt" + "\n");
  ASSERT_TRUE(trash::restore_item_from_trash(t.dirs, "a.txt")) << "restore";
  EXPECT_EQ(read_file(t.fx / "home/My Docs/deep/caf\xC3\xA9.txt"), "xxxx");
  EXPECT_FALSE(exists_nofollow(t.dirs.files + "/a.txt"));
  EXPECT_FALSE(exists_nofollow(t.dirs.info + "/a.txt.trashinfo"));

  // Anything at the target, even a dangling link, stops the restore.
  t.entry("b", 2);
  t.record("b", "Path=" + t.fx / "home/taken" + "\n");
  // A check that follows links would report this target as free, so the restore has to look at the
  // name itself.
  t.fx.symlink(t.fx / "gone", "home/taken");
  EXPECT_EQ(trash::restore_item_from_trash(t.dirs, "b").error(),
            "Restore target '" + t.fx / "home/taken" + "' already exists");
  EXPECT_TRUE(exists_nofollow(t.dirs.files + "/b"));
  EXPECT_TRUE(exists_nofollow(t.dirs.info + "/b.trashinfo"));
}

TEST(TrashEmpty, RemovesLinksNotTargetsAndCountsWhatWentAway) {
  FixtureTrash t;
  t.fx.write_size("outside/precious/data", 1000);
  t.fx.symlink(t.fx / "outside/precious", "Trash/files/link");
  t.record("link", "Path=/x/link\n");
  t.fx.write_size("Trash/files/dir/a", 10);
  // A link below a trashed directory must be unlinked as well, not followed into the outside tree.
  t.fx.symlink(t.fx / "outside/precious", "Trash/files/dir/inner_link");
  t.record("dir", "Path=/x/dir\n");
  t.entry("file", 20);
  // A record whose entry is already gone is cleared along with the others.
  t.record("orphan", "Path=/x/orphan\n");
  t.fx.write("Trash/info/stray.txt", "stray");
  t.fx.mkdir("Trash/info/subdir");
  t.fx.write("Trash/directorysizes", "kept");

  uint64_t freed = trash::empty_all_trash(t.dirs).value();
  // The top-level link counts with its own length, the two files with 10 and 20 bytes. The link
  // inside dir adds nothing, and neither do the 1000 bytes both links lead to.
  EXPECT_EQ(freed, (t.fx / "outside/precious").size() + 10 + 20);
  EXPECT_EQ(read_file(t.fx / "outside/precious/data"), std::string(1000, 'x'));
  EXPECT_EQ(trash::get_trash_overview(t.dirs)->file_count, 0u);
  for (const char* gone : {"link.trashinfo", "dir.trashinfo", "orphan.trashinfo"})
    EXPECT_FALSE(exists_nofollow(t.dirs.info + "/" + gone)) << gone;
  // Only records are ever removed from info/.
  EXPECT_EQ(read_file(t.dirs.info + "/stray.txt"), "stray");
  EXPECT_TRUE(exists_nofollow(t.dirs.info + "/subdir"));
  EXPECT_TRUE(exists_nofollow(t.fx / "Trash/directorysizes"));
}

// A record may go only once its entry is gone; otherwise an entry that could not be removed would
// lose the path it needs for a restore.
TEST(TrashEmpty, KeepsRecordsOfEntriesThatStay) {
  FixtureTrash t;
  t.fx.write_size("Trash/files/stuck/inner", 30);
  t.record("stuck", "Path=/x/stuck\n");
  t.entry("goes", 8);
  t.record("goes", "Path=/x/goes\n");
  if (!lock_directory(t.dirs.files + "/stuck", true)) GTEST_SKIP() << "cannot make a directory unremovable here";
  uint64_t freed = trash::empty_all_trash(t.dirs).value();
  // Unlocked straight after the emptying, before the ASSERT below could leave the test early with
  // the directory still locked.
  lock_directory(t.dirs.files + "/stuck", false);

  // Only the 8 bytes of goes are counted; the 30 bytes still inside stuck are not reported as
  // freed.
  EXPECT_EQ(freed, 8u);
  EXPECT_TRUE(exists_nofollow(t.dirs.files + "/stuck/inner"));
  EXPECT_TRUE(exists_nofollow(t.dirs.info + "/stuck.trashinfo"));
  EXPECT_FALSE(exists_nofollow(t.dirs.info + "/goes.trashinfo"));
  auto overview = trash::get_trash_overview(t.dirs).value();
  ASSERT_EQ(overview.items.size(), 1u);
  EXPECT_EQ(overview.items[0].original_path, "/x/stuck");  // still restorable
}

// The whole round trip through the commands, with the trash that moving to the trash fills.
TEST(TrashCommands, RoundTrip) {
  FixtureDir fx;
  fx.write("home/My Docs/a.txt", "hello");
  const std::string original = fx / "home/My Docs/a.txt";
  auto moved = invoke("execute_cleanup", Json({{"items", {original}}}).dump(), env_for(fx));
  ASSERT_EQ(moved.exit_code, 0) << moved.err;
  ASSERT_EQ(moved.json()["items_removed_count"], 1) << moved.out;

  auto listed = invoke("get_trash_items", "{}", env_for(fx));
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  Json overview = listed.json();
  EXPECT_EQ(overview["file_count"], 1);
  EXPECT_EQ(overview["total_bytes"], 5);
  EXPECT_EQ(overview["total_readable"], "5 B");
  const Json& item = overview["items"][0];
  EXPECT_EQ(item["id"], "a.txt");
  EXPECT_EQ(item["name"], "a.txt");
  // The record holds the escaped form, so the listing shows %20 where the original path has a
  // space.
  EXPECT_EQ(item["original_path"], fx / "home/My%20Docs/a.txt");
  EXPECT_EQ(item["trash_path"], fx / "home/.local/share/Trash/files/a.txt");
  EXPECT_EQ(item["is_dir"], false);
  // The time of the move is not known to the test, so only the shape is checked: date, T and time
  // to the second, with no zone.
  EXPECT_TRUE(std::regex_match(item["deletion_date"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
      << item.dump();

  // rmdir works only on an empty directory, so this confirms that the file has left it, and it
  // makes the restore create the parent again.
  ASSERT_EQ(rmdir((fx / "home/My Docs").c_str()), 0);
  auto restored = invoke("restore_trash_item", R"({"trashId":"a.txt"})", env_for(fx));
  EXPECT_EQ(restored.exit_code, 0) << restored.err;
  EXPECT_EQ(restored.out, "null");
  EXPECT_EQ(read_file(original), "hello");
  EXPECT_FALSE(exists_nofollow(fx / "home/.local/share/Trash/info/a.txt.trashinfo"));

  // The first restore took both the entry and its record away, so a second one fails on the
  // missing entry.
  auto again = invoke("restore_trash_item", R"({"trashId":"a.txt"})", env_for(fx));
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.error_line(), "Trashed item 'a.txt' does not exist");

  for (const char* id : {"..", "x/y", ""}) {
    auto r = invoke("restore_trash_item", Json({{"trashId", id}}).dump(), env_for(fx));
    EXPECT_EQ(r.error_line(), std::string("Trashed item '") + id + "' does not exist");
  }
  // Leaving out trashId altogether is a failure too.
  EXPECT_EQ(invoke("restore_trash_item", "{}", env_for(fx)).exit_code, 1);
}

TEST(TrashCommands, RestoreOntoAnExistingFileTouchesNothing) {
  FixtureDir fx;
  fx.write("home/b.txt", "trashed");
  ASSERT_EQ(invoke("execute_cleanup", Json({{"items", {fx / "home/b.txt"}}}).dump(), env_for(fx)).exit_code, 0);
  fx.write("home/b.txt", "newer");
  auto r = invoke("restore_trash_item", R"({"trashId":"b.txt"})", env_for(fx));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.error_line(), "Restore target '" + fx / "home/b.txt" + "' already exists");
  EXPECT_EQ(read_file(fx / "home/b.txt"), "newer");
  // The older copy keeps its content and its record in the trash, so it can still be restored once
  // the target name is free.
  EXPECT_EQ(read_file(fx / "home/.local/share/Trash/files/b.txt"), "trashed");
  EXPECT_TRUE(exists_nofollow(fx / "home/.local/share/Trash/info/b.txt.trashinfo"));
}

TEST(TrashCommands, EmptyRemovesTheLinkOnly) {
  FixtureDir fx;
  fx.write_size("outside/folder/data", 300);
  fx.symlink(fx / "outside/folder", "home/.local/share/Trash/files/link");
  fx.write("home/.local/share/Trash/info/link.trashinfo", "[Trash Info]\nPath=/x/link\n");
  auto r = invoke("empty_trash", "{}", env_for(fx));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The command prints the freed byte count as a bare number: the link's own length, not the 300
  // bytes behind it.
  EXPECT_EQ(r.out, std::to_string((fx / "outside/folder").size()));
  EXPECT_FALSE(exists_nofollow(fx / "home/.local/share/Trash/files/link"));
  EXPECT_FALSE(exists_nofollow(fx / "home/.local/share/Trash/info/link.trashinfo"));
  EXPECT_EQ(read_file(fx / "outside/folder/data"), std::string(300, 'x'));

  auto listed = invoke("get_trash_items", "{}", env_for(fx));
  // An emptied trash lists exactly like one that never existed.
  EXPECT_EQ(listed.out, R"({"total_bytes":0,"total_readable":"0 B","file_count":0,"items":[]})");
}

TEST(TrashCommands, XdgDataHomeTrashIsTheOneBothSidesUse) {
  FixtureDir fx;
  fx.write("home/c.txt", "abc");
  auto env = env_for(fx);
  // Moving, listing and restoring each have to resolve the trash from this variable; if one of
  // them used the home trash instead, the entry would not be found.
  env["XDG_DATA_HOME"] = fx / "data";
  ASSERT_EQ(invoke("execute_cleanup", Json({{"items", {fx / "home/c.txt"}}}).dump(), env).json()["success"], true);
  EXPECT_TRUE(exists_nofollow(fx / "data/Trash/files/c.txt"));
  auto listed = invoke("get_trash_items", "{}", env).json();
  ASSERT_EQ(listed["file_count"], 1);
  EXPECT_EQ(listed["items"][0]["trash_path"], fx / "data/Trash/files/c.txt");
  EXPECT_EQ(invoke("restore_trash_item", R"({"trashId":"c.txt"})", env).exit_code, 0);
  EXPECT_EQ(read_file(fx / "home/c.txt"), "abc");
}

}  // namespace
