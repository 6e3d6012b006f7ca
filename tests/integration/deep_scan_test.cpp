// The deep scan through velmora-invoke and in process (pause, cancel, engines).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app/command_registry.hpp"
#include "core/dispatch.hpp"
#include "storage/deep_scan.hpp"
#include "support/fixture.hpp"
#include "support/sequential_scans.hpp"
#include "platform/json.hpp"

using namespace velmora;
using velmora::test::FixtureDir;
using velmora::test::invoke;
namespace deep_scan = velmora::storage::deep_scan;

namespace {

// Gives the file its full apparent size without writing the bytes. A failed resize throws and so
// ends the test.
void sparse_file(const FixtureDir& fx, const std::string& rel, uint64_t size) {
  fx.write(rel, "");
  std::filesystem::resize_file(fx / rel, size);
}

// Events are handed over only to a caller that asks for them; the result is parsed even after a
// failed exit code has been reported.
Json scan(const Json& args, std::vector<Json>* events = nullptr) {
  auto r = invoke("start_storage_scan", args.dump());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  if (events) *events = r.events();
  return r.json();
}

// Events gathered from a scan running in this process.
struct EventLog {
  std::mutex mutex;
  std::vector<Json> events;
  // The returned function keeps a pointer to this log, which must therefore outlive the scan.
  deep_scan::EventSink sink() {
    return [this](const std::string&, const std::string& payload) {
      std::lock_guard lock(mutex);
      events.push_back(Json::parse(payload));
    };
  }
  size_t size() {
    std::lock_guard lock(mutex);
    return events.size();
  }
};

// Counts the scan's control polls that find it paused, so a test waits until the scan is held
// rather than for a guessed time.
struct PauseWatch {
  std::mutex mutex;
  std::condition_variable changed;
  int polls = 0;
  // The hook refers to this object, so the watch must stay in place until the scan has ended. The
  // lock is released before the notification, so a woken test need not wait for it.
  deep_scan::ScanHooks hooks{[this] {
    {
      std::lock_guard lock(mutex);
      ++polls;
    }
    changed.notify_all();
  }};
  // True once the scan has found itself paused `n` times (it waits 100 ms between two).
  bool held(int n) {
    std::unique_lock lock(mutex);
    // Polls counted before this call are seen as well, because the condition is tested before
    // waiting. The 30 seconds only bound a test that goes wrong; the result is then false.
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return polls >= n; });
  }
};

// The duration differs from run to run and would spoil a comparison. The argument is a copy, so
// the caller's value keeps it.
Json without_duration(Json j) {
  j.erase("duration_ms");
  return j;
}

// A tree with ties, hidden parts, links, empty and deep directories, from a fixed seed.
void build_mixed_tree(const FixtureDir& fx, const std::string& root, unsigned seed) {
  // The standard fixes the numbers this engine gives for a seed. Reducing them with % keeps the
  // tree the same everywhere, whereas the library's distributions may differ between
  // implementations.
  std::mt19937 rng(seed);
  const std::vector<std::string> exts = {"jpg", "JPG", "tar.gz", "c", "txt", "", "mp4", "log", "ÄPNG"};
  // 1048576 stands twice to make ties among the large files more frequent, and 1048575 is one byte
  // short of counting as large.
  const std::vector<uint64_t> sizes = {0, 1, 100, 1048575, 1048576, 1048576, 2097152, 3000000, 5};
  std::vector<std::string> dirs = {root};
  for (int d = 0; d < 60; ++d) {
    const std::string& parent = dirs[rng() % dirs.size()];
    std::string name = (rng() % 8 == 0 ? "." : "") + std::string("d") + std::to_string(d);
    // The parent is a reference into this very vector. The new path is complete before push_back
    // may move the storage, and the reference must not be used after that.
    dirs.push_back(parent + "/" + name);
    fx.mkdir(dirs.back());
  }
  for (int f = 0; f < 1500; ++f) {
    const std::string& dir = dirs[rng() % dirs.size()];
    const std::string& ext = exts[rng() % exts.size()];
    std::string name = (rng() % 20 == 0 ? "." : "") + std::string("f") + std::to_string(f) + (ext.empty() ? "" : "." + ext);
    sparse_file(fx, dir + "/" + name, sizes[rng() % sizes.size()]);
  }
  // Leads back to the root, so a walk that followed links would go round in circles.
  fx.symlink(fx / root, root + "/loop");
  fx.symlink("missing", dirs[3] + "/dangling");
  fx.symlink(fx / (dirs[5] + "/"), dirs[7] + "/to-dir");
  fx.mkdir(root + "/empty");
}

}  // namespace

