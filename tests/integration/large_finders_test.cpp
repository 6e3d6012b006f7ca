// get_large_files and get_large_folders through velmora-invoke.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/walker.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using velmora::test::FixtureDir;
using velmora::test::invoke;

namespace {

// Sparse: the size without the blocks.
void sized(const FixtureDir& fx, const std::string& rel, uint64_t size) {
  // The file has to exist before resize_file can extend it.
  fx.write(rel, "");
  std::filesystem::resize_file(fx / rel, size);
}

// For commands that must succeed; a refusal expected by a test goes through invoke directly, since
// this helper reports a non-zero exit code as a failure.
Json call(const std::string& command, const std::string& args, const std::map<std::string, std::string>& env = {}) {
  auto r = invoke(command, args, env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.json();
}

// The paths of an answer relative to `root` ("" for the root itself).
std::vector<std::string> rel_paths(const Json& answer, const std::string& root) {
  std::vector<std::string> out;
  for (const auto& item : answer) {
    std::string p = item["path"];
    // The extra 1 skips the slash: with root "/t", "/t/big" becomes "big". The root must therefore
    // have no trailing slash, and the other paths must lie below it.
    out.push_back(p == root ? "" : p.substr(root.size() + 1));
  }
  return out;
}

// Leaves the object open on purpose: callers append either "}" or further arguments and the brace.
// The path is not escaped, so it must hold no quotes or backslashes.
std::string target(const std::string& path) { return R"({"targetPath":")" + path + "\""; }

}  // namespace

TEST(LargeFiles, WhichFilesAreListed) {
  FixtureDir fx;
  // The minimum is inclusive: with 5000 asked for, this file is listed and the one a byte smaller
  // is not.
  sized(fx, "exact", 5000);
  sized(fx, "one-less", 4999);
  sized(fx, "sub/deeper/big.MP4", 9000);
  sized(fx, ".big.iso", 9000);
  sized(fx, ".cache/inside", 9000);
  sized(fx, "sub/.hidden/inside", 9000);
  // Both links lead to files that qualify under their own paths; following either would add
  // entries to the answer.
  fx.symlink("exact", "link-to-big");
  fx.symlink("sub", "link-to-dir");

  Json answer = call("get_large_files", target(fx.path()) + R"(,"minSizeBytes":5000})");
  EXPECT_EQ(rel_paths(answer, fx.path()), (std::vector<std::string>{"sub/deeper/big.MP4", "exact"}));
  ASSERT_EQ(answer.size(), 2u);
  const Json& big = answer[0];
  std::vector<std::string> keys;
  for (auto it = big.begin(); it != big.end(); ++it) keys.push_back(it.key());
  // The order of the keys is compared too, not just their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "size", "modified", "category", "readable_size"}));
  EXPECT_EQ(big["name"], "big.MP4");
  EXPECT_EQ(big["size"], 9000);
  // The suffix is written in capitals, so the category must not depend on its case.
  EXPECT_EQ(big["category"], "Videos");
  // Units step by 1024: 9000 / 1024 is 8.79, shown with one decimal.
  EXPECT_EQ(big["readable_size"], "8.8 KB");
  EXPECT_TRUE(big["modified"].is_number_integer());
}

TEST(LargeFiles, AHiddenTargetIsSearchedButHiddenNamesBelowItAreNot) {
  FixtureDir fx;
  sized(fx, ".cache/a", 9000);
  sized(fx, ".cache/.b", 9000);
  sized(fx, ".cache/d/c", 9000);
  sized(fx, ".cache/.d/e", 9000);
  Json answer = call("get_large_files", target(fx / ".cache") + R"(,"minSizeBytes":1})");
  std::vector<std::string> got = rel_paths(answer, fx / ".cache");
  // Both files have 9000 bytes, and equal sizes come in walk order, which the test cannot know
  // beforehand.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"a", "d/c"}));
}

