// A load check: 200 background commands in flight at once through one dispatcher (deep scans,
// duplicate searches and treemaps of small fixtures), as a page firing requests without waiting
// would send them. Every call is answered exactly once, answers of the same request agree, and
// the memory the process holds comes back near where it started. No timing is asserted.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/runtime.hpp"
#include "hostile_harness.hpp"

using namespace velmora;
using namespace velmora::test;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Resident set size of this process, in bytes, after handing freed memory back to the system.
uint64_t resident_bytes() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The parts of an answer that do not depend on timing.
Json stable(const std::string& command, Json v) {
  if (command == "start_storage_scan") v.erase("duration_ms");
  return v;
}

class Load : public SandboxTest {
 protected:
  struct Request {
    std::string command;
    Json args;
  };

  // A small tree: 20 folders of 20 files, a third of them copies of one another.
  void SetUp() override {
    tree_ = world_.home + "/load";
    for (int d = 0; d < 20; ++d) {
      for (int f = 0; f < 20; ++f) {
        const std::string content = f % 3 ? std::string(1000 + d * 20 + f, 'u') : std::string(3000, 'c');
        std::ofstream(make_dir(tree_ + "/d" + std::to_string(d)) + "/f" + std::to_string(f), std::ios::binary)
            << content;
      }
    }
  }

  static std::string make_dir(const std::string& dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }

  std::vector<Request> requests(size_t n) const {
    const std::vector<Request> kinds = {
        {"start_storage_scan", {{"targetPath", tree_}, {"scanHidden", true}}},
        {"find_duplicates", {{"targetPath", tree_}, {"minSizeBytes", 0}}},
        {"get_treemap_data", {{"targetPath", tree_}, {"maxDepth", 3}}},
    };
    std::vector<Request> out;
    for (size_t i = 0; i < n; ++i) out.push_back(kinds[i % kinds.size()]);
    return out;
  }

  std::string tree_;

  // Sends every request at once, then runs the loop until all are answered. Returns the answers
  // in request order; checks each was answered exactly once.
  std::vector<Answer> burst(const std::vector<Request>& reqs) {
    auto counts = std::make_shared<std::vector<int>>(reqs.size(), 0);
    auto answers = std::make_shared<std::vector<Answer>>(reqs.size());
    auto answered = std::make_shared<size_t>(0);
    for (size_t i = 0; i < reqs.size(); ++i) {
      bool handled = app_.start(reqs[i].command, reqs[i].args.dump(), [=](const Answer& a) {
        if ((*counts)[i]++ == 0) ++*answered;
        (*answers)[i] = a;
      });
      EXPECT_TRUE(handled);
    }
    EXPECT_TRUE(app_.run_until([&] { return *answered == reqs.size(); })) << *answered << " of " << reqs.size();
    app_.run_until([] { return true; });
    for (size_t i = 0; i < reqs.size(); ++i) EXPECT_EQ((*counts)[i], 1) << "request " << i;
    return *answers;
  }
};

TEST_F(Load, TwoHundredBackgroundCommandsAtOnceAreEachAnsweredOnceAndMemoryReturns) {
  // A first, smaller burst brings up the pools and caches that live for the whole process.
  burst(requests(30));
  app_.clear_events();
  core::runtime::join_background();
  const uint64_t before = resident_bytes();

  {
    const auto reqs = requests(200);
    const std::vector<Answer> answers = burst(reqs);
    std::map<std::string, Json> first;
    for (size_t i = 0; i < answers.size(); ++i) {
      ASSERT_TRUE(answers[i].ok) << reqs[i].command << ": " << answers[i].body;
      EXPECT_EQ(unsound(answers[i]), "");
      Json v = stable(reqs[i].command, Json::parse(answers[i].body));
      auto [it, inserted] = first.emplace(reqs[i].command, v);
      if (!inserted) {
        EXPECT_EQ(v, it->second) << reqs[i].command << " answered differently under load";
      }
    }
    for (const auto& [name, payload] : app_.events()) {
      EXPECT_EQ(name, "scan-progress");
      EXPECT_FALSE(Json::parse(payload, nullptr, false).is_discarded());
    }
    app_.clear_events();
  }  // answers and events dropped: what the test held is not counted

  // The finished jobs' threads are reaped; what stays is what the pools keep anyway.
  core::runtime::join_background();
  const uint64_t after = resident_bytes();
  RecordProperty("rss_before_kib", std::to_string(before / 1024));
  RecordProperty("rss_after_kib", std::to_string(after / 1024));
  std::printf("resident memory: %llu KiB before the burst, %llu KiB after\n",
              static_cast<unsigned long long>(before / 1024), static_cast<unsigned long long>(after / 1024));
  // Generous: the burst itself needs far more at its peak; a leak of its answers, events or
  // threads would not fit in this. Sanitizer builds keep freed memory aside on purpose (and
  // find leaks their own way), so there the figures are only shown.
  if (!kSanitized) {
    EXPECT_LT(after, before + (64ull << 20)) << "memory did not come back after the burst";
  }
}

}  // namespace
