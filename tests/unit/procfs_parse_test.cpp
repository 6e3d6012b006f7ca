// The kernel-file parsers and the pure pieces of the monitoring figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/record_json.hpp"
#include "monitoring/records.hpp"
#include "monitoring/live_figures.hpp"
#include "monitoring/procfs.hpp"
#include "monitoring/procfs_processes.hpp"

using namespace velmora;
namespace pf = velmora::monitoring::procfs;
namespace mon = velmora::monitoring;

TEST(ProcStat, CpuLinesAndUsageBetweenReadings) {
  // Between the two texts cpu0 gains 800 ticks, 600 of them idle, so 200 / 800 is 25%. cpu1 gains
  // 300, of which 100 are iowait. Overall it is 1100 ticks with 700 idle or waiting, which leaves
  // 400.
  const std::string before =
      "cpu  300 0 300 2400 0 0 0 0 0 0\n"
      "cpu0 100 0 100 800 0 0 0 0 0 0\n"
      "cpu1 200 0 200 1600 0 0 0 0 0 0\n"
      "intr 1 2 3\nctxt 5\n";
  const std::string after =
      "cpu  500 0 500 3000 100 0 0 0 0 0\n"
      "cpu0 200 0 200 1400 0 0 0 0 0 0\n"
      "cpu1 300 0 300 1600 100 0 0 0 0 0\n";
  auto a = pf::parse_proc_stat(before);
  auto b = pf::parse_proc_stat(after);
  // The line "cpu" without a number goes to overall and is not counted as a CPU, and the intr and
  // ctxt lines are ignored.
  ASSERT_EQ(a.per_cpu.size(), 2u);
  EXPECT_EQ(a.cpu_ids, (std::vector<uint32_t>{0, 1}));
  EXPECT_FLOAT_EQ(pf::usage_between(a.per_cpu[0], b.per_cpu[0]), 25.0f);
  // iowait counts as idle time.
  EXPECT_FLOAT_EQ(pf::usage_between(a.per_cpu[1], b.per_cpu[1]), 200.0f / 300.0f * 100.0f);
  EXPECT_FLOAT_EQ(pf::usage_between(*a.overall, *b.overall), 400.0f / 1100.0f * 100.0f);
  // No time passed, or counters that went backwards: no usage rather than garbage.
  EXPECT_EQ(pf::usage_between(a.per_cpu[0], a.per_cpu[0]), 0.0f);
  // The arguments are swapped here, which makes each difference negative.
  EXPECT_EQ(pf::usage_between(b.per_cpu[0], a.per_cpu[0]), 0.0f);
}

TEST(ProcCpuinfo, BrandVendorFrequencyAndPhysicalCores) {
  const std::string text =
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\ncpu MHz\t\t: 2593.998\n"
      "physical id\t: 0\ncore id\t\t: 0\n\n"
      "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\ncpu MHz\t\t: 800.0\n"
      "physical id\t: 0\ncore id\t\t: 0\n\n"
      "processor\t: 2\nvendor_id\t: GenuineIntel\nmodel name\t: \ncpu MHz\t\t: 1200\n"
      "physical id\t: 0\ncore id\t\t: 1\n";
  auto info = pf::parse_cpuinfo(text);
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0].brand, "Intel(R) Core(TM) i7");
  EXPECT_EQ(info[0].vendor, "GenuineIntel");
  // The parser keeps the fraction; cutting it to whole MHz is left to the figures built on top.
  EXPECT_DOUBLE_EQ(*info[0].mhz, 2593.998);
  // A model name that is present but blank stays an empty string and does not take over the name
  // of the processor before it.
  EXPECT_EQ(info[2].brand, "");
  // Cores are counted as distinct pairs of physical id and core id: (0,0), (0,0) and (0,1) make
  // two.
  EXPECT_EQ(pf::count_physical_cores(info), 2u);  // two hyper-threads share core 0
  // Without those ids the number is unknown, which is reported as nullopt and not as 0 or as the
  // number of processors.
  EXPECT_EQ(pf::count_physical_cores(pf::parse_cpuinfo("processor : 0\nmodel name : X\n")), std::nullopt);
}