// Without the hidden entries and the links there remain four files: 3,145,728 + 10 + 2,097,152 + 7
// = 5,242,897 bytes, which is the 5 MiB and 17 bytes checked below.
TEST(DeepScan, ResultsOnASmallTree) {
  FixtureDir fx;
  sparse_file(fx, "t/pics/Photo.JPG", 3 * 1048576);
  fx.write_size("t/pics/small.png", 10);
  fx.write_size("t/arch/archive.tar.gz", 2 * 1048576);
  fx.write_size("t/Makefile", 7);
  fx.write_size("t/.bashrc", 5);
  fx.write_size("t/.hidden/secret.txt", 1048576);
  fx.mkdir("t/empty");
  fx.symlink(fx / "t/pics/Photo.JPG", "t/link.jpg");
  fx.symlink(fx / "t/pics", "t/link-dir");

  std::vector<Json> events;
  Json r = scan({{"targetPath", fx / "t"}}, &events);
  EXPECT_EQ(r["root_path"], fx / "t");
  EXPECT_EQ(r["file_count"], 4);
  EXPECT_EQ(r["folder_count"], 4);  // t, pics, arch, empty
  EXPECT_EQ(r["total_bytes"], 5 * 1048576 + 17);
  // Turned into the plain JSON type so that the order of the keys does not matter. JPG is counted
  // in lower case, tar.gz under its last part, and Makefile has no extension and so no entry.
  EXPECT_EQ(nlohmann::json(r["extension_stats"]),
            (nlohmann::json{{"jpg", 3 * 1048576}, {"png", 10}, {"gz", 2 * 1048576}}));

  ASSERT_EQ(r["categories"].size(), 3u);
  EXPECT_EQ(r["categories"][0]["name"], "Pictures");
  EXPECT_EQ(r["categories"][0]["file_count"], 2);
  EXPECT_EQ(r["categories"][0]["color"], "#06b6d4");
  EXPECT_EQ(r["categories"][1]["name"], "Archives");
  EXPECT_EQ(r["categories"][2]["name"], "Other");
  EXPECT_EQ(r["categories"][2]["bytes"], 7);
  double pct = 0;
  for (const auto& c : r["categories"]) pct += c["percentage"].get<double>();
  EXPECT_NEAR(pct, 100.0, 1e-9);

  ASSERT_EQ(r["largest_files"].size(), 2u);
  EXPECT_EQ(r["largest_files"][0]["name"], "Photo.JPG");
  EXPECT_EQ(r["largest_files"][0]["readable_size"], "3.0 MB");
  EXPECT_EQ(r["largest_files"][1]["path"], fx / "t/arch/archive.tar.gz");

  // Folders by the bytes of the files directly inside them; empty ones come last.
  ASSERT_EQ(r["largest_folders"].size(), 4u);
  EXPECT_EQ(r["largest_folders"][0]["path"], fx / "t/pics");
  EXPECT_EQ(r["largest_folders"][0]["file_count"], 2);
  EXPECT_EQ(r["largest_folders"][2]["name"], "t");
  EXPECT_EQ(r["largest_folders"][2]["size"], 7);
  EXPECT_EQ(r["largest_folders"][3]["name"], "empty");
  // Zero even for t, which has three folders inside it; this field does not count subfolders here.
  for (const auto& f : r["largest_folders"]) EXPECT_EQ(f["folder_count"], 0);

  ASSERT_EQ(events.size(), 1u);  // a short walk sends only the final event
  EXPECT_EQ(events[0]["event"], "scan-progress");
  EXPECT_EQ(dump_json(events[0]["payload"]),
            R"({"current_path":")" + (fx / "t") +
                R"(","files_scanned":4,"folders_scanned":4,"bytes_scanned":5242897,"progress_percent":100.0,)"
                R"("phase":"Scan complete","is_complete":true})");

  // Showing hidden entries adds .bashrc and .hidden/secret.txt, for six files, and the folder
  // .hidden, for five folders.
  Json all = scan({{"targetPath", fx / "t"}, {"scanHidden", true}});
  EXPECT_EQ(all["file_count"], 6);
  EXPECT_EQ(all["folder_count"], 5);
  EXPECT_EQ(all["extension_stats"]["txt"], 1048576);
}

