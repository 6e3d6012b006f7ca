// execute_cleanup through velmora-invoke on a fixture home (the trash lands in the fixture too).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "maintenance/cleanup.hpp"
#include "support/files.hpp"
#include "support/fixture.hpp"

using namespace velmora::test;
using velmora::Json;
namespace fs = std::filesystem;

namespace {

// With XDG_DATA_HOME empty the trash is expected at its default place below the fixture's home,
// which is where the tests look for it.
std::map<std::string, std::string> env_for(const FixtureDir& fx) {
  return {{"HOME", fx / "home"}, {"XDG_DATA_HOME", ""}, {"VELMORA_TEMP_DIR", fx / "tmp"}};
}

Json run(const FixtureDir& fx, const Json& args) {
  auto r = invoke("execute_cleanup", args.dump(), env_for(fx));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.json();
}

// Three of the eight entries are removed: the link, big.bin and the cache folder. The missing path
// and the second mention of big.bin are neither counted nor reported, while the three refused
// paths each give an error.
TEST(CleanupExecution, MixedListDeletedForGood) {
  FixtureDir fx;
  fx.write_size("home/big.bin", 1000);
  fx.write_size("home/cache/a", 30);
  fx.write_size("home/cache/sub/b", 12);
  fx.write_size("outside/keep/data", 500);
  fx.symlink(fx / "outside/keep", "home/link_to_dir");
  fx.symlink(fx / "outside/keep/data", "home/cache/link_inside");
  // A symbolic link's own size is the length of the target path stored in it, so this text gives
  // the bytes expected for the link.
  const std::string link_target = fx / "outside/keep";

  Json j = run(fx, {{"items",
                     {"/etc", fx / "home/missing", fx / "home/link_to_dir", fx / "home/big.bin",
                      fx / "home/big.bin", "relative/path", fx / "home", fx / "home/cache"}},
                    {"moveToTrash", false}});
  // A refused path is enough to make success false, even though other entries were removed.
  EXPECT_EQ(j["success"], false);
  EXPECT_EQ(j["items_removed_count"], 3);
  // The link counts by its own size, the directory by its regular files.
  EXPECT_EQ(j["freed_bytes"], link_target.size() + 1000 + 42);
  // The errors stand in the order of the request. The slash binds tighter than the plus, so the
  // home's path is built first and then joined with the text around it.
  EXPECT_EQ(j["errors"], Json({"Skipped '/etc': Path '/etc' is inside protected system location '/etc'",
                                "Skipped 'relative/path': Path is not absolute",
                                "Skipped '" + fx / "home" + "': Cannot delete user home directory itself"}));

  EXPECT_FALSE(exists_nofollow(fx / "home/link_to_dir"));
  EXPECT_FALSE(exists_nofollow(fx / "home/big.bin"));
  EXPECT_FALSE(exists_nofollow(fx / "home/cache"));
  EXPECT_TRUE(exists_nofollow(fx / "outside/keep/data"));  // never followed
  EXPECT_TRUE(exists_nofollow("/etc"));
  EXPECT_FALSE(exists_nofollow(fx / "home/.local/share/Trash/files"));  // nothing trashed
}

TEST(CleanupExecution, TrashByDefault) {
  // The option left out, null and true must all mean the trash; only an explicit false deletes for
  // good.
  for (const char* args : {R"({"items":[%s]})", R"({"items":[%s],"moveToTrash":null})",
                           R"({"items":[%s],"moveToTrash":true})"}) {
    // Made anew in each round, because the round before has moved its file away.
    FixtureDir fx;
    fx.write_size("home/old/report.pdf", 2048);
    // Dumping the path as JSON adds the quotes and escapes, so it can be put into the raw argument
    // text as it is.
    std::string quoted = Json(fx / "home/old/report.pdf").dump();
    char buf[4096];
    snprintf(buf, sizeof buf, args, quoted.c_str());
    auto r = invoke("execute_cleanup", buf, env_for(fx));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"success":true,"freed_bytes":2048,"freed_readable":"2.0 KB","items_removed_count":1,"errors":[]})")
        << args;
    EXPECT_FALSE(exists_nofollow(fx / "home/old/report.pdf"));
    EXPECT_TRUE(exists_nofollow(fx / "home/.local/share/Trash/files/report.pdf"));
    EXPECT_TRUE(exists_nofollow(fx / "home/.local/share/Trash/info/report.pdf.trashinfo"));
  }
}