TEST(ProcMisc, MeminfoLoadavgUptime) {
  // The file's kB are units of 1024 bytes, so 1000 kB become 1024000.
  auto m = pf::parse_meminfo(
      "MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    400 kB\n"
      "SwapTotal:       200 kB\nSwapFree:         50 kB\n");
  EXPECT_EQ(m.total, 1024000u);
  EXPECT_EQ(m.free, 102400u);
  EXPECT_EQ(m.available, 409600u);
  EXPECT_EQ(m.swap_total, 204800u);
  EXPECT_EQ(m.swap_free, 51200u);
  // Without a MemAvailable line the free memory stands in for it, 3 * 1024 bytes.
  EXPECT_EQ(pf::parse_meminfo("MemTotal: 10 kB\nMemFree: 3 kB\n").available, 3072u);

  auto load = pf::parse_loadavg("0.52 1.25 2.00 2/179 17502\n");
  EXPECT_EQ(load, (std::array<double, 3>{0.52, 1.25, 2.0}));
  EXPECT_EQ(pf::parse_uptime("1234.98 999.00\n"), 1234u);
  EXPECT_EQ(pf::parse_uptime(""), std::nullopt);
}

TEST(ProcPid, StatStatusAndCmdline) {
  // The name may itself contain spaces and parentheses, so it runs to the last ")" and the fields
  // are counted from there. CPU time is user plus system ticks, 150 + 50. The page count of -3
  // becomes 0 and does not wrap to a huge unsigned number.
  auto s = pf::parse_pid_stat(
      "42 (a (b) c) S 7 42 42 0 -1 0 0 0 0 0 150 50 0 0 20 0 1 0 12345 1000 -3 18446744073709551615");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "a (b) c");
  EXPECT_EQ(s->state, 'S');
  EXPECT_EQ(s->ppid, 7u);
  EXPECT_EQ(s->cpu_ticks, 200u);
  EXPECT_EQ(s->start_ticks, 12345u);
  EXPECT_EQ(s->rss_pages, 0u);  // negative count
  // A line that ends before the needed fields is refused as a whole, so no half-filled record gets
  // through.
  EXPECT_FALSE(pf::parse_pid_stat("42 (x) S 1 2 3"));
  EXPECT_FALSE(pf::parse_pid_stat("garbage"));

  // The first of the four numbers is the real uid, the user who started the process; the other
  // three are ignored.
  EXPECT_EQ(pf::parse_status_uid("Name:\tx\nUid:\t1000\t0\t0\t0\nGid:\t5\n"), 1000u);
  EXPECT_EQ(pf::parse_status_uid("Name:\tx\n"), std::nullopt);

  struct Case {
    std::string raw;
    std::vector<std::string> args;
  };
  // "sleep\0" and "30\0" are separate literals because "\030" would be read as one octal escape.
  // Arguments end at NUL bytes, and a run of them at the end adds no empty arguments, but an empty
  // one in the middle is kept. Text without a final NUL still counts as an argument.
  const std::vector<Case> cases = {
      {std::string("sleep\0"
                   "30\0",
                   9),
       {"sleep", "30"}},
      {std::string("", 0), {}},
      {std::string("rewritten title with spaces\0\0\0\0", 31), {"rewritten title with spaces"}},
      {std::string("a\0\0b\0", 5), {"a", "", "b"}},
      {std::string("no-terminator"), {"no-terminator"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::parse_cmdline(c.raw), c.args) << c.raw;
}

TEST(ProcPid, StateLettersToStatuses) {
  // Only R, S, I, T and Z have a word of their own. Other letters, known or not, fall into
  // "Active", and upper and lower case differ: T is "Stopped" but t is not.
  const std::vector<std::pair<char, std::string>> cases = {
      {'R', "Running"}, {'S', "Sleeping"}, {'I', "Idle"},   {'T', "Stopped"},
      {'Z', "Zombie"},  {'D', "Active"},   {'t', "Active"}, {'X', "Active"},
      {'W', "Active"},  {'P', "Active"},   {'?', "Active"},
  };
  for (const auto& [letter, status] : cases) EXPECT_EQ(pf::status_text(letter), status) << letter;
}

TEST(MemoryFigures, FormulasAndF32Percentages) {
  struct Case {
    const char* what;
    mon::MemoryFigures in;
    uint64_t used, cached, swap_used;
    // The percentages are compared as JSON text, since that shows the single precision: a double
    // would print 60.0 where the float prints 60.000004.
    const char* usage_json;
    const char* swap_json;
  };
  const uint64_t k = 1024;
  // Used is total minus available, and cached is what remains of the total after used and free:
  // 1000 - 600 - 100 = 300. Each difference stops at 0, as with 500 free, where 1000 - 600 - 500
  // would be negative. In the last case used is 0, so the whole total of 100 counts as cached.
  const std::vector<Case> cases = {
      {"1000 kB total, 400 available",
       {1000 * k, 100 * k, 400 * k, 0, 0},
       600 * k,
       300 * k,
       0,
       "60.000004",
       "0.0"},
      {"free above available",
       {1000 * k, 500 * k, 400 * k, 100 * k, 25 * k},
       600 * k,
       0,
       75 * k,
       "60.000004",
       "75.0"},
      {"total 0", {0, 0, 0, 0, 0}, 0, 0, 0, "0.0", "0.0"},
      {"available above total saturates", {100, 0, 200, 10, 20}, 0, 100, 0, "0.0", "0.0"},
  };
  for (const auto& c : cases) {
    auto r = mon::memory_usage_from(c.in);
    EXPECT_EQ(r.used_bytes, c.used) << c.what;
    EXPECT_EQ(r.cached_bytes, c.cached) << c.what;
    EXPECT_EQ(r.swap_used_bytes, c.swap_used) << c.what;
    Json j = to_json(r);
    EXPECT_EQ(j["usage_percentage"].dump(), c.usage_json) << c.what;
    EXPECT_EQ(j["swap_percentage"].dump(), c.swap_json) << c.what;
  }
}

TEST(MemoryFigures, KeyOrder) {
  // Zero figures are enough here, as only the names are checked. The order belongs to the output,
  // so a key inserted elsewhere in the record fails this test.
  Json j = to_json(mon::memory_usage_from({}));
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"total_bytes", "used_bytes", "free_bytes", "available_bytes",
                                            "cached_bytes", "swap_total_bytes", "swap_used_bytes",
                                            "swap_free_bytes", "usage_percentage", "swap_percentage"}));
}

