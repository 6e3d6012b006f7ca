// The shared platform helpers: path texts, the owning descriptor and directory reading.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/directory.hpp"
#include "platform/fd.hpp"
#include "platform/paths.hpp"
#include "support/fixture.hpp"

using namespace velmora;

namespace {

// F_GETFD fails on a closed descriptor. The answer only holds while the number has not been handed
// out again, so nothing may be opened between a close and this check.
bool is_open_fd(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(Paths, JoinPath) {
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
  };
  // A slash is added only when the folder is not empty and does not already end in one. Existing
  // double slashes stay as they are.
  const Case cases[] = {
      {"", "a", "a"},  // a relative path stays relative
      {"/", "a", "/a"},
      {"/x", "a", "/x/a"},
      {"/x/", "a", "/x/a"},
      {"//", "a", "//a"},
      {"a/", "b", "a/b"},
      {"rel/dir", "b.txt", "rel/dir/b.txt"},
      {"/x", "a/b", "/x/a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::join_path(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
}

TEST(Paths, LastComponent) {
  // Trailing slashes and "." components are passed over to find the last name. When no name is
  // left, as for "/", "./" or a path ending in "..", the whole text comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"/", "/"},
      {"//", "//"},
      {"a", "a"},
      {"a/", "a"},
      {"//x", "x"},
      {"/a/b", "b"},
      {"/a/b/", "b"},
      {"/a/b//", "b"},
      {"/a/b/.", "b"},
      {"/a/./b", "b"},
      {"./a", "a"},
      {".", "."},
      {"./", "./"},
      {"/.", "/."},
      {"..", ".."},
      {"/a/..", "/a/.."},  // ".." names no entry of its own
      {"/a/../", "/a/../"},
      {"/x/..y", "..y"},
      {"/x/.hidden", ".hidden"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(platform::last_component(path), name) << path;
}

TEST(Paths, ParentPathTidied) {
  struct Case {
    const char* path;
    std::optional<std::string> parent;
  };
  // nullopt means there is no parent, as for an empty path or the root. An empty string is the
  // parent of a single relative name. Repeated slashes and inner "." components disappear, but
  // ".." is removed like a normal name and not resolved, so "/a/.." gives "/a".
  const Case cases[] = {
      {"", std::nullopt},
      {"/", std::nullopt},
      {"//", std::nullopt},
      {"/home", "/"},
      {"/home/", "/"},
      {"//x", "/"},
      {"a/", ""},
      {"/home/user/docs", "/home/user"},
      {"/home//user/./docs/", "/home/user"},
      {"/a/b/.", "/a"},
      {"docs", ""},
      {"docs/a", "docs"},
      {"a/b/", "a"},
      {"./docs", "."},
      {".", ""},
      {"..", ""},
      {"/..", "/"},
      {"/a/..", "/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::parent_path(c.path), c.parent) << c.path;
}

TEST(Paths, ParentPrefixAsWritten) {
  struct Case {
    const char* path;
    std::optional<std::string> parent;
  };
  // The last name and the slashes around it are cut off, and the rest is not tidied: "/a//b/c"
  // keeps its double slash, while "x//y" loses both slashes next to the name.
  const Case cases[] = {
      {"", std::nullopt},
      {"/", std::nullopt},
      {"//", std::nullopt},
      {"/a", "/"},
      {"//x", "/"},
      {"a/", ""},
      {"/a/b.txt", "/a"},
      {"/a/b/", "/a"},
      {"b.txt", ""},
      {"x//y", "x"},
      {"/a/./b", "/a/."},  // unlike parent_path: the text is kept as written
      {"/a//b/c", "/a//b"},
      {"./docs", "."},
      {".", ""},
      {"/..", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::parent_prefix(c.path), c.parent) << c.path;
}

TEST(Paths, IsBelow) {
  struct Case {
    const char* path;
    const char* dir;
    bool below;
  };
  // The path must start with the folder's text and go on with a slash, so "/ab" is not below "/a",
  // and a folder is not below itself. The folder is expected without a trailing slash: "/" and
  // "/a/" match nothing here, although "/a/" as a path counts as below "/a".
  const Case cases[] = {
      {"/a/b", "/a", true},    {"/a/b/c", "/a", true},  {"/a", "/a", false},  {"/ab", "/a", false},
      {"/a/", "/a", true},     {"/a", "/", false},      {"", "", false},      {"/run/media/x", "/run/media", true},
      {"rel/x", "rel", true},  {"/a", "/a/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::is_below(c.path, c.dir), c.below) << c.path << " in " << c.dir;
}

TEST(UniqueFd, OwnsMovesReleasesAndCloses) {
  // The plain numbers are kept, so the test can still ask about a descriptor after its owner has
  // let go of it.
  int raw[2];
  ASSERT_EQ(pipe2(raw, O_CLOEXEC), 0);
  platform::UniqueFd a(raw[0]);
  platform::UniqueFd b(raw[1]);
  EXPECT_TRUE(a.valid());
  EXPECT_TRUE(static_cast<bool>(b));

  // Moving hands the descriptor over without closing it.
  platform::UniqueFd moved(std::move(a));
  EXPECT_EQ(moved.get(), raw[0]);
  // The emptied object holds -1, so its destructor has nothing to close and the number is not
  // closed twice.
  EXPECT_EQ(a.get(), -1);
  EXPECT_TRUE(is_open_fd(raw[0]));

  // Assigning over a held descriptor closes the old one.
  moved = std::move(b);
  EXPECT_EQ(moved.get(), raw[1]);
  EXPECT_EQ(b.get(), -1);
  EXPECT_FALSE(is_open_fd(raw[0]));
  EXPECT_TRUE(is_open_fd(raw[1]));

  // Assigning an object to itself keeps the descriptor open.
  platform::UniqueFd& self = moved;
  moved = std::move(self);
  EXPECT_EQ(moved.get(), raw[1]);
  EXPECT_TRUE(is_open_fd(raw[1]));

  // Resetting to the descriptor already held does not close it.
  moved.reset(raw[1]);
  EXPECT_TRUE(is_open_fd(raw[1]));

  // Released descriptors are the caller's again.
  int given = moved.release();
  EXPECT_EQ(given, raw[1]);
  EXPECT_FALSE(moved.valid());
  EXPECT_TRUE(is_open_fd(given));
  {
    // Takes ownership again, so that the end of this block closes the descriptor and the test
    // leaks nothing.
    platform::UniqueFd again(given);
  }
  EXPECT_FALSE(is_open_fd(given));
}

TEST(UniqueFd, ClosingKeepsErrno) {
  platform::UniqueFd fd(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  // Set after the open and just before the reset, so the value checked below can only have passed
  // through the close. Code that cleans up on a failure can then still report the first error.
  errno = ENOENT;
  fd.reset();
  EXPECT_EQ(errno, ENOENT);
}

TEST(Directory, ReadsEveryEntryAcrossManyBuffersWithoutDots) {
  test::FixtureDir dir;
  // Long names, so the entries fill several getdents buffers.
  std::vector<std::string> expected;
  // The names alone come to about 44,000 bytes, and each entry adds a header of its own.
  for (int i = 0; i < 400; ++i) {
    std::string name = "entry-" + std::to_string(i) + "-" + std::string(100, 'n');
    dir.write(name, "");
    expected.push_back(name);
  }
  dir.mkdir("sub");
  expected.push_back("sub");
  dir.write(".hidden", "");
  expected.push_back(".hidden");
  // The system returns entries in no fixed order, so both lists are sorted before they are
  // compared.
  std::sort(expected.begin(), expected.end());

  std::vector<std::string> names = platform::list_names(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);

  // A small caller buffer is refilled as often as needed, and d_type comes through.
  platform::UniqueFd fd(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  // An entry with such a name takes about 136 bytes, so roughly seven fit at a time. The buffer
  // must hold at least one whole entry, or the kernel refuses the read. The reader only borrows
  // the buffer and the descriptor, so both are declared before it.
  std::vector<char> buffer(1024);
  platform::DirReader reader(fd.get(), buffer.data(), buffer.size());
  std::string_view name;
  unsigned char type;
  size_t count = 0;
  bool saw_sub_as_dir = false;
  while (reader.next(name, type)) {
    ++count;
    // Some file systems do not report types and return DT_UNKNOWN, so that is accepted as well.
    if (name == "sub") saw_sub_as_dir = type == DT_DIR || type == DT_UNKNOWN;
  }
  // next() returns false at the end as well as on a failure, and only error() tells the two apart.
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(count, expected.size());
  EXPECT_TRUE(saw_sub_as_dir);
}

TEST(Directory, MissingOrNotADirectory) {
  test::FixtureDir dir;
  dir.write("file", "x");
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {{dir / "missing", ENOENT}, {dir / "file", ENOTDIR}};
  for (const auto& c : cases) {
    // A failed open is recorded in the object and not thrown. Reading from it then simply yields
    // no entry.
    platform::Directory d(c.path);
    EXPECT_FALSE(d.is_open()) << c.path;
    EXPECT_EQ(d.open_error(), c.error) << c.path;
    std::string_view name;
    unsigned char type;
    EXPECT_FALSE(d.next(name, type)) << c.path;
    EXPECT_TRUE(platform::list_names(c.path).empty()) << c.path;
  }
}
