#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maintenance/trash.hpp"

namespace trash = velmora::maintenance::trash;

namespace {

std::string show(const std::optional<std::string>& v) { return v ? "[" + *v + "]" : "<none>"; }

TEST(TrashRecordParser, ReadsPathAndDateByLine) {
  struct Case {
    std::string content;
    std::string path;
    std::string date;
  };
  const std::vector<Case> cases = {
      {"[Trash Info]\nPath=/home/u/a.txt\nDeletionDate=2024-01-02T03:04:05\n", "[/home/u/a.txt]",
       "[2024-01-02T03:04:05]"},
      // No header needed; CRLF line ends; a last line without LF.
      {"Path=/a\r\nDeletionDate=2024-01-02T03:04:05", "[/a]", "[2024-01-02T03:04:05]"},
      // The last line of a key wins, also when it is empty.
      {"Path=/first\nPath=/second\n", "[/second]", "<none>"},
      {"Path=/first\nPath=\n", "[]", "<none>"},
      // Keys start at the first column and are case-sensitive; values are not trimmed.
      {" Path=/indented\npath=/lower\nDeletionDate= 2024\n", "<none>", "[ 2024]"},
      {"PathX=/x\nPath==/eq\n", "[=/eq]", "<none>"},
      {"", "<none>", "<none>"},
      {"DeletionDate=2024-05-06T07:08:09\n", "<none>", "[2024-05-06T07:08:09]"},
  };
  for (const auto& c : cases) {
    auto info = trash::parse_trash_info(c.content);
    EXPECT_EQ(show(info.path), c.path) << c.content;
    EXPECT_EQ(show(info.deletion_date), c.date) << c.content;
  }
}

TEST(TrashRestorePath, DecodesEscapesAndRefusesPlacesItDidNotComeFrom) {
  struct Case {
    std::string stored;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/home/u/My%20Docs/a.txt", "[/home/u/My Docs/a.txt]"},
      {"/home/u/100%25", "[/home/u/100%]"},
      {"/home/u/caf%C3%A9", "[/home/u/caf\xC3\xA9]"},
      {"/home/u/%c3%a9", "[/home/u/\xC3\xA9]"},
      // A "%" without two hex digits stays as written.
      {"/home/u/50%", "[/home/u/50%]"},
      {"/home/u/%4", "[/home/u/%4]"},
      {"/home/u/%zz", "[/home/u/%zz]"},
      {"/home/u/.hidden/..x/...", "[/home/u/.hidden/..x/...]"},
      // Relative, dot components (also when escaped) and NUL bytes name no safe target.
      {"a.txt", "<none>"},
      {"", "<none>"},
      {"%2Fetc%2Fpasswd", "[/etc/passwd]"},
      {"/home/u/../../etc/passwd", "<none>"},
      {"/home/u/%2E%2E/x", "<none>"},
      {"/home/u/./x", "<none>"},
      {"/home/u/x/..", "<none>"},
      {"/home/u/a%00b", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(trash::decode_restore_path(c.stored)), c.expected) << c.stored;
}

}  // namespace
