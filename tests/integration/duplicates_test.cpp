// find_duplicates through velmora-invoke, and the search itself where the command cannot reach.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/command_registry.hpp"
#include "core/dispatch.hpp"
#include "core/runtime.hpp"
#include "storage/duplicates.hpp"
#include "storage/walker.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using velmora::test::FixtureDir;
using velmora::test::invoke;

namespace {

// Content that differs from one byte to the next; `seed` picks a different sequence.
std::string pattern(size_t n, unsigned seed) {
  // A linear congruential generator, so the same n and seed give the same bytes each time. The top
  // byte is taken because the low bits of such a generator repeat after short periods. With seed
  // 0, x starts at 1, becomes 1103527590, and the first byte is 65.
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

std::string with_byte_changed(std::string s, size_t at) {
  // XOR with a nonzero value changes the byte whatever it was. The index must be below the size;
  // the string is a copy, so the caller's content stays as it was.
  s[at] ^= 0x5a;
  return s;
}

// Regular files below `root` in the order the walk meets them, relative to root.
std::vector<std::string> walk_order(const std::string& root) {
  // Directory order depends on the file system, so tests take the expected order from a walk of
  // the same tree instead of writing it down.
  std::vector<std::string> out;
  storage::walker::Walker w(root, {.min_depth = 1});
  while (const auto* e = w.next()) {
    if (!e->is_error() && e->type() == storage::walker::Type::regular) out.push_back(e->path().substr(root.size() + 1));
  }
  return out;
}

// The answer's groups as relative paths, in answer order.
std::vector<std::vector<std::string>> groups_of(const Json& answer, const std::string& root) {
  // Cuts root and the slash after it by length alone, so root must be spelled as it was passed to
  // the command and without a trailing slash.
  std::vector<std::vector<std::string>> out;
  for (const auto& g : answer) {
    std::vector<std::string> files;
    for (const auto& f : g["files"]) files.push_back(f["path"].get<std::string>().substr(root.size() + 1));
    out.push_back(files);
  }
  return out;
}

// Both strings are pasted into the JSON as they are: args_tail must begin with a comma, and root
// must hold no quote or backslash.
Json find_in(const std::string& root, const std::string& args_tail = "") {
  auto r = invoke("find_duplicates", R"({"targetPath":")" + root + "\"" + args_tail + "}");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.json();
}

Json find(const FixtureDir& fx, const std::string& args_tail = "") { return find_in(fx.path(), args_tail); }

using Groups = std::vector<std::vector<std::string>>;

}  // namespace

