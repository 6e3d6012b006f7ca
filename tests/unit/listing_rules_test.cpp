// The path and name rules of directory listings.
#include <gtest/gtest.h>

#include "storage/listing.hpp"

using namespace velmora::storage::listing;
using velmora::storage::FileItem;

TEST(Extension, Rules) {
  struct Case {
    std::string name;
    std::optional<std::string> ext;
  };
  // The last dot splits the name, but a dot in first place does not count, so ".bashrc" has no
  // extension while "..x" has "x". "notes." yields an empty extension, which differs from nullopt.
  // Invalid UTF-8 matters only after the dot.
  const Case cases[] = {
      {"a.txt", "txt"},
      {"archive.TAR.GZ", "GZ"},
      {".bashrc", std::nullopt},
      {"Makefile", std::nullopt},
      {"notes.", ""},
      {"..x", "x"},
      {".hidden.md", "md"},
      {"bad.\xff\xfe", std::nullopt},
      {"\xff.png", "png"},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_of(c.name), c.ext) << c.name;
}

TEST(ListingOrder, DirectoriesFirstThenLargerFirstStable) {
  auto item = [](std::string name, uint64_t size, bool dir) {
    FileItem f;
    f.name = std::move(name);
    f.size = size;
    f.is_dir = dir;
    return f;
  };
  // Equal sizes sit apart in the input, d1 and d3 at 4096 and tie-a and tie-b at 50, so an
  // unstable sort could swap them.
  std::vector<FileItem> items = {item("small", 1, false), item("d1", 4096, true), item("big", 900, false),
                                 item("tie-a", 50, false), item("d2", 8192, true), item("tie-b", 50, false),
                                 item("d3", 4096, true)};
  sort_listing_items(items);
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.name);
  EXPECT_EQ(names, (std::vector<std::string>{"d2", "d1", "d3", "big", "tie-a", "tie-b", "small"}));
}
