// MonitorState and the live figures on fixture /proc and /sys trees with an injected clock.
#include "monitoring/monitor_state.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime.hpp"
#include "monitoring/records.hpp"
#include "monitoring/live_figures.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace std::chrono_literals;
namespace pf = velmora::monitoring::procfs;
namespace mon = velmora::monitoring;
using velmora::test::FixtureDir;

namespace {

// A machine in a folder: proc/ and sys/ files written by the test, time advanced by hand.
struct FakeMachine {
  FixtureDir dir;
  // Shared, because the source's clock keeps its own reference to this value and so sees each
  // later advance().
  std::shared_ptr<std::chrono::nanoseconds> now = std::make_shared<std::chrono::nanoseconds>(1000s);

  // Writes a minimal machine, so a test only overwrites the files it is about. The 1000 s of
  // uptime and the 1000 kB of memory are the bases of the run times and percentages expected
  // below.
  FakeMachine() {
    dir.write("proc/stat", "cpu  0 0 0 0 0 0 0 0 0 0\n");
    dir.write("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 400 kB\n");
    dir.write("proc/uptime", "1000.00 0.00\n");
    dir.write("proc/loadavg", "0.50 0.25 0.125 1/1 1\n");
  }

  pf::SystemSource source() const {
    // The lambda captures this copy of the pointer and not the FakeMachine itself, so the clock
    // stays valid for as long as the source does.
    auto clock = now;
    pf::SystemSource s = pf::SystemSource::at(dir.path(), [clock] { return *clock; });
    // Fixed figures keep the results independent of the host: 100 ticks are one second, and 25
    // pages are 102400 bytes.
    s.ticks_per_second = 100;
    s.page_size = 4096;
    return s;
  }

  void advance(std::chrono::nanoseconds d) { *now += d; }