TEST(F32Json, ShortestFloatTextAndNonFinite) {
  // Widened to a double first, 0.1f would print as 0.10000000149011612.
  EXPECT_EQ(platform::wire_json(0.1f).dump(), "0.1");
  EXPECT_EQ(platform::wire_json(100.0f).dump(), "100.0");
  // JSON has no notation for NaN or infinity, so both are written as null.
  EXPECT_EQ(platform::wire_json(std::numeric_limits<float>::quiet_NaN()).dump(), "null");
  EXPECT_EQ(platform::wire_json(std::numeric_limits<float>::infinity()).dump(), "null");
}

TEST(NetworkRate, TruncatesAndSaturates) {
  EXPECT_EQ(mon::rate_per_second(1000000, 2.0), 500000u);
  // 3.5 is cut to 3, not rounded.
  EXPECT_EQ(mon::rate_per_second(7, 2.0), 3u);
  EXPECT_EQ(mon::rate_per_second(0, 0.1), 0u);
  // The quotient is ten times the largest value. Converting such a double to uint64_t is undefined
  // in C++, so the limit has to be applied before the conversion.
  EXPECT_EQ(mon::rate_per_second(UINT64_MAX, 0.1), UINT64_MAX);
}

TEST(DiskStats, WholeDisksOnly) {
  // Counted are sd or vd followed by at least one lowercase letter, and nvme, a number, n and a
  // number, with nothing after it. Partitions must stay out, because their traffic is already part
  // of their disk's.
  const std::vector<std::pair<std::string, bool>> names = {
      {"sda", true},      {"sdab", true},  {"vda", true},        {"nvme0n1", true},    {"nvme12n3", true},
      {"sda1", false},    {"vda2", false}, {"nvme0n1p2", false}, {"nvme0c0n1", false}, {"nvme0", false},
      {"nvm", false},     {"sd", false},   {"vd", false},        {"loop0", false},     {"dm-0", false},
      {"mmcblk0", false}, {"sr0", false},  {"zram0", false},     {"md0", false},       {"sdA", false},
  };
  for (const auto& [name, counted] : names) EXPECT_EQ(mon::is_counted_disk(name), counted) << name;
}

