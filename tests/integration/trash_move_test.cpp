// Moving into the user's trash: existence and gate first, exclusive records, names that do not
// collide, and the place the trash view looks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/json.hpp"
#include "platform/result.hpp"
#include "storage/trash_move.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using velmora::test::FixtureDir;
using velmora::test::ScopedEnvVar;

namespace {

std::string verdict(const Status& s) { return s.ok() ? "ok" : s.error(); }

}  // namespace

TEST(MoveToTrash, ExistenceGateAndTrashDirectory) {
  FixtureDir fx;
  fx.mkdir("home");
  fx.write("home/doc.txt", "hello");
  ScopedEnvVar home("HOME", fx / "home");
  ScopedEnvVar data("XDG_DATA_HOME", fx / "data");  // the trash view's rule: $XDG_DATA_HOME/Trash

  EXPECT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/missing.txt")),
            "Path does not exist: " + (fx / "home/missing.txt"));
  fx.symlink("nowhere", "home/dangling");
  EXPECT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/dangling")),
            "Path does not exist: " + (fx / "home/dangling"));
  EXPECT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home")), "Cannot delete user home directory itself");

  ASSERT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/doc.txt")), "ok");
  EXPECT_FALSE(std::filesystem::exists(fx / "home/doc.txt"));
  EXPECT_TRUE(std::filesystem::exists(fx / "data/Trash/files/doc.txt"));
  EXPECT_TRUE(std::filesystem::exists(fx / "data/Trash/info/doc.txt.trashinfo"));
}

TEST(MoveToTrash, ARelativeDataHomeTrashesWhereTheTrashViewLooks) {
  FixtureDir fx;
  fx.write("home/doc.txt", "hello");
  // A relative XDG_DATA_HOME is ignored by the trash rule: the home trash is used, and the
  // trash view lists the entry.
  const std::map<std::string, std::string> env = {{"HOME", fx / "home"}, {"XDG_DATA_HOME", "relative/data"}};
  auto r = velmora::test::invoke("delete_file_safely", Json{{"path", fx / "home/doc.txt"}, {"permanent", false}}.dump(),
                                 env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(fx / "home/doc.txt"));
  EXPECT_TRUE(std::filesystem::exists(fx / "home/.local/share/Trash/files/doc.txt"));
  auto listed = velmora::test::invoke("get_trash_items", "{}", env);
  EXPECT_EQ(listed.json()["file_count"], 1) << listed.out;
}

TEST(MoveToTrash, RecordsAreExclusiveAndNamesDoNotCollide) {
  FixtureDir fx;
  ScopedEnvVar home("HOME", fx / "home");
  ScopedEnvVar data("XDG_DATA_HOME", std::nullopt);
  const std::string trash = fx / "home/.local/share/Trash";
  for (int i = 0; i < 3; ++i) {
    fx.write("home/a.tar.gz", "copy " + std::to_string(i));
    ASSERT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/a.tar.gz")), "ok");
  }
  // A record left without its entry still holds its name.
  fx.write("home/.local/share/Trash/info/b.txt.trashinfo", "[Trash Info]\nPath=/x/b.txt\n");
  fx.write("home/b.txt", "b");
  ASSERT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/b.txt")), "ok");
  for (const char* name : {"a.tar.gz", "a.2.tar.gz", "a.3.tar.gz", "b.2.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(trash + "/files/" + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(trash + "/info/" + std::string(name) + ".trashinfo")) << name;
  }
  std::ifstream in(trash + "/info/a.2.tar.gz.trashinfo");
  std::string record((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + (fx / "home/a.tar.gz") + "\nDeletionDate=", 0), 0u) << record;
  // Bytes outside the plain set are escaped, so the restore finds the place again.
  fx.write("home/sp ace%.txt", "s");
  ASSERT_EQ(verdict(storage::trash_move::move_to_trash(fx / "home/sp ace%.txt")), "ok");
  std::ifstream in2(trash + "/info/sp ace%.txt.trashinfo");
  std::string record2((std::istreambuf_iterator<char>(in2)), {});
  EXPECT_NE(record2.find("/sp%20ace%25.txt\n"), std::string::npos) << record2;
}