  // Writes the files of one process. A second call with the same pid overwrites them, which is how
  // a test lets a process use CPU time. The start tick tells two processes with one pid apart, so
  // keep it unchanged for the same process.
  void process(uint32_t pid, const std::string& name, char state, uint32_t ppid, uint64_t ticks,
               uint64_t start, uint64_t rss_pages, const std::string& cmdline = "",
               const std::string& exe = "", const std::string& uid = "1000") {
    char line[512];
    // The position of each number matters: ticks goes into field 14 (user time) with field 15
    // (system time) at 0, start into field 22 and the resident pages into field 24. The casts
    // match %llu, since uint64_t may be a different type of the same width.
    std::snprintf(line, sizeof line, "%u (%s) %c %u 0 0 0 -1 0 0 0 0 0 %llu 0 0 0 20 0 1 0 %llu 1000 %llu\n",
                  pid, name.c_str(), state, ppid, static_cast<unsigned long long>(ticks),
                  static_cast<unsigned long long>(start), static_cast<unsigned long long>(rss_pages));
    std::string p = "proc/" + std::to_string(pid) + "/";
    dir.write(p + "stat", line);
    // The Uid line has four columns, real, effective, saved and file system uid, here all the
    // same.
    dir.write(p + "status",
              "Name:\t" + name + "\nUid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid + "\n");
    dir.write(p + "cmdline", cmdline);
    std::error_code ec;
    // A link cannot be created over an existing one, so the old one goes first. The error code
    // absorbs the case where there is none. With an empty exe no link is left, as for a kernel
    // thread.
    std::filesystem::remove(dir / (p + "exe"), ec);
    if (!exe.empty()) dir.symlink(exe, p + "exe");
  }

  void remove_process(uint32_t pid) {
    std::error_code ec;
    std::filesystem::remove_all(dir / ("proc/" + std::to_string(pid)), ec);
  }

  void counters(const std::string& iface, uint64_t rx, uint64_t tx) {
    dir.write("sys/class/net/" + iface + "/statistics/rx_bytes", std::to_string(rx) + "\n");
    dir.write("sys/class/net/" + iface + "/statistics/tx_bytes", std::to_string(tx) + "\n");
  }
};

// The result points into the given vector, so it must not outlive it. It is null for a pid that is
// not listed, and several callers dereference it directly.
const monitoring::ProcessItem* find(const std::vector<monitoring::ProcessItem>& items, uint32_t pid) {
  for (const auto& i : items) {
    if (i.pid == pid) return &i;
  }
  return nullptr;
}

}  // namespace

TEST(CpuFigures, UsageIsTheDeltaBetweenTwoCalls) {
  FakeMachine m;
  m.dir.write(
      "proc/stat",
      "cpu  200 0 200 1600 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0 0 0\ncpu1 100 0 100 800 0 0 0 0 0 0\n");
  // Both processors share physical id 0 and core id 0, so they count as two logical CPUs on one
  // physical core.
  m.dir.write(
      "proc/cpuinfo",
      "processor : 0\nvendor_id : AuthenticAMD\nmodel name : Test CPU 9000\ncpu MHz : 3000.9\n"
      "physical id : 0\ncore id : 0\n\nprocessor : 1\nvendor_id : AuthenticAMD\nmodel name : Test CPU 9000\n"
      "cpu MHz : 1500.0\nphysical id : 0\ncore id : 0\n");
  // cpufreq files are in kHz, so this is 2200 MHz. Only cpu1 has one, which leaves cpu0 to the
  // cpuinfo figure.
  m.dir.write("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "2200000\n");
  // Creating the state takes the first CPU reading, so it has to stand between the two versions of
  // proc/stat.
  auto state = monitoring::create_monitor_state(m.source());

  // cpu0: 700 ticks, 100 busy; cpu1: 300 ticks, all busy; overall 400 of 1000.
  m.dir.write(
      "proc/stat",
      "cpu  600 0 200 2200 0 0 0 0 0 0\ncpu0 200 0 100 1400 0 0 0 0 0 0\ncpu1 400 0 100 800 0 0 0 0 0 0\n");
  auto info = mon::get_cpu_info(*state);
  EXPECT_FLOAT_EQ(info.overall_usage, 40.0f);
  ASSERT_EQ(info.cores.size(), 2u);
  EXPECT_FLOAT_EQ(info.cores[0].usage, 100.0f / 700.0f * 100.0f);
  EXPECT_FLOAT_EQ(info.cores[1].usage, 100.0f);
  EXPECT_EQ(info.cores[0].frequency_mhz, 3000u);  // cpuinfo, where cpufreq is missing
  EXPECT_EQ(info.cores[1].frequency_mhz, 2200u);  // cpufreq
  EXPECT_EQ(info.cores[1].core_index, 1u);
  EXPECT_EQ(info.core_count, 2u);
  EXPECT_EQ(info.physical_core_count, 1u);
  EXPECT_EQ(info.brand, "Test CPU 9000");
  // The figure for the whole CPU agrees with core 0, 3000.9 cut down to 3000, and not with core 1.
  EXPECT_EQ(info.frequency_mhz, 3000u);
  // These three fractions are exact in binary, so comparing the doubles for equality is sound.
  EXPECT_EQ(info.load_average, (std::array<double, 3>{0.5, 0.25, 0.125}));

  // The next call measures from the previous one: nothing changed, nothing used.
  info = mon::get_cpu_info(*state);
  EXPECT_EQ(info.overall_usage, 0.0f);
  // The first 60 characters end right after the third key. They pin the key order and show that a
  // zero usage is written as 0.0, not 0.
  EXPECT_EQ(to_json(info).dump().substr(0, 60),
            R"({"overall_usage":0.0,"core_count":2,"physical_core_count":1,)");
}

TEST(CpuFigures, NoCpuListedAndEmptyBrand) {
  FakeMachine m;
  // Without a cpu line and without a cpuinfo file there is no CPU to take a name from, and the
  // brand falls back to "Generic CPU".
  m.dir.write("proc/stat", "intr 0\n");
  auto state = monitoring::create_monitor_state(m.source());
  auto info = mon::get_cpu_info(*state);
  EXPECT_EQ(info.brand, "Generic CPU");
  EXPECT_EQ(info.frequency_mhz, 0u);
  EXPECT_EQ(info.core_count, 0u);
  EXPECT_TRUE(info.cores.empty());
  EXPECT_EQ(info.physical_core_count, std::nullopt);
  EXPECT_EQ(to_json(info)["physical_core_count"], nullptr);

  FakeMachine blank;
  blank.dir.write("proc/stat", "cpu  1 0 0 0\ncpu0 1 0 0 0\n");
  // Here a CPU is listed but its model name is blank. The blank is kept, so the fallback depends
  // on a CPU being listed and not on the text being empty.
  blank.dir.write("proc/cpuinfo", "processor : 0\nmodel name : \n");
  auto state2 = monitoring::create_monitor_state(blank.source());
  EXPECT_EQ(mon::get_cpu_info(*state2).brand, "");
}

TEST(MemoryFiguresOnFixture, ReadsMeminfoAtEachCall) {
  FakeMachine m;
  auto state = monitoring::create_monitor_state(m.source());
  // (1000 - 400) / 1000 * 100 in single precision gives 60.000004. The text is compared because it
  // shows that the figure stays a float up to the JSON.
  EXPECT_EQ(to_json(mon::get_memory_info(*state))["usage_percentage"].dump(), "60.000004");
  // Rewritten after the state was created, so the next call must read the file again. A total of
  // 0, and swap lines that are missing, must give 0 and not the NaN of a division by zero.
  m.dir.write("proc/meminfo", "MemTotal: 0 kB\n");
  auto r = mon::get_memory_info(*state);
  EXPECT_EQ(r.usage_percentage, 0.0f);
  EXPECT_EQ(r.swap_percentage, 0.0f);
}

TEST(NetworkFigures, RatesFromTheInjectedClock) {
  FakeMachine m;
  m.counters("eth0", 5000, 100);
  // Only the exact name "lo" is left out. "lo0" is an ordinary interface and adds its 10 and 20
  // bytes to the totals, 5010 and 120.
  m.counters("lo", 999999, 999999);
  m.counters("lo0", 10, 20);
  // A plain file among the interface folders, which must not turn up as an interface.
  m.dir.write("sys/class/net/bonding_masters", "\n");
  auto state = monitoring::create_monitor_state(m.source());
  m.counters("usb0", 1, 1);  // appears after creation: never listed

  // First call: no previous totals, every rate 0.
  m.advance(3s);
  auto r = mon::get_network_info(*state);
  ASSERT_EQ(r.interfaces.size(), 2u);
  EXPECT_EQ(r.interfaces[0].name, "eth0");
  EXPECT_EQ(r.interfaces[1].name, "lo0");
  EXPECT_EQ(r.total_rx_bytes, 5010u);
  EXPECT_EQ(r.total_tx_bytes, 120u);
  EXPECT_EQ(r.current_rx_speed_bps, 0u);
  EXPECT_EQ(r.rx_speed_readable, "0 B/s");
  EXPECT_EQ(r.interfaces[0].tx_speed_readable, "0 B/s");

  // +1,000,000 bytes over 2 s.
  m.counters("eth0", 1005000, 100);
  m.advance(2s);
  r = mon::get_network_info(*state);
  EXPECT_EQ(r.interfaces[0].rx_speed_bps, 500000u);
  // 500000 / 1024 is 488.28, shown with one decimal. lo0 did not change, so the total rate equals
  // that of eth0.
  EXPECT_EQ(r.interfaces[0].rx_speed_readable, "488.3 KB/s");
  EXPECT_EQ(r.current_rx_speed_bps, 500000u);
  EXPECT_EQ(r.rx_speed_readable, "488.3 KB/s");
  EXPECT_EQ(r.current_tx_speed_bps, 0u);

  // 0.05 s apart: divided by 0.1 s.
  m.counters("eth0", 1006000, 100);
  // 1000 bytes over the real 0.05 s would be 20000 per second; with the floor of 0.1 s it is
  // 10000.
  m.advance(50ms);
  r = mon::get_network_info(*state);
  EXPECT_EQ(r.interfaces[0].rx_speed_bps, 10000u);

  // A counter that went down: 0, and the new value is the reference for the next call.
  m.counters("eth0", 500, 100);
  m.advance(1s);
  r = mon::get_network_info(*state);
  EXPECT_EQ(r.interfaces[0].rx_speed_bps, 0u);
  EXPECT_EQ(r.interfaces[0].rx_bytes, 500u);
  m.counters("eth0", 1500, 100);
  m.advance(1s);
  EXPECT_EQ(mon::get_network_info(*state).interfaces[0].rx_speed_bps, 1000u);

  // A clock that steps back counts as no time, floored at 0.1 s.
  m.counters("eth0", 1600, 100);
  // 100 bytes since the last call, divided by the floor of 0.1 s, make 1000 per second.
  m.advance(-5s);
  EXPECT_EQ(mon::get_network_info(*state).interfaces[0].rx_speed_bps, 1000u);

  // r still holds the call in which the counter went down, because the two later results were not
  // stored in it. Hence 500 bytes and a rate of 0.
  auto j = to_json(r);
  EXPECT_EQ(j["interfaces"][0].dump(),
            R"({"name":"eth0","rx_bytes":500,"tx_bytes":100,"rx_speed_bps":0,"tx_speed_bps":0,)"
            R"("rx_speed_readable":"0 B/s","tx_speed_readable":"0 B/s","is_up":true,"ip_address":null})");
}

TEST(NetworkFigures, OnlyLoopback) {
  FakeMachine m;
  m.counters("lo", 100, 100);
  auto state = monitoring::create_monitor_state(m.source());
  m.counters("lo", 200, 200);
  m.advance(1s);
  // This call only sets the reference. The second one could show a rate, so its zeros come from
  // leaving out loopback and not from missing history.
  mon::get_network_info(*state);
  m.advance(1s);
  auto r = mon::get_network_info(*state);
  EXPECT_TRUE(r.interfaces.empty());
  EXPECT_EQ(r.total_rx_bytes, 0u);
  EXPECT_EQ(r.rx_speed_readable, "0 B/s");
  EXPECT_EQ(r.tx_speed_readable, "0 B/s");
}

TEST(ProcessList, FiguresOwnersAndCommandLines) {
  FakeMachine m;
  // The explicit length keeps the NUL bytes that end each argument; a plain literal would stop at
  // the first one. Parent 0 stands for no parent and is expected as nullopt below.
  m.process(1, "init", 'S', 0, 0, 10, 100, std::string("/sbin/init\0", 11), "/usr/lib/systemd/systemd", "0");
  // No command line and no exe link, the way the kernel shows its own threads.
  m.process(2, "kthreadd", 'S', 0, 0, 10, 0);
  m.process(100, "busy", 'R', 1, 1000, 50000, 25, std::string("busy\0--fast\0", 12), "/usr/bin/busy");
  m.process(101, "idle1", 'S', 1, 10, 60000, 1, std::string("idle1\0", 6), "/usr/bin/idle");
  m.process(102, "idle2", 'D', 1, 10, 60000, 1, std::string("idle2\0", 6), "/usr/bin/idle");
  m.process(103, "bad\xff", 'Z', 100, 0, 60000, 0);
  // Reads the process table once. The tick counts and command lines of this moment are what the
  // later listing builds on.
  auto state = monitoring::create_monitor_state(m.source());

  // 2 s later: busy used 1 s of CPU (100 ticks); a new process appeared; one ended.
  m.advance(2s);
  // Same pid and same start tick, so it is the same process: 1100 - 1000 ticks are 1 s over 2 s,
  // or 50%. The new command line text must not show up, as the first one is kept.
  m.process(100, "busy", 'R', 1, 1100, 50000, 25, "ignored: not re-read", "/usr/bin/busy");
  // It has 5 ticks but no earlier reading to subtract from, so its usage is 0 in this listing.
  m.process(200, "late", 'T', 100, 5, 90000, 2, std::string("late\0-x\0", 8), "/opt/late", "1001");
  m.remove_process(103);
  auto items = mon::get_all_processes(*state);

  std::vector<uint32_t> order;
  for (const auto& i : items) order.push_back(i.pid);
  // Busiest first; equal usage keeps pid order.
  EXPECT_EQ(order, (std::vector<uint32_t>{100, 1, 2, 101, 102, 200}));

  const auto* busy = find(items, 100);
  EXPECT_FLOAT_EQ(busy->cpu_usage, 50.0f);
  EXPECT_EQ(busy->cmdline, (std::vector<std::string>{"busy", "--fast"}));
  EXPECT_EQ(busy->exe_path, "/usr/bin/busy");
  EXPECT_EQ(busy->memory_bytes, 25u * 4096u);
  EXPECT_EQ(busy->memory_readable, "100.0 KB");
  // 102400 bytes out of 1000 kB, which are 1024000 bytes, make 10%.
  EXPECT_FLOAT_EQ(busy->memory_percent, 102400.0f / 1024000.0f * 100.0f);
  EXPECT_EQ(busy->status, "Running");
  EXPECT_EQ(busy->user, "1000");
  EXPECT_EQ(busy->run_time_secs, 500u);  // uptime 1000 s, started at tick 50000
  EXPECT_EQ(busy->parent_pid, 1u);

  const auto* init = find(items, 1);
  EXPECT_EQ(init->user, "0");
  EXPECT_EQ(init->parent_pid, std::nullopt);
  const auto* kthread = find(items, 2);
  EXPECT_EQ(kthread->exe_path, std::nullopt);
  EXPECT_TRUE(kthread->cmdline.empty());
  EXPECT_EQ(find(items, 102)->status, "Active");

  // Started after the state was created: owner and command line loaded all the same.
  const auto* late = find(items, 200);
  EXPECT_EQ(late->user, "1001");
  EXPECT_EQ(late->cmdline, (std::vector<std::string>{"late", "-x"}));
  EXPECT_EQ(late->exe_path, "/opt/late");
  EXPECT_EQ(late->status, "Stopped");
  EXPECT_EQ(late->cpu_usage, 0.0f);
  EXPECT_EQ(find(items, 103), nullptr);

  // Started at tick 10, which is 0 whole seconds, so the run time is the full uptime of 1000 s.
  // The missing path and parent are written as null, while the empty command line is an empty
  // array.
  Json j = to_json(*kthread);
  EXPECT_EQ(
      j.dump(),
      R"({"pid":2,"name":"kthreadd","exe_path":null,"cmdline":[],"cpu_usage":0.0,"memory_bytes":0,)"
      R"("memory_readable":"0 B","memory_percent":0.0,"status":"Sleeping","user":"1000","run_time_secs":1000,)"
      R"("parent_pid":null})");
}

TEST(ProcessList, ReusedPidIsANewProcessAndZeroMemoryTotal) {
  FakeMachine m;
  m.dir.write("proc/meminfo", "MemTotal: 0 kB\n");
  m.process(300, "old", 'S', 1, 500, 1000, 10, std::string("old\0", 4), "/bin/old");
  auto state = monitoring::create_monitor_state(m.source());
  m.advance(1s);
  m.remove_process(300);
  // Only the start tick, 7000 instead of 1000, reveals the new process. Its 10 ticks are below the
  // old 500, so a difference across the two would be negative.
  m.process(300, "new", 'Z', 1, 10, 7000, 10, std::string("new\0", 4), "/bin/new");
  auto items = mon::get_all_processes(*state);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].cmdline, std::vector<std::string>{"new"});
  EXPECT_EQ(items[0].exe_path, "/bin/new");
  EXPECT_EQ(items[0].cpu_usage, 0.0f);  // no usage across different processes
  EXPECT_EQ(items[0].status, "Zombie");
  EXPECT_EQ(items[0].memory_percent, 0.0f);
  EXPECT_EQ(to_json(items[0])["name"], "new");
}

