// The names entries take in the trash: numbered on a clash, and cut for a record to fit beside
// them in one directory entry, keeping the extension and whole UTF-8 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.hpp"
#include "storage/trash_move.hpp"

using velmora::storage::trash_move::trash_name;

namespace {

std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TrashName, ShortNamesAreKeptAndNumberedBeforeTheExtension) {
  struct Case {
    std::string base;
    int attempt;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a.txt", 1, "a.txt"},   {"a.txt", 2, "a.2.txt"},     {"a.tar.gz", 3, "a.3.tar.gz"},
      {"notes", 2, "notes.2"}, {".bashrc", 2, ".bashrc.2"}, {std::string(245, 'x'), 1, std::string(245, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(trash_name(c.base, c.attempt), c.expected) << c.base;
}

TEST(TrashName, LongNamesFitWithTheirRecordAndKeepTheExtension) {
  const std::string e = "\xC3\xA9";  // two bytes
  struct Case {
    std::string base;
    int attempt;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::string(250, 'a') + ".txt", 1, std::string(241, 'a') + ".txt"},
      {std::string(250, 'a') + ".txt", 12, std::string(238, 'a') + ".12.txt"},
      {std::string(248, 'b') + ".tar.gz", 2, std::string(236, 'b') + ".2.tar.gz"},
      {std::string(246, 'c'), 1, std::string(245, 'c')},
      // A character is not cut in two: 241 bytes would end inside one.
      {rep(e, 123) + ".txt", 1, rep(e, 120) + ".txt"},
      // A "first dot" extension too long to be one: the last extension is kept instead.
      {std::string(100, 'd') + "." + std::string(150, 'e') + ".pdf", 1,
       std::string(100, 'd') + "." + std::string(140, 'e') + ".pdf"},
      // No extension short enough to keep.
      {std::string(10, 'f') + "." + std::string(244, 'g'), 1,
       std::string(10, 'f') + "." + std::string(234, 'g')},
  };
  for (const auto& c : cases) {
    const std::string got = trash_name(c.base, c.attempt);
    EXPECT_EQ(got, c.expected) << c.base.substr(0, 12) << "... try " << c.attempt;
    EXPECT_LE(got.size() + std::string(".trashinfo").size(), 255u);
    EXPECT_TRUE(velmora::platform::text::is_valid_utf8(got));
  }
}

}  // namespace