TEST(DiskStats, TotalsFromLines) {
  // Builds a line of 14 fields with the sectors read in field 6 and the sectors written in field
  // 10. Both are passed as text, so a case can also put in something that is not a number.
  auto row = [](const std::string& name, const std::string& read, const std::string& written) {
    return "   8       0 " + name + " 100 0 " + read + " 0 50 0 " + written + " 0 0 0 0\n";
  };
  struct Case {
    const char* what;
    std::optional<std::string> text;
    uint64_t read, written;
    const char* read_text;
  };
  // Sectors count as 512 bytes, so 2048 sectors are 1048576 bytes. A bad number costs only its own
  // field, whereas a line with fewer than 14 fields is dropped whole. Invalid UTF-8 and a missing
  // file both give zeros and no error.
  const std::vector<Case> cases = {
      {"one disk", row("sda", "2048", "4096"), 1048576, 2097152, "1.0 MB"},
      {"partition not added again", row("sda", "2048", "4096") + row("sda1", "2048", "4096"), 1048576,
       2097152, "1.0 MB"},
      {"other devices skipped", row("loop0", "2048", "8") + row("dm-0", "2", "2") + row("sr0", "2", "2"), 0,
       0, "0 B"},
      {"plus sign accepted", row("vda", "+12", "0"), 12 * 512, 0, "6.0 KB"},
      {"negative is 0, the other field still counts", row("vda", "-12", "2"), 0, 1024, "0 B"},
      {"fraction is 0", row("vda", "1.5", "2"), 0, 1024, "0 B"},
      {"overflow is 0", row("vda", "99999999999999999999", "2"), 0, 1024, "0 B"},
      {"13 fields ignored", std::string("8 0 sda 100 0 2048 0 50 0 4096 0 0 0\n"), 0, 0, "0 B"},
      {"extra fields ignored, CRLF", std::string("8 0 sda 1 0 2 0 5 0 4 0 0 0 0 9 9 9 9\r\n"), 1024, 2048,
       "1.0 KB"},
      {"two disks summed", row("sda", "2", "0") + row("nvme0n1", "2", "0") + row("nvme0n1p1", "2", "0"), 2048,
       0, "2.0 KB"},
      {"missing file", std::nullopt, 0, 0, "0 B"},
      {"not UTF-8", std::string("8 0 sda 1 0 2 0 5 0 4 0 0 0 0 \xff\n"), 0, 0, "0 B"},
  };
  for (const auto& c : cases) {
    auto r = mon::disk_io_from(c.text);
    EXPECT_EQ(r.read_bytes, c.read) << c.what;
    EXPECT_EQ(r.written_bytes, c.written) << c.what;
    // This text shows the byte total without "/s". The two rates below stay 0, since a single
    // reading has nothing to be compared with.
    EXPECT_EQ(r.read_speed_readable, c.read_text) << c.what;
    EXPECT_EQ(r.read_speed_bps, 0u);
    EXPECT_EQ(r.write_speed_bps, 0u);
  }
  EXPECT_EQ(to_json(mon::disk_io_from(std::nullopt)).dump(),
            R"({"read_bytes":0,"written_bytes":0,"read_speed_bps":0,"write_speed_bps":0,)"
            R"("read_speed_readable":"0 B","write_speed_readable":"0 B"})");
}