TEST(ProcessList, InvalidUtf8NameIsReplaced) {
  FakeMachine m;
  // The literal is split because a hex escape takes in as many hex digits as follow, and "b" is
  // one. The bad byte becomes U+FFFD, which is EF BF BD in UTF-8.
  m.process(5,
            "a\xff"
            "b",
            'S', 1, 0, 0, 0);
  auto state = monitoring::create_monitor_state(m.source());
  auto items = mon::get_all_processes(*state);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(to_json(items[0])["name"],
            "a\xEF\xBF\xBD"
            "b");
}

TEST(ProcessList, ListingMovesTheCpuReferencePoint) {
  FakeMachine m;
  m.dir.write("proc/stat", "cpu  100 0 0 100 0 0 0 0\ncpu0 100 0 0 100 0 0 0 0\n");
  auto state = monitoring::create_monitor_state(m.source());
  m.dir.write("proc/stat", "cpu  200 0 0 100 0 0 0 0\ncpu0 200 0 0 100 0 0 0 0\n");
  // Called only for its side effect. Between creation and the rewritten file 100 busy ticks passed
  // and no idle ones, so without this call the usage below would be 100%.
  mon::get_all_processes(*state);
  EXPECT_EQ(mon::get_cpu_info(*state).overall_usage, 0.0f);
}