TEST(DeepScan, TargetsAndDepths) {
  FixtureDir fx;
  fx.write_size("t/a/b/c.txt", 3);
  fx.write_size("t/top.txt", 2);
  fx.write_size(".config/app/settings.json", 4);
  fx.write_size(".config/.inner/x.txt", 4);

  // Depth 0 is the target alone: not even top.txt directly inside it is counted.
  Json root_only = scan({{"targetPath", fx / "t"}, {"maxDepth", 0}});
  EXPECT_EQ(root_only["folder_count"], 1);
  EXPECT_EQ(root_only["file_count"], 0);
  EXPECT_EQ(root_only["largest_folders"].size(), 1u);

  // Depth 1 takes in the target's direct entries, the folder a and top.txt, but nothing inside a.
  Json one = scan({{"targetPath", fx / "t"}, {"maxDepth", 1}});
  EXPECT_EQ(one["folder_count"], 2);
  EXPECT_EQ(one["file_count"], 1);

  Json nulls = scan({{"targetPath", fx / "t"}, {"maxDepth", nullptr}, {"scanHidden", nullptr}, {"excludedPaths", nullptr}});
  EXPECT_EQ(nulls["file_count"], 2);

  // A file as the target: counted alone, its folder listed with its size.
  Json file = scan({{"targetPath", fx / "t/top.txt"}});
  EXPECT_EQ(file["file_count"], 1);
  EXPECT_EQ(file["folder_count"], 0);
  ASSERT_EQ(file["largest_folders"].size(), 1u);
  EXPECT_EQ(file["largest_folders"][0]["path"], fx / "t");
  EXPECT_EQ(file["largest_folders"][0]["size"], 2);

  // A hidden target is scanned; the hidden rule applies below it.
  Json hidden_target = scan({{"targetPath", fx / ".config"}});
  EXPECT_EQ(hidden_target["file_count"], 1);
  EXPECT_EQ(hidden_target["folder_count"], 2);

  // A trailing slash names the same folder as the files' parent.
  Json slash = scan({{"targetPath", fx / "t/"}});
  EXPECT_EQ(slash["root_path"], fx / "t/");
  // The three are t, a and b. If the slash made a different name, t would appear a second time as
  // the parent of top.txt.
  EXPECT_EQ(slash["largest_folders"].size(), 3u);

  auto missing = invoke("start_storage_scan", Json{{"targetPath", fx / "none"}}.dump());
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.error_line(), "Target path does not exist: " + (fx / "none"));
  EXPECT_TRUE(missing.events().empty());

  // A negative depth is refused before the scan begins, so no event is sent either.
  auto bad = invoke("start_storage_scan", R"({"maxDepth":-1})");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_TRUE(bad.events().empty());
}

