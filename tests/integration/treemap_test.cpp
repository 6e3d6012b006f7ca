// The treemap hierarchy through velmora-invoke and in process.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/treemap.hpp"
#include "support/fixture.hpp"
#include "support/sequential_scans.hpp"
#include "platform/json.hpp"

using namespace velmora;
using velmora::test::FixtureDir;
using velmora::test::invoke;

namespace {

// Expects the run to succeed and to put no event lines on stderr. The checks are EXPECT because
// ASSERT only works in a function returning void, so after a failed run the caller still goes on
// with whatever stdout held.
Json treemap(const Json& args) {
  auto r = invoke("get_treemap_data", args.dump());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.events().empty());
  return r.json();
}

// Nine plain files, 1207 bytes together: 157 under big, 30 in small.JPG, 1000 in .hidden.txt, two
// empty ones and two of 10. The tests below rely on these sums, so a file added here changes their
// expected numbers.
void make_tree(const FixtureDir& fx) {
  fx.write_size("t/big/a.bin", 100);
  fx.write_size("t/big/inner/b.bin", 50);
  fx.write_size("t/big/.hid/c.bin", 7);
  fx.write_size("t/small.JPG", 30);
  fx.write_size("t/.hidden.txt", 1000);
  fx.write("t/empties/e1", "");
  fx.write("t/empties/e2", "");
  fx.write_size("t/tie1/x", 10);
  fx.write_size("t/tie2/x", 10);
  fx.symlink(fx / "t/small.JPG", "t/link.jpg");
  fx.symlink("nowhere", "t/broken");
}

}  // namespace

TEST(Treemap, DepthZeroMeasuresTheWholeTree) {
  FixtureDir fx;
  make_tree(fx);
  Json root = treemap({{"targetPath", fx / "t"}, {"maxDepth", 0}});
  EXPECT_EQ(root["name"], "t");
  EXPECT_EQ(root["is_dir"], true);
  EXPECT_EQ(root["category"], "Folder");
  EXPECT_EQ(root["value"], 100 + 50 + 7 + 30 + 1000 + 20);  // hidden included, links not
  EXPECT_EQ(root["file_count"], 9);
  EXPECT_TRUE(root["children"].empty());
}

TEST(Treemap, DepthOneListsVisibleChildrenBySize) {
  FixtureDir fx;
  make_tree(fx);
  // Listing children changes the root's own total. It becomes the sum of the listed entries, 157 +
  // 30 + 30 + 20 = 237, so the top-level .hidden.txt drops out with its 1000 bytes and link.jpg
  // adds the 30 bytes of its target. At depth 0 the same folder gives 1207.
  Json root = treemap({{"targetPath", fx / "t"}, {"maxDepth", 1}});
  std::vector<std::string> names;
  for (const auto& c : root["children"]) names.push_back(c["name"]);
  // big (measured whole, hidden inside included), then the link and the file (30 each, read
  // order), the two ties (read order); the empty files' folder and the broken link dropped.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "big");
  EXPECT_EQ(root["children"][0]["value"], 157);
  EXPECT_EQ(root["children"][0]["file_count"], 3);
  EXPECT_TRUE(root["children"][0]["children"].empty());
  // Either 30-byte entry may come first, so the file is picked by name.
  Json file = root["children"][1]["name"] == "small.JPG" ? root["children"][1] : root["children"][2];
  EXPECT_EQ(file["is_dir"], false);
  EXPECT_EQ(file["category"], "Pictures");
  EXPECT_EQ(file["file_count"], 1);
  EXPECT_EQ(root["value"], 157 + 30 + 30 + 20);
  // The empty files count in the root's files though their folder is not listed.
  EXPECT_EQ(root["file_count"], 3 + 1 + 1 + 2 + 2);
}

TEST(Treemap, TargetsAndTexts) {
  FixtureDir fx;
  make_tree(fx);
  Json file = treemap({{"targetPath", fx / "t/small.JPG"}});
  EXPECT_EQ(file["is_dir"], false);
  EXPECT_EQ(file["value"], 30);
  EXPECT_EQ(file["file_count"], 1);
  EXPECT_TRUE(file["children"].empty());

  // The trailing slash must not leave the name empty. e1 and e2 hold no bytes, so they are counted
  // but not listed.
  Json slash = treemap({{"targetPath", fx / "t/empties/"}, {"maxDepth", 2}});
  EXPECT_EQ(slash["name"], "empties");
  EXPECT_EQ(slash["value"], 0);
  EXPECT_EQ(slash["file_count"], 2);
  EXPECT_TRUE(slash["children"].empty());

  auto missing = invoke("get_treemap_data", Json{{"targetPath", fx / "none"}}.dump());
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.error_line(), "Target path '" + (fx / "none") + "' does not exist");

  // With no targetPath the home folder is measured. HOME is changed for the child process only.
  auto home = invoke("get_treemap_data", "{}", {{"HOME", fx / "t/big"}});
  ASSERT_EQ(home.exit_code, 0) << home.err;
  EXPECT_EQ(home.json()["path"], fx / "t/big");
}

TEST(Treemap, DepthClampedTo64) {
  FixtureDir fx;
  std::string rel = "c";
  // The file lies in the 70th n, six folders below the clamp. Its single byte keeps the chain
  // listed, because entries of size zero are dropped.
  for (int i = 0; i < 70; ++i) rel += "/n";
  fx.write_size(rel + "/f.txt", 1);
  fx.symlink(".", "c/loop");
  // 4000000000 fits an unsigned 32-bit number but not a signed one, so the clamp has to work on
  // the unsigned value.
  Json root = treemap({{"targetPath", fx / "c"}, {"maxDepth", 4000000000u}});
  int depth = 0;
  const Json* node = &root;
  while (true) {
    const Json* next = nullptr;
    for (const auto& c : (*node)["children"]) {
      if (c["name"] == "n") next = &c;
    }
    if (!next) break;
    node = next;
    ++depth;
  }
  EXPECT_EQ(depth, 64);  // the node at depth 64 is measured whole
  EXPECT_TRUE((*node)["children"].empty());
  EXPECT_EQ((*node)["value"], 1);
  EXPECT_GE(root["value"], 1);  // the loop adds copies of the file until the path cannot resolve
}

TEST(Treemap, ParallelAnswersAsTheSequentialRecursion) {
  FixtureDir fx;
  make_tree(fx);
  for (int d = 0; d < 20; ++d) {
    for (int f = 0; f < 10; ++f) {
      // Sizes run from 0 to 12 and repeat: d0 and d13 both total 45, so equal folders and empty
      // files take part in the comparison.
      fx.write_size("t/many/d" + std::to_string(d) + "/sub/f" + std::to_string(f), static_cast<size_t>((d * 7 + f) % 13));
    }
  }
  // The files under many lie four levels below t, so depth 10 lists them while 0 to 3 stop at
  // folders that are measured whole.
  for (uint32_t depth : {0u, 1u, 2u, 3u, 10u}) {
    auto seq = test::sequential_treemap(fx / "t", depth);
    auto par = storage::treemap::get_treemap_data_task(fx / "t", depth);
    ASSERT_TRUE(seq.ok() && par.ok());
    EXPECT_EQ(dump_json(storage::to_json(*par)), dump_json(storage::to_json(*seq))) << depth;
  }
}