// The running system's state lists every process on a worker, so creating it costs a start-up
// nothing; the first use of the table waits for that listing, and the first listing measures from it.
TEST(ProcessList, FirstListingOnAWorkerIsTheReferenceOfTheFirstList) {
  FakeMachine m;
  m.process(1, "init", 'S', 0, 0, 10, 100, std::string("/sbin/init\0", 11), "/usr/lib/systemd/systemd", "0");
  m.process(100, "busy", 'R', 1, 1000, 50000, 25, std::string("busy\0--fast\0", 12), "/usr/bin/busy");
  // The table is now read on another thread, so creation may return before proc/100 has been read.
  auto state = monitoring::create_monitor_state(m.source(), pf::FirstProcessListing::on_worker);
  {
    // The test reads the snapshot itself and so takes the state's mutex, which the braces release
    // before the next call on the state. The wait here also fixes the order: the worker has seen
    // 1000 ticks before the file is rewritten with 1100. Without it the reference could already be
    // 1100, and the usage 0.
    std::lock_guard lock(state->mutex);
    EXPECT_EQ(state->snapshot.processes().entries().size(), 2u) << "the first use waits for the worker's table";
  }
  // 100 ticks over 2 s is half of one CPU; the command line read on the worker is kept.
  m.advance(2s);
  m.process(100, "busy", 'R', 1, 1100, 50000, 25, "not read again", "/usr/bin/busy");
  auto items = mon::get_all_processes(*state);
  const auto* busy = find(items, 100);
  // A fatal check, because the next lines dereference the pointer.
  ASSERT_NE(busy, nullptr);
  EXPECT_FLOAT_EQ(busy->cpu_usage, 50.0f);
  EXPECT_EQ(busy->cmdline, (std::vector<std::string>{"busy", "--fast"}));
  EXPECT_NE(find(items, 1), nullptr);
  core::runtime::join_background();  // the worker's thread too is gone before the test ends
}