TEST(DeepScan, HomeIsTheDefaultTarget) {
  FixtureDir fx;
  fx.write_size("home/doc.txt", 9);
  auto r = invoke("start_storage_scan", "{}", {{"HOME", fx / "home"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.json()["root_path"], fx / "home");
  EXPECT_EQ(r.json()["total_bytes"], 9);
}

// Excluding d/a also drops d/a/b below it, but not d/ab, whose path merely begins with the same
// letters. The bytes left are 4 + 8 + 16 = 28.
TEST(DeepScan, Exclusions) {
  FixtureDir fx;
  fx.write_size("d/a/in-a.txt", 1);
  fx.write_size("d/a/b/in-b.txt", 2);
  fx.write_size("d/ab/in-ab.txt", 4);
  fx.write_size("d/.github/workflows/ci.yml", 8);
  fx.write_size("d/devel/main.c", 16);

  Json r = scan({{"targetPath", fx / "d"}, {"excludedPaths", {fx / "d/a"}}, {"scanHidden", true}});
  EXPECT_EQ(r["total_bytes"], 4 + 8 + 16);
  EXPECT_EQ(r["folder_count"], 5);  // d, ab, .github, workflows, devel; nothing of a
  EXPECT_EQ(r["file_count"], 3);

  std::vector<Json> events;
  // An empty excluded path shuts out everything, the target included. The scan still succeeds and
  // sends its final event, so a listener is not left waiting.
  Json everything = scan({{"targetPath", fx / "d"}, {"excludedPaths", {""}}}, &events);
  EXPECT_EQ(everything["file_count"], 0);
  EXPECT_EQ(everything["folder_count"], 0);
  EXPECT_TRUE(everything["categories"].empty());
  EXPECT_TRUE(everything["largest_folders"].empty());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["payload"]["is_complete"], true);
}

TEST(DeepScan, LargeFileThresholdAndTopHundred) {
  FixtureDir fx;
  sparse_file(fx, "t/just-below", 1048575);
  // i % 75 gives each size from 1048576 + 0 to + 74 twice. The hundred largest are therefore the
  // offsets 74 down to 25, two of each, and the last of them is + 25.
  for (int i = 0; i < 150; ++i) sparse_file(fx, "t/f" + std::to_string(i), 1048576 + static_cast<uint64_t>(i % 75));
  Json r = scan({{"targetPath", fx / "t"}});
  ASSERT_EQ(r["largest_files"].size(), 100u);
  EXPECT_EQ(r["largest_files"][0]["size"], 1048576 + 74);
  EXPECT_EQ(r["largest_files"][99]["size"], 1048576 + 25);
  for (const auto& f : r["largest_files"]) EXPECT_NE(f["name"], "just-below");
}

// The sequential walk serves as the reference for the parallel one. Ties, depth limits, hidden
// entries and exclusions with and without a trailing slash must all come out the same, in the same
// order.
TEST(DeepScan, ParallelAnswersAsTheSequentialWalk) {
  FixtureDir fx;
  build_mixed_tree(fx, "tree", 7);
  auto state = std::make_shared<storage::ScannerState>();
  const std::vector<storage::ScanOptions> option_sets = {
      {fx / "tree", std::nullopt, false, {}},
      {fx / "tree", std::nullopt, true, {}},
      {fx / "tree", 2, true, {}},
      {fx / "tree/", 3, false, {fx / "tree/d1", fx / "tree/d4/"}},
  };
  for (const auto& options : option_sets) {
    auto seq = test::sequential_deep_scan({}, options, state);
    ASSERT_TRUE(seq.ok()) << seq.error();
    // Repeated because the threads may finish in a different order each time, and the answer must
    // not depend on it.
    for (int run = 0; run < 3; ++run) {
      auto par = deep_scan::perform_deep_scan({}, options, state);
      ASSERT_TRUE(par.ok()) << par.error();
      EXPECT_EQ(dump_json(without_duration(storage::to_json(*par))),
                dump_json(without_duration(storage::to_json(*seq))))
          << options.target_path << " hidden=" << options.scan_hidden;
    }
  }
}

TEST(DeepScan, PauseHoldsEventsBackAndCancelWhilePausedStops) {
  FixtureDir fx;
  fx.write_size("t/a.txt", 3);
  for (auto* engine : {&deep_scan::perform_deep_scan, &test::sequential_deep_scan}) {
    // A state of its own for each engine, because the cancel flag set at the end of a round stays
    // set.
    auto state = std::make_shared<storage::ScannerState>();
    // Set before the thread starts, so the scan cannot slip past the pause and finish first.
    state->is_paused->store(true);
    EventLog log;
    auto sink = log.sink();
    PauseWatch watch;
    std::atomic<bool> done{false};
    std::optional<Result<storage::StorageScanResult>> result;
    std::thread worker([&] {
      result.emplace(
          engine(sink, {fx / "t", std::nullopt, false, {}}, state, watch.hooks));
      done = true;
    });
    // Held at its pause, and still held after waiting there once: nothing sent, nothing finished.
    EXPECT_TRUE(watch.held(2)) << "the scan never reached its pause";
    EXPECT_FALSE(done.load());
    EXPECT_EQ(log.size(), 0u);
    // The pause flag stays set, so the cancel has to end the scan from within its waiting.
    state->is_cancelled->store(true);
    worker.join();
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error(), "Scan was cancelled by the user.");
    // A cancelled scan sends no final event either; the error is its only answer.
    EXPECT_EQ(log.size(), 0u);
  }
}