// An empty list is a success with nothing done. A missing list, a list of the wrong type and a
// flag that is not a boolean are refused with exit code 1 and nothing on standard output.
TEST(CleanupExecution, EmptyListsAndBadArguments) {
  FixtureDir fx;
  auto r = invoke("execute_cleanup", R"({"items":[]})", env_for(fx));
  EXPECT_EQ(r.out, R"({"success":true,"freed_bytes":0,"freed_readable":"0 B","items_removed_count":0,"errors":[]})");
  for (const char* bad : {"{}", R"({"items":"x"})", R"({"items":[],"moveToTrash":"no"})"}) {
    auto e = invoke("execute_cleanup", bad, env_for(fx));
    EXPECT_EQ(e.exit_code, 1) << bad;
    EXPECT_EQ(e.out, "");
  }
}

TEST(CleanupExecution, NulBytesAndDotDotNeverReachAnotherFile) {
  FixtureDir fx;
  fx.write_size("home/keep", 10);
  fx.write_size("home/dir/inner", 10);
  // "home/keep\0junk" would be "home/keep" to the system.
  std::string nul_path = fx / "home/keep";
  // The length has to be given, since a string built from the bare literal would end at the NUL
  // and add nothing.
  nul_path += std::string("\0junk", 5);
  auto result = velmora::maintenance::cleanup::execute_safe_cleanup({nul_path}, false);
  ASSERT_EQ(result.errors.size(), 1u);
  // The message carries the whole path, the NUL and the text after it included; comparing
  // std::string values looks at those bytes too.
  EXPECT_EQ(result.errors[0], "Skipped '" + nul_path + "': Path contains a NUL byte");
  EXPECT_TRUE(exists_nofollow(fx / "home/keep"));

  // A path ending in ".." names its grandparent directory, which goes as a whole.
  fx.mkdir("home/dir/sub");
  // home/dir/sub/.. is home/dir, so the file inner goes with it, while home/keep beside it must
  // stay.
  Json j = run(fx, {{"items", {fx / "home/dir/sub/.."}}, {"moveToTrash", false}});
  EXPECT_EQ(j["success"], true) << j.dump();
  EXPECT_FALSE(exists_nofollow(fx / "home/dir"));
  EXPECT_TRUE(exists_nofollow(fx / "home/keep"));
}

// To the system a trailing slash on a link means the folder behind it. The cleanup must still
// remove the link itself and leave that folder's data alone.
TEST(CleanupExecution, LinkWithTrailingSlashRemovesOnlyTheLink) {
  FixtureDir fx;
  fx.write_size("outside/data", 64);
  fx.symlink(fx / "outside", "home/link");
  Json j = run(fx, {{"items", {fx / "home/link/"}}, {"moveToTrash", false}});
  EXPECT_EQ(j["items_removed_count"], 1) << j.dump();
  EXPECT_FALSE(exists_nofollow(fx / "home/link"));
  EXPECT_TRUE(exists_nofollow(fx / "outside/data"));
}

// The entry that cannot be removed stands in the middle, so a cleanup that gave up at the first
// error would leave home/third behind.
TEST(CleanupExecution, OneFailureDoesNotStopTheOthers) {
  FixtureDir fx;
  fx.write_size("home/first", 10);
  fx.write_size("home/locked/stuck", 20);
  fx.write_size("home/third", 30);
  if (!lock_directory(fx / "home/locked", true)) GTEST_SKIP() << "cannot make a directory unremovable here";
  Json j = run(fx, {{"items", {fx / "home/first", fx / "home/locked/stuck", fx / "home/third"}},
                    {"moveToTrash", false}});
  // Unlocked before the checks, so that the folder can be removed again even if an ASSERT ends the
  // test early.
  lock_directory(fx / "home/locked", false);
  EXPECT_EQ(j["success"], false);
  EXPECT_EQ(j["items_removed_count"], 2);
  // 10 bytes of first and 30 of third; the 20 of the stuck file must not be counted as freed.
  EXPECT_EQ(j["freed_bytes"], 40);
  ASSERT_EQ(j["errors"].size(), 1u);
  // Only the start of the message is compared, since the reason after it depends on the system.
  const std::string prefix = "Failed to delete '" + fx / "home/locked/stuck" + "': ";
  EXPECT_EQ(j["errors"][0].get<std::string>().substr(0, prefix.size()), prefix) << j.dump();
  EXPECT_TRUE(exists_nofollow(fx / "home/locked/stuck"));
  EXPECT_FALSE(exists_nofollow(fx / "home/first"));
  EXPECT_FALSE(exists_nofollow(fx / "home/third"));
}

}  // namespace