TEST(LargeFiles, TargetsThatAreNotDirectories) {
  FixtureDir fx;
  sized(fx, ".alone.iso", 7000);
  // A target that is itself a file is the whole answer, even with a hidden name.
  Json answer = call("get_large_files", target(fx / ".alone.iso") + R"(,"minSizeBytes":7000})");
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0]["path"], fx / ".alone.iso");
  EXPECT_EQ(answer[0]["name"], ".alone.iso");
  EXPECT_EQ(answer[0]["category"], "Archives");

  fx.symlink(".alone.iso", "link");
  answer = call("get_large_files", target(fx / "link") + R"(,"minSizeBytes":7000})");
  EXPECT_EQ(rel_paths(answer, fx.path()), std::vector<std::string>{"link"});  // a link target is followed

  // A missing target gives an empty array and exit code 0, not an error.
  EXPECT_EQ(call("get_large_files", target(fx / "missing") + "}"), Json::array());
}

TEST(LargeFiles, LimitsMinimumAndTies) {
  FixtureDir fx;
  sized(fx, "a", 300);
  sized(fx, "b", 100);
  sized(fx, "c", 100);
  sized(fx, "d", 100);
  sized(fx, "e", 0);
  // Walk order decides among equal sizes.
  std::vector<std::string> walk;
  // The order in which a folder is read depends on the file system, so the expected order is taken
  // from the same walker. The minimum depth of 1 leaves out the target itself.
  storage::walker::Walker w(fx.path(), {.min_depth = 1});
  while (const auto* e = w.next()) {
    // "a" and "e" are left out because their sizes, 300 and 0, fix their places at the two ends.
    if (!e->is_error() && e->name() != "a" && e->name() != "e") walk.emplace_back(e->name());
  }
  struct Case {
    std::string args;
    std::vector<std::string> expected;
  };
  // Limit 3 cuts through the group of equal sizes, so it shows that the files walked first are
  // kept. A null limit behaves like one that was not given.
  const std::vector<Case> cases = {
      {R"(,"minSizeBytes":0,"limit":0})", {}},
      {R"(,"minSizeBytes":0})", {"a", walk[0], walk[1], walk[2], "e"}},
      {R"(,"minSizeBytes":0,"limit":3})", {"a", walk[0], walk[1]}},
      {R"(,"minSizeBytes":1,"limit":null})", {"a", walk[0], walk[1], walk[2]}},
      {R"(,"minSizeBytes":101})", {"a"}},
      {R"(})", {}},  // default minimum 50 MiB
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rel_paths(call("get_large_files", target(fx.path()) + c.args), fx.path()), c.expected) << c.args;
  }
  // A negative limit is refused with an error naming the argument, while 0 above is valid and
  // gives an empty list.
  auto r = invoke("get_large_files", target(fx.path()) + R"(,"limit":-1})");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.error_line().find("`limit`"), std::string::npos) << r.error_line();
}

TEST(LargeFiles, DefaultsToTheHomeDirectoryAnd50MiB) {
  FixtureDir fx;
  // Exactly 50 * 1024 * 1024 bytes, the default minimum; the second file is one byte short of it.
  sized(fx, "home/exact", 52428800);
  sized(fx, "home/less", 52428799);
  Json answer = call("get_large_files", "{}", {{"HOME", fx / "home"}});
  EXPECT_EQ(rel_paths(answer, fx / "home"), std::vector<std::string>{"exact"});
}