TEST(DeepScan, ResumeAfterPauseFinishes) {
  FixtureDir fx;
  fx.write_size("t/a.txt", 3);
  auto state = std::make_shared<storage::ScannerState>();
  state->is_paused->store(true);
  EventLog log;
  auto sink = log.sink();
  PauseWatch watch;
  std::optional<Result<storage::StorageScanResult>> result;
  std::thread worker([&] {
    result.emplace(deep_scan::perform_deep_scan(sink, {fx / "t", std::nullopt, false, {}}, state, watch.hooks));
  });
  EXPECT_TRUE(watch.held(1)) << "the scan never reached its pause";
  EXPECT_EQ(log.size(), 0u);
  state->is_paused->store(false);
  worker.join();
  ASSERT_TRUE(result->ok());
  EXPECT_EQ(result->value().file_count, 1u);
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log.events.back()["is_complete"], true);
  // The number of events before the last depends on timing and may be zero. Writing i + 1 < size
  // keeps the last event out without subtracting from an unsigned size.
  for (size_t i = 0; i + 1 < log.events.size(); ++i) {
    EXPECT_EQ(log.events[i]["is_complete"], false);
    EXPECT_TRUE(log.events[i]["progress_percent"].is_null());
    EXPECT_EQ(log.events[i]["phase"], "Analyzing filesystem");
  }
}

TEST(DeepScan, ProgressEventsOnALargerTree) {
  FixtureDir fx;
  for (int d = 0; d < 40; ++d) {
    for (int f = 0; f < 100; ++f) fx.write("t/d" + std::to_string(d) + "/f" + std::to_string(f), "x");
  }
  EventLog log;
  auto result = deep_scan::perform_deep_scan(log.sink(), {fx / "t", std::nullopt, false, {}},
                                           std::make_shared<storage::ScannerState>());
  ASSERT_TRUE(result.ok());
  ASSERT_GE(log.events.size(), 1u);
  uint64_t last_files = 0;
  for (size_t i = 0; i + 1 < log.events.size(); ++i) {
    EXPECT_EQ(log.events[i]["is_complete"], false);
    // Only that the count never goes back is held, since how many events arrive, and with which
    // numbers, depends on the speed of the walk.
    EXPECT_GE(log.events[i]["files_scanned"].get<uint64_t>(), last_files);
    last_files = log.events[i]["files_scanned"];
  }
  EXPECT_EQ(log.events.back()["files_scanned"], 4000);
  // The forty folders and the target itself.
  EXPECT_EQ(log.events.back()["folders_scanned"], 41);
}

// The test plays the dispatcher by hand: on_dispatch clears the flags when the scan is accepted,
// and body then does the work, here on the test's own thread. The clearing has to happen in the
// first step, because a cancel may arrive between the two.
TEST(ScanCommands, FlagsClearedWhenTheScanIsDispatched) {
  FixtureDir fx;
  fx.write_size("t/a.txt", 3);
  const app::SharedStates states{std::make_shared<storage::ScannerState>(), nullptr};
  auto dispatcher = app::create_dispatcher(states, [](const std::string&, const std::string&) {});
  const Command& start = *dispatcher->find("start_storage_scan");
  const Command& cancel = *dispatcher->find("cancel_storage_scan");
  const Command& pause = *dispatcher->find("pause_storage_scan");
  ASSERT_EQ(start.mode, RunMode::background);
  ASSERT_TRUE(start.on_dispatch);
  Args args("start_storage_scan", Json{{"targetPath", fx / "t"}}.dump());

  // A cancel and a pause left over from before are cleared by the start.
  cancel.body(Args("cancel_storage_scan", "{}"), dispatcher->context());
  // If the start left this pause in place, the call of body below would wait without end, as
  // nothing here resumes it.
  pause.body(Args("pause_storage_scan", "{}"), dispatcher->context());
  start.on_dispatch(args, dispatcher->context());
  EXPECT_FALSE(states.scanner->is_cancelled->load());
  EXPECT_FALSE(states.scanner->is_paused->load());
  Answer ok = start.body(args, dispatcher->context());
  EXPECT_TRUE(ok.ok) << ok.body;

  // A cancel sent right after the start, before the worker runs, reaches that scan.
  start.on_dispatch(args, dispatcher->context());
  cancel.body(Args("cancel_storage_scan", "{}"), dispatcher->context());
  // The body must not clear the flags again, or the cancel given just before would be lost and the
  // scan would run to its end.
  Answer cancelled = start.body(args, dispatcher->context());
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.body, "Scan was cancelled by the user.");

  // A call rejected for its arguments starts nothing and leaves the flags alone.
  cancel.body(Args("cancel_storage_scan", "{}"), dispatcher->context());
  // The text "yes" is no valid scanHidden, so the earlier cancel flag has to survive; otherwise a
  // faulty call could undo the cancel of a scan that is still running.
  start.on_dispatch(Args("start_storage_scan", R"({"scanHidden":"yes"})"), dispatcher->context());
  EXPECT_TRUE(states.scanner->is_cancelled->load());
}
