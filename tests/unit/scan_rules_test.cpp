// Path rules of the deep scan: components, exclusions, names, extensions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/scan_accounting.hpp"

using namespace velmora::storage::scan_accounting;

namespace {

// Whether the entry at `rel` (components below the target) is excluded by the plan.
bool excluded_below(const ExclusionPlan& plan, const std::vector<std::string>& rel) {
  // Works on its own copy of the rules that apply below the target, because the set is replaced at
  // each level and the plan must stay as it was.
  auto active = plan.below;
  for (const auto& name : rel) {
    bool excluded = false;
    // Each step narrows the rules to those that still matter below this name and reports whether
    // the name itself is excluded.
    active = descend_exclusions(active, name, &excluded);
    // An excluded folder covers what lies beneath it. For /proc/1 the walk ends at "proc" and
    // never looks at "1".
    if (excluded) return true;
  }
  return false;
}

}  // namespace

TEST(ScanExclusions, WholeComponentsOnly) {
  struct Case {
    std::string target;
    std::vector<std::string> user;
    bool target_excluded;
    std::vector<std::string> rel;  // an entry below the target
    bool entry_excluded;
  };
  // Near misses are paired with real matches: "dev" with "devel", "tmp" with "tmpfiles", "a" with
  // "ab". A plain text-prefix comparison would fail the second of each pair.
  const std::vector<Case> cases = {
      {"/", {}, false, {"dev"}, true},
      {"/", {}, false, {"devel"}, false},
      {"/", {}, false, {"proc", "1"}, true},
      {"/", {}, false, {"system-backup"}, false},
      {"/", {}, false, {"tmp"}, true},
      {"/", {}, false, {"tmpfiles"}, false},
      {"/var", {}, false, {"run"}, true},
      {"/var", {}, false, {"runtime"}, false},
      {"/var", {}, false, {"lock", "x"}, true},
      {"/tmp/build", {}, true, {}, false},
      {"/system-data", {}, false, {"x"}, false},
      {"/sys", {}, true, {}, false},
      {"/dev/", {}, true, {}, false},
      {".git/objects", {}, true, {}, false},
      {".github", {}, false, {"workflows"}, false},
      {"/home/u/.git", {}, false, {"objects"}, false},  // only the hidden rule leaves it out
      {".cache/remix_ide", {}, true, {}, false},
      {".cache", {}, false, {"remix_ide"}, true},
      {"/data", {"/data/a"}, false, {"a", "b"}, true},
      {"/data", {"/data/a"}, false, {"a"}, true},
      {"/data", {"/data/a"}, false, {"ab"}, false},
      {"/data/", {"/data//a/"}, false, {"a"}, true},
      {"/data/a/b", {"/data/a"}, true, {}, false},
      {"/data", {""}, true, {}, false},  // the empty path begins every path
      {"/data", {"relative"}, false, {"relative"}, false},
  };
  for (const auto& c : cases) {
    auto plan = plan_exclusions(c.target, c.user);
    EXPECT_EQ(plan.target_excluded, c.target_excluded) << c.target;
    // Rows without components test only the target, so their last column is not compared with
    // anything.
    if (!c.rel.empty()) {
      EXPECT_EQ(excluded_below(plan, c.rel), c.entry_excluded) << c.target << " " << c.rel.back();
    }
  }
}

TEST(ScanNames, Extension) {
  // A dot counts only with a name before it and valid text after it, so ".bashrc", "a." and the
  // name ending in 0xFF have no extension. Lower-casing goes beyond ASCII: É becomes é.
  const std::vector<std::pair<std::string, std::string>> extensions = {
      {"Photo.JPG", "jpg"}, {"archive.tar.gz", "gz"}, {"Makefile", ""},   {".bashrc", ""},
      {"a.", ""},           {"x.\xFF", ""},           {"R\xC3\x89.\xC3\x89PUB", "\xC3\xA9pub"}};
  for (const auto& [name, ext] : extensions) EXPECT_EQ(lower_extension(name), ext) << name;
}