// Each case builds its own fresh tree, so files of one case cannot pair with those of another.
// Order is left out of the comparison here; later tests check it.
TEST(FindDuplicates, WhichFilesMakeAGroup) {
  const std::string k16 = pattern(20000, 1);
  // The change at byte 20000 lies outside both the first 16384 bytes and the last 16384, which
  // start at 23616. Comparing only the two ends would wrongly pair the files.
  const std::string k40 = pattern(40000, 2);
  struct Case {
    const char* what;
    std::function<void(const FixtureDir&)> make;
    std::string args;  // appended to {"targetPath":...
    Groups expected;   // each group's files as a set
  };
  const std::vector<Case> cases = {
      {"1023 bytes: below the default minimum",
       [](const FixtureDir& fx) { fx.write_size("a", 1023); fx.write_size("b", 1023); }, "", {}},
      {"1024 bytes: at the default minimum",
       [](const FixtureDir& fx) { fx.write_size("a", 1024); fx.write_size("b", 1024); }, "", {{"a", "b"}}},
      {"explicit minimum 0 keeps small files",
       [](const FixtureDir& fx) { fx.write("a", "x"); fx.write("b", "x"); }, R"(,"minSizeBytes":0)", {{"a", "b"}}},
      {"null minimum takes the default",
       [](const FixtureDir& fx) { fx.write("a", "x"); fx.write("b", "x"); }, R"(,"minSizeBytes":null)", {}},
      {"empty files never",
       [](const FixtureDir& fx) { fx.write("a", ""); fx.write("b", ""); fx.write("c", ""); }, R"(,"minSizeBytes":0)", {}},
      {"hidden directories and files are searched",
       [](const FixtureDir& fx) { fx.write_size(".cache/a", 2000); fx.write_size(".b", 2000); fx.write_size("d/.git/c", 2000); },
       "", {{".cache/a", ".b", "d/.git/c"}}},
      {"links are neither listed nor followed",
       [](const FixtureDir& fx) {
         // There is only one real file, so a group could appear only if one of the links were
         // listed or followed.
         fx.write_size("d/a", 3000);
         fx.symlink("d/a", "link-to-file");
         fx.symlink("d", "link-to-dir");
       }, "", {}},
      {"a link beside a real copy: the copies only",
       [](const FixtureDir& fx) {
         fx.write_size("d/a", 3000);
         fx.write_size("e/b", 3000);
         fx.symlink("d/a", "link");
       }, "", {{"d/a", "e/b"}}},
      {"20,000 bytes differing after byte 16384",
       [&](const FixtureDir& fx) { fx.write("a", k16); fx.write("b", with_byte_changed(k16, 17000)); }, "", {}},
      {"40,000 bytes differing in the middle only",
       [&](const FixtureDir& fx) { fx.write("a", k40); fx.write("b", with_byte_changed(k40, 20000)); }, "", {}},
      {"40,000 bytes differing in the last byte",
       [&](const FixtureDir& fx) { fx.write("a", k40); fx.write("b", with_byte_changed(k40, 39999)); fx.write("c", k40); },
       "", {{"a", "c"}}},
      {"same size, two contents: two groups",
       [&](const FixtureDir& fx) {
         // All four files have the same size, so size alone would give one group of four; the
         // change at byte 10 has to split them into two pairs.
         fx.write("a1", k40); fx.write("b1", with_byte_changed(k40, 10));
         fx.write("a2", k40); fx.write("b2", with_byte_changed(k40, 10));
       }, "", {{"a1", "a2"}, {"b1", "b2"}}},
      {"hard links are one file",
       [](const FixtureDir& fx) {
         fx.write_size("a", 5000);
         // A failed ASSERT inside the lambda leaves only the lambda; the test records the failure
         // and still runs the search for this case.
         ASSERT_EQ(link((fx / "a").c_str(), (fx / "b").c_str()), 0);
       }, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDir fx;
    c.make(fx);
    Groups got = groups_of(find(fx, c.args), fx.path());
    // Members are sorted before the groups are, because groups compare by their first members; the
    // other way round, equal sets could end up in different order.
    for (auto& g : got) std::sort(g.begin(), g.end());
    Groups want = c.expected;
    for (auto& g : want) std::sort(g.begin(), g.end());
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST(FindDuplicates, AHardLinkedFileCountsUnderItsFirstName) {
  FixtureDir fx;
  fx.write_size("d/a", 5000);
  ASSERT_EQ(link((fx / "d/a").c_str(), (fx / "d/b").c_str()), 0);
  fx.write_size("copy", 5000);
  std::vector<std::string> order = walk_order(fx.path());
  // The walk decides which name of the linked file counts. If it meets d/b, copy, d/a, the
  // expected group is d/b, copy, and the later d/a is dropped.
  std::vector<std::string> expected;  // the copy and whichever name of d/a the walk met first
  bool linked_seen = false;
  for (const auto& p : order) {
    if (p == "copy") {
      expected.push_back(p);
    } else if (!linked_seen) {
      expected.push_back(p);
      linked_seen = true;
    }
  }
  EXPECT_EQ(groups_of(find(fx), fx.path()), Groups{expected});
}

// Calls the grouping directly with made-up device and inode numbers, so no bind mount, and so no
// special rights, are needed.
TEST(FindDuplicates, OneFileReachedUnderTwoPathsIsNotItsOwnDuplicate) {
  // As through a bind mount: two paths, one (device, inode). An unknown identity (inode 0)
  // never merges files.
  FixtureDir fx;
  fx.write_size("a", 4000);
  fx.write_size("b", 4000);
  fx.write_size("c", 4000);
  using storage::duplicates::SizedFile;
  struct Case {
    std::vector<SizedFile> files;
    // Members are positions in the input list, not in what is left after merging. In the second
    // case b is dropped as another path to a, and the group is {0, 2}, not {0, 1}. In the third,
    // inode 7 on two devices means two files.
    std::vector<std::vector<size_t>> expected;
  };
  const std::vector<Case> cases = {
      {{{fx / "a", 4000, 1, 7}, {fx / "b", 4000, 1, 7}}, {}},
      {{{fx / "a", 4000, 1, 7}, {fx / "b", 4000, 1, 7}, {fx / "c", 4000, 1, 8}}, {{0, 2}}},
      {{{fx / "a", 4000, 1, 7}, {fx / "b", 4000, 2, 7}}, {{0, 1}}},
      {{{fx / "a", 4000, 0, 0}, {fx / "b", 4000, 0, 0}}, {{0, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<size_t>> got;
    for (const auto& g : storage::duplicates::group_identical_files(c.files)) got.push_back(g.members);
    // The address difference prints the index of the failing case.
    EXPECT_EQ(got, c.expected) << (&c - cases.data());
  }
}

TEST(FindDuplicates, GroupFieldsOriginalAndHash) {
  FixtureDir fx;
  // SHA-256 of one million "a" (FIPS 180-4).
  const std::string sha = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  fx.write_size("x/one", 1000000, 'a');
  fx.write_size("y/two", 1000000, 'a');
  fx.write_size("three", 1000000, 'a');
  // Same size but other content, so it must stay out of the group; it is also filtered out of the
  // expected order below.
  fx.write_size("other", 1000000, 'b');
  // UTIME_OMIT leaves the access time alone and only the modification time is set. This has to
  // follow the write, which would set the time anew.
  ASSERT_EQ(utimensat(AT_FDCWD, (fx / "three").c_str(),
                      std::array<timespec, 2>{timespec{0, UTIME_OMIT}, timespec{1700000000, 0}}.data(), 0), 0);

  Json answer = find(fx);
  ASSERT_EQ(answer.size(), 1u) << answer.dump();
  const Json& g = answer[0];
  std::vector<std::string> keys;
  for (auto it = g.begin(); it != g.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"hash", "size", "reclaimable_size", "files"}));
  EXPECT_EQ(g["hash"], sha);
  EXPECT_EQ(g["size"], 1000000);
  // One of the three copies is kept, so 2 x 1000000 bytes can be won back.
  EXPECT_EQ(g["reclaimable_size"], 2000000);

  std::vector<std::string> order;
  for (const auto& p : walk_order(fx.path())) if (p != "other") order.push_back(p);
  ASSERT_EQ(g["files"].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Json& f = g["files"][i];
    std::vector<std::string> fkeys;
    for (auto it = f.begin(); it != f.end(); ++it) fkeys.push_back(it.key());
    EXPECT_EQ(fkeys, (std::vector<std::string>{"path", "name", "size", "modified", "hash", "is_original", "selected"}));
    EXPECT_EQ(f["path"], fx / order[i]);
    EXPECT_EQ(f["name"], std::filesystem::path(order[i]).filename().string());
    EXPECT_EQ(f["size"], 1000000);
    EXPECT_EQ(f["hash"], sha);
    // The first file the walk meets is the original and stays unselected; the others are
    // preselected. Which name comes first may differ between file systems, so the check goes by
    // position.
    EXPECT_EQ(f["is_original"], i == 0);
    EXPECT_EQ(f["selected"], i != 0);
    if (order[i] == "three") {
      EXPECT_EQ(f["modified"], 1700000000);
    } else {
      // The other files carry the time at which the test wrote them, so only the type can be
      // checked.
      EXPECT_TRUE(f["modified"].is_number_integer());
    }
  }
}

TEST(FindDuplicates, GroupsByReclaimableSizeThenWalkOrder) {
  FixtureDir fx;
  // Reclaimable sizes: p 2 x 3000, q 1 x 6000 (a tie), r 3 x 4000.
  for (int i = 0; i < 3; ++i) fx.write("p" + std::to_string(i), pattern(3000, 1));
  fx.write("q0", pattern(6000, 2));
  fx.write("q1", pattern(6000, 2));
  fx.write("r0", pattern(4000, 3));
  fx.write("r1", pattern(4000, 3));
  fx.write("r2", pattern(4000, 3));
  fx.write("r3", pattern(4000, 3));
  Json answer = find(fx);
  ASSERT_EQ(answer.size(), 3u);
  std::vector<uint64_t> reclaim;
  for (const auto& g : answer) reclaim.push_back(g["reclaimable_size"].get<uint64_t>());
  // Four r files give 3 x 4000 = 12000 and come first, though q has the larger files; p and q tie
  // at 6000.
  EXPECT_EQ(reclaim, (std::vector<uint64_t>{12000, 6000, 6000}));
  EXPECT_EQ(answer[0]["files"].size(), 4u);

  // The two tied groups keep the order in which the walk met their first files; every group
  // lists its files in walk order.
  std::vector<std::string> order = walk_order(fx.path());
  // A path the walk did not meet gets the position past the end, so it would sort behind all the
  // known ones.
  auto pos = [&](const std::string& rel) { return std::find(order.begin(), order.end(), rel) - order.begin(); };
  Groups got = groups_of(answer, fx.path());
  EXPECT_LT(pos(got[1][0]), pos(got[2][0]));
  for (const auto& g : got) EXPECT_TRUE(std::is_sorted(g.begin(), g.end(), [&](auto& a, auto& b) { return pos(a) < pos(b); }));
}

// An existing target that is no directory succeeds with an empty list, while a missing one fails
// with exit code 1 and a message.
TEST(FindDuplicates, TargetsThatAreNotDirectories) {
  FixtureDir fx;
  fx.write_size("file", 5000);
  auto r = invoke("find_duplicates", R"({"targetPath":")" + (fx / "file") + "\"}");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "[]");

  r = invoke("find_duplicates", R"({"targetPath":")" + (fx / "missing") + "\"}");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.error_line(), "Directory does not exist: " + (fx / "missing"));

  fx.write_size("dir/a", 3000);
  fx.write_size("dir/b", 3000);
  fx.symlink("dir", "link");  // a target that is a link is followed
  // Paths must come back under the link's own name. Had the target been resolved to dir, cutting
  // by the length of the link's path would leave an empty string instead of "a".
  Groups got = groups_of(find_in(fx / "link"), fx / "link");
  ASSERT_EQ(got.size(), 1u);
  std::sort(got[0].begin(), got[0].end());
  EXPECT_EQ(got[0], (std::vector<std::string>{"a", "b"}));

  r = invoke("find_duplicates", R"({"targetPath":5})");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.error_line().find("`targetPath`"), std::string::npos) << r.error_line();
}

