// Digests of file contents: the partial windows, the full hash and the side-by-side reading.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "storage/hashing.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::storage::hashing;
using velmora::test::FixtureDir;

namespace {

// FIPS 180-4 test vectors.
const char* kShaEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const char* kShaAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char* kShaMillionA = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

// Bytes that differ from one position to the next, so a window at the wrong offset shows.
std::string pattern(size_t n, unsigned seed = 1) {
  // The bytes depend only on n and seed, so a failing case can be repeated exactly. The arithmetic
  // is unsigned and wraps around, which is well defined.
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of a generator of this kind repeat after short
    // periods.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// ASSERT macros cannot be used in a function that returns a value, so a failure is recorded with
// EXPECT and an empty string is returned, which no digest equals.
std::string full(const std::string& path) {
  auto r = calculate_full_hash(path);
  EXPECT_TRUE(r) << r.error();
  return r ? *r : std::string();
}

}  // namespace

TEST(Hashing, FullHashMatchesKnownDigests) {
  FixtureDir fx;
  fx.write("empty", "");
  fx.write("abc", "abc");
  fx.write_size("million", 1000000, 'a');
  EXPECT_EQ(full(fx / "empty"), kShaEmpty);
  EXPECT_EQ(full(fx / "abc"), kShaAbc);
  EXPECT_EQ(full(fx / "million"), kShaMillionA);
}

TEST(Hashing, PartialHashWindows) {
  FixtureDir fx;
  struct Case {
    size_t size;
    std::string expected_bytes_of;  // which bytes the partial digest must cover
    bool whole_file;
  };
  // Sizes around the window (16384) and the tail threshold (32768).
  for (size_t size : {1ul, 1024ul, 16383ul, 16384ul, 16385ul, 20000ul, 32768ul, 32769ul, 40000ul, 1000000ul}) {
    // Seeding with the size gives each file its own content.
    std::string content = pattern(size, static_cast<unsigned>(size));
    std::string name = "f" + std::to_string(size);
    fx.write(name, content);
    // Builds the bytes that the partial digest should cover: the first 16384, plus the last 16384
    // once the size exceeds 32768. At 20000 the final 3616 bytes are left out; at 32769 the tail
    // starts at 16385 and just one byte is skipped.
    std::string covered = content.substr(0, 16384);
    if (size > 32768) covered += content.substr(size - 16384);
    fx.write(name + ".covered", covered);

    auto p = partial_hash(fx / name);
    ASSERT_TRUE(p) << p.error();
    // Hashing the covered bytes as a file of their own gives the reference value, so no digests
    // need to be listed for these sizes.
    EXPECT_EQ(p->hex, full(fx / (name + ".covered"))) << size;
    // Only up to 16384 bytes does the partial digest stand for the whole file; for larger sizes
    // equal partial digests do not prove equal contents.
    EXPECT_EQ(p->whole_file, size <= 16384) << size;
    EXPECT_EQ(*calculate_partial_hash(fx / name), p->hex);
    if (p->whole_file) {
      EXPECT_EQ(p->hex, full(fx / name));
    }
  }
}

TEST(Hashing, RefusesWhatIsNotARegularFile) {
  FixtureDir fx;
  fx.write("file", "abc");
  // The target is a regular file, but the link must be refused all the same.
  fx.symlink("file", "link");
  fx.mkdir("dir");
  ASSERT_EQ(mkfifo((fx / "fifo").c_str(), 0600), 0);  // must not hang waiting for a writer
  for (const char* name : {"link", "dir", "fifo", "missing"}) {
    EXPECT_FALSE(calculate_full_hash(fx / name)) << name;
    EXPECT_FALSE(calculate_partial_hash(fx / name)) << name;
    std::string path = fx / name;
    // The joint function has no error result; a file it cannot read gets an empty string in its
    // position.
    EXPECT_EQ(full_hashes_together({&path}, false), std::vector<std::string>{""}) << name;
  }
}

TEST(Hashing, SideBySideGivesEachFilesOwnFullHash) {
  FixtureDir fx;
  const size_t n = 700000;  // several read chunks
  std::string a = pattern(n, 7);
  std::string b = a;
  // Same size as a and equal up to the last byte, so the difference shows only when the files are
  // read to the end.
  b[n - 1] ^= 1;  // differs in the last byte only
  std::string c = a;
  c[300000] ^= 1;  // differs in the middle
  fx.write("a1", a);
  fx.write("a2", a);
  fx.write("a3", a);
  fx.write("b", b);
  fx.write("c1", c);
  fx.write("c2", c);
  fx.write("short", a.substr(0, n - 5));
  fx.write("small", "abc");

  struct Case {
    std::vector<std::string> names;
    bool only_shared;
    std::vector<std::string> expected;  // name whose full hash is expected, "" for none
  };
  // With only_shared set, a file in these groups gets its digest only if another entry has the
  // same content: a1 beside b yields nothing for either, while c1 and c2 form a second pair next
  // to a1 and a2. A missing file leaves the others' answers unchanged, and a path listed twice
  // matches itself.
  const std::vector<Case> cases = {
      {{"a1", "a2", "a3"}, true, {"a1", "a1", "a1"}},
      {{"a1", "b", "a2"}, true, {"a1", "", "a1"}},
      {{"a1", "b"}, true, {"", ""}},
      {{"a1", "b"}, false, {"a1", "b"}},
      {{"c1", "a1", "c2", "b", "a2"}, true, {"c1", "a1", "c1", "", "a1"}},
      {{"a1", "short", "a2"}, false, {"a1", "short", "a1"}},
      {{"a1", "missing", "a2"}, true, {"a1", "", "a1"}},
      {{"missing", "a1"}, true, {"", ""}},
      {{"small", "small"}, true, {"small", "small"}},
  };
  std::vector<std::string> storage;
  // paths holds pointers into storage, so the vector must not reallocate while a case is being
  // filled. The largest case has 5 names, well under 64, and clear() keeps the capacity for the
  // next one.
  storage.reserve(64);
  for (const Case& k : cases) {
    std::vector<const std::string*> paths;
    for (const auto& name : k.names) paths.push_back(&storage.emplace_back(fx / name));
    std::vector<std::string> got = full_hashes_together(paths, k.only_shared);
    ASSERT_EQ(got.size(), k.names.size());
    for (size_t i = 0; i < got.size(); ++i) {
      std::string want = k.expected[i].empty() ? "" : full(fx / k.expected[i]);
      EXPECT_EQ(got[i], want) << "case " << (&k - cases.data()) << " file " << k.names[i];
    }
    storage.clear();
  }
}

TEST(Hashing, ManyFilesAreReadInBatchesWithTheSameAnswers) {
  FixtureDir fx;
  fx.write_size("same", 100000, 'q');
  fx.write_size("other", 100000, 'r');
  std::vector<std::string> names;
  // Only file 40 is filled with 'r'; the other 69 have the same content.
  for (int i = 0; i < 70; ++i) {
    std::string name = "f" + std::to_string(i);
    fx.write_size(name, 100000, i == 40 ? 'r' : 'q');
    names.push_back(fx / name);
  }
  std::vector<const std::string*> paths;
  // The pointers are taken after names is complete, since a later push_back could move the
  // strings.
  for (const auto& p : names) paths.push_back(&p);
  std::vector<std::string> got = full_hashes_together(paths, true);
  // File 40 is expected to carry its own digest even though only_shared is set and no other file
  // matches it, unlike the lone files in the small groups above.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], full(fx / (i == 40 ? "other" : "same"))) << i;
}