TEST(LargeFolders, MeasuresFirstLevelFolders) {
  FixtureDir fx;
  sized(fx, "t/small/a", 10);
  sized(fx, "t/big/x", 500);
  sized(fx, "t/big/.hidden/y", 500);  // hidden content inside a measured folder counts
  fx.mkdir("t/big/empty");
  sized(fx, "t/.git/objects", 9000);
  sized(fx, "t/.local/share", 9000);
  sized(fx, "t/file-in-target", 9000);
  sized(fx, "elsewhere/z", 700);
  // Relative to t, where the link lies, so it leads to the folder beside t. A first-level link to
  // a folder is measured like a folder and reported under the link's path.
  fx.symlink("../elsewhere", "t/link-to-dir");
  fx.symlink("file-in-target", "t/link-to-file");

  Json answer = call("get_large_folders", target(fx / "t") + "}");
  // Largest first: 1000, 700 and 10 bytes. Hidden folders, plain files and the link to a file are
  // absent at this level.
  EXPECT_EQ(rel_paths(answer, fx / "t"), (std::vector<std::string>{"big", "link-to-dir", "small"}));
  ASSERT_EQ(answer.size(), 3u);
  std::vector<std::string> keys;
  for (auto it = answer[0].begin(); it != answer[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "size", "file_count", "folder_count", "readable_size"}));
  EXPECT_EQ(answer[0]["name"], "big");
  EXPECT_EQ(answer[0]["size"], 1000);
  EXPECT_EQ(answer[0]["file_count"], 2);
  // The folders .hidden and empty; the measured folder does not count itself.
  EXPECT_EQ(answer[0]["folder_count"], 2);
  // Still below 1024, so it stays in bytes.
  EXPECT_EQ(answer[0]["readable_size"], "1000 B");
  EXPECT_EQ(answer[1]["size"], 700);
  EXPECT_EQ(answer[1]["file_count"], 1);

  // The limit applies after sorting, so the one folder left is the largest.
  EXPECT_EQ(rel_paths(call("get_large_folders", target(fx / "t") + R"(,"limit":1})"), fx / "t"),
            std::vector<std::string>{"big"});
  EXPECT_EQ(call("get_large_folders", target(fx / "t") + R"(,"limit":0})"), Json::array());
  EXPECT_EQ(call("get_large_folders", target(fx / "missing") + "}"), Json::array());
  EXPECT_EQ(call("get_large_folders", target(fx / "t/file-in-target") + "}"), Json::array());
}

TEST(LargeFolders, EqualSizesKeepReadOrderAndDefaultIsHome) {
  FixtureDir fx;
  for (const char* d : {"d1", "d2", "d3", "d4", "d5", "d6"}) sized(fx, std::string("home/") + d + "/f", 64);
  // One byte more than the six others, so it must come first wherever it stands in the read order.
  sized(fx, "home/d7/f", 65);
  std::vector<std::string> read_order = {"d7"};
  // Limited to the first level, so the walk yields the folders but not the files in them.
  storage::walker::Walker w(fx / "home", {.min_depth = 1, .max_depth = 1});
  while (const auto* e = w.next()) {
    if (!e->is_error() && e->name() != "d7") read_order.emplace_back(e->name());
  }
  Json answer = call("get_large_folders", "{}", {{"HOME", fx / "home"}});
  EXPECT_EQ(rel_paths(answer, fx / "home"), read_order);
}

TEST(LargeFiles, TheUsersTrashIsLeftOut) {
  FixtureDir fx;
  sized(fx, "home/movie.mkv", 9000);
  sized(fx, "data/Trash/files/movie.mkv", 9000);
  sized(fx, "data/Trash/files/other/big.iso", 9500);
  // The target holds both the home and the data folder, so the search would reach the trash if it
  // were not left out.
  const std::string args = target(fx.path()) + R"(,"minSizeBytes":5000})";
  EXPECT_EQ(rel_paths(call("get_large_files", args, {{"XDG_DATA_HOME", fx / "data"}, {"HOME", fx / "home"}}), fx.path()),
            std::vector<std::string>{"home/movie.mkv"});
  // With no absolute XDG_DATA_HOME the trash is the home's (hidden anyway): data/Trash is a folder like others.
  for (const std::string& xdg : {std::string(), std::string("data")}) {
    std::vector<std::string> got =
        rel_paths(call("get_large_files", args, {{"XDG_DATA_HOME", xdg}, {"HOME", fx / "home"}}), fx.path());
    // Two of the files have the same size, so their order in the answer depends on the walk.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"data/Trash/files/movie.mkv", "data/Trash/files/other/big.iso",
                                             "home/movie.mkv"}))
        << xdg;
  }
}