// The pair c and d is below 1024 bytes, so this also shows that the default minimum applies when
// no argument is given.
TEST(FindDuplicates, DefaultsToTheHomeDirectory) {
  FixtureDir fx;
  fx.write_size("home/a", 1024);
  fx.write_size("home/b", 1024);
  fx.write_size("home/c", 100);
  fx.write_size("home/d", 100);
  auto r = invoke("find_duplicates", "{}", {{"HOME", fx / "home"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Groups got = groups_of(r.json(), fx / "home");
  ASSERT_EQ(got.size(), 1u);
  std::sort(got[0].begin(), got[0].end());
  EXPECT_EQ(got[0], (std::vector<std::string>{"a", "b"}));
}

TEST(FindDuplicates, TwoConcurrentCallsAreBothAnswered) {
  FixtureDir fx;
  // Each directory has its own size and seed, giving 20 groups of three. Their reclaimable sizes,
  // 2 x (2000 + d), all differ, so no ties arise in the order of the answer.
  for (int d = 0; d < 20; ++d) {
    for (int i = 0; i < 3; ++i) fx.write("d" + std::to_string(d) + "/f" + std::to_string(i), pattern(2000 + d, d));
  }
  auto dispatcher = app::create_dispatcher(app::SharedStates{}, [](const std::string&, const std::string&) {});
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<Answer> answers;
  std::string args = R"({"targetPath":")" + fx.path() + "\"}";
  for (int i = 0; i < 2; ++i) {
    // The callback refers to locals of this test and appends without a lock, so it relies on the
    // answers being delivered one at a time, while the loop below runs.
    ASSERT_TRUE(dispatcher->dispatch("find_duplicates", args, [&](const Answer& a) {
      answers.push_back(a);
      if (answers.size() == 2) g_main_loop_quit(loop);
    }));
  }
  // Returns once the second answer quits the loop; if one answer were lost, the test would hang
  // here instead of failing.
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  // Comes before the end of the scope, where the dispatcher and the fixture's files go away.
  core::runtime::join_background();
  ASSERT_EQ(answers.size(), 2u);
  for (const Answer& a : answers) {
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(Json::parse(a.body).size(), 20u);
  }
  EXPECT_EQ(answers[0].body, answers[1].body);
}

TEST(FindDuplicates, TheUsersTrashIsLeftOut) {
  // The trash the trash view lists: $XDG_DATA_HOME/Trash when that is absolute, else the home's.
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;  // "@" stands for the fixture path
    // Only the found groups are sorted below, so the names here must be written in sorted order
    // already.
    Groups expected;
  };
  const std::vector<Case> cases = {
      {"XDG_DATA_HOME absolute", {{"XDG_DATA_HOME", "@/data"}, {"HOME", "@/home"}},
       {{"home/.local/share/Trash/files/doc", "home/doc"}}},
      {"XDG_DATA_HOME unset", {{"XDG_DATA_HOME", ""}, {"HOME", "@/home"}}, {{"data/Trash/files/doc", "home/doc"}}},
      {"XDG_DATA_HOME relative", {{"XDG_DATA_HOME", "data"}, {"HOME", "@/home"}},
       {{"data/Trash/files/doc", "home/doc"}}},
  };
  const std::string content = pattern(5000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDir fx;
    // Three identical copies exist in each case; the one in the trash that applies must vanish,
    // which leaves exactly two. A relative XDG_DATA_HOME does not count, so there data/Trash is an
    // ordinary folder and the home's trash is left out.
    fx.write("home/doc", content);
    fx.write("data/Trash/files/doc", content);
    fx.write("data/Trash/info/doc.trashinfo", "[Trash Info]\nPath=/x/doc\n");
    fx.write("home/.local/share/Trash/files/doc", content);
    std::map<std::string, std::string> env;
    // "@/data" becomes the fixture path followed by "/data"; a value without "@", such as the
    // relative "data", is passed on unchanged.
    for (const auto& [k, v] : c.env) env[k] = v.starts_with('@') ? fx.path() + v.substr(1) : v;
    auto r = invoke("find_duplicates", R"({"targetPath":")" + fx.path() + "\"}", env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Groups got = groups_of(r.json(), fx.path());
    for (auto& g : got) std::sort(g.begin(), g.end());
    EXPECT_EQ(got, c.expected);
  }

  // Chosen as the target, the trash itself is searched.
  FixtureDir fx;
  // If the trash were left out here as well, both copies would be gone and the answer empty.
  fx.write("data/Trash/files/a", content);
  fx.write("data/Trash/files/b", content);
  // The slash binds tighter than the plus, so the fixture path is joined with "data/Trash" before
  // the JSON text is put together.
  auto r = invoke("find_duplicates", R"({"targetPath":")" + fx / "data/Trash" + "\"}", {{"XDG_DATA_HOME", fx / "data"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Groups got = groups_of(r.json(), fx / "data/Trash");
  for (auto& g : got) std::sort(g.begin(), g.end());
  EXPECT_EQ(got, (Groups{{"files/a", "files/b"}}));
}
