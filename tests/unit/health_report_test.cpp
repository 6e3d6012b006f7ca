// The system, hardware and drive health reports on fixture trees, a fixed environment, a fixed
// disk list and fake lspci / smartctl scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "health/records.hpp"
#include "health/reports.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::FixtureDir;
namespace fs = std::filesystem;
namespace health = velmora::health;

namespace {

std::string golden(const std::string& name) {
  // The folder is found from this source file's path as compiled, so the source tree must still be
  // there at run time. A file that cannot be opened reads as empty text, which then fails the
  // comparison.
  fs::path dir = fs::path(__FILE__).parent_path() / "golden";
  std::ifstream in(dir / name);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Gives each test its own temporary tree and a `HealthSources` in which the system root, program
// folder, environment, disk list and block device check are all replaced. Reports therefore depend
// on what the test sets up rather than on the machine.
class Reports : public ::testing::Test {
 protected:
  FixtureDir fx;
  health::HealthSources sources;
  std::map<std::string, std::string> env;

  void SetUp() override {
    fx.mkdir("root");
    fx.mkdir("bin");
    sources.system = monitoring::procfs::SystemSource::at(fx / "root");
    sources.search_path = fx / "bin";
    // Ample for a small shell script; the deadline test shortens it.
    sources.program_deadline = 5s;
    // The lambda reads `env` when it is called, so a test may assign the map after SetUp. A
    // missing name gives nullopt, while an empty value stays a present, empty string.
    sources.env = [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    sources.list_disks = [] { return std::vector<storage::mounts::Disk>{}; };
    // By default each listed name passes as a block device, so made-up disks still reach smartctl.
    sources.is_block_device = [](const std::string&) { return true; };
  }

  void file(const std::string& rel, const std::string& content) { fx.write("root/" + rel, content); }

  void script(const std::string& name, const std::string& body) {
    fx.write("bin/" + name, "#!/bin/sh\n" + body);
    // A freshly written file is not executable, and without this step the script could not be run
    // as a program.
    fs::permissions(fx / ("bin/" + name), fs::perms::owner_all);
  }

  // A fake smartctl that records its arguments and answers with `body`.
  void smartctl(const std::string& body) {
    // Each run appends one line with its arguments joined by spaces, so the log shows how often,
    // in what order and with what arguments the program was started.
    script("smartctl", "printf '%s\\n' \"$*\" >> '" + fx / "smartctl.log" + "'\n" + body);
  }

  std::string smartctl_log() {
    // If smartctl never ran there is no log, and the result is empty text.
    std::ifstream in(fx / "smartctl.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void disks(std::vector<std::string> names) {
    // The names are copied into the lambda because it is called after this function has returned.
    sources.list_disks = [names] {
      std::vector<storage::mounts::Disk> out;
      for (const auto& n : names) out.push_back({n, "/mnt", "ext4", 1073741824, 1, false});
      return out;
    };
  }
};

}  // namespace

TEST(SystemReport, UptimeTexts) {
  // Days appear only from 86400 seconds on, and leftover seconds are dropped. 392400 is 4 days
  // (345600) plus 46800, which is 13 hours; 90061 is one day, one hour, one minute and a lost
  // second.
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0h 0m"},       {59, "0h 0m"},       {300, "0h 5m"},        {3600, "1h 0m"},
      {86399, "23h 59m"}, {86400, "1d 0h 0m"}, {392400, "4d 13h 0m"}, {90061, "1d 1h 1m"},
  };
  for (const auto& [secs, text] : cases) EXPECT_EQ(health::uptime_text(secs), text) << secs;
}

TEST(SystemReport, OsReleaseValues) {
  // Mixes double, single and no quotes, escaped quotes, a CRLF ending, an indented line and an
  // empty value.
  const std::string text =
      "NAME=\"Debian GNU/Linux\"\nVERSION_ID='12'\nID=debian\nPRETTY=\"a \\\"b\\\"\"\r\n"
      "  NAME_EXTRA=x\nEMPTY=\n";
  EXPECT_EQ(health::os_release_value(text, "NAME"), "Debian GNU/Linux");
  EXPECT_EQ(health::os_release_value(text, "VERSION_ID"), "12");
  EXPECT_EQ(health::os_release_value(text, "ID"), "debian");
  // The carriage return goes first, then the outer quotes, and the escaped inner quotes become
  // plain ones.
  EXPECT_EQ(health::os_release_value(text, "PRETTY"), "a \"b\"");
  // A key with nothing after the equals sign is present and empty, which differs from an absent
  // key.
  EXPECT_EQ(health::os_release_value(text, "EMPTY"), "");
  // VERSION is only the beginning of VERSION_ID, so keys must match as a whole.
  EXPECT_EQ(health::os_release_value(text, "VERSION"), std::nullopt);
}

TEST_F(Reports, SystemReportFromFilesAndEnvironment) {
  file("etc/os-release", "NAME=\"Fixture OS\"\nVERSION_ID=\"42.1\"\n");
  file("proc/sys/kernel/osrelease", "6.1.0-test\n");
  file("proc/sys/kernel/hostname", "fixture-host\n");
  // The same 392400 seconds as in the uptime table, here with a fraction and a second number as
  // the kernel writes them.
  file("proc/uptime", "392400.77 1.00\n");
  env = {{"XDG_CURRENT_DESKTOP", "KDE"}, {"XDG_SESSION_TYPE", "x11"}, {"SHELL", "/bin/zsh"}};
  // Comparing the dumped JSON covers key names and number format as well as the values.
  EXPECT_EQ(dump_json(to_json(health::get_system_overview_info(sources))), golden("system_info.json"));
}

TEST_F(Reports, SystemReportDefaults) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::optional<std::string> bad_value;  // a value that is not UTF-8, under XDG_CURRENT_DESKTOP
    std::string desktop, session, shell;
  };
  // The desktop comes from XDG_CURRENT_DESKTOP, then DESKTOP_SESSION, then a fixed text. In the
  // third case the first variable is set but empty, so the answer is empty and "ubuntu" is not
  // used.
  const std::vector<Case> cases = {
      {"all unset", {}, std::nullopt, "GNOME / Wayland", "Wayland / X11", "/bin/bash"},
      {"desktop session only",
       {{"DESKTOP_SESSION", "ubuntu"}},
       std::nullopt,
       "ubuntu",
       "Wayland / X11",
       "/bin/bash"},
      {"empty counts as present",
       {{"XDG_CURRENT_DESKTOP", ""}, {"DESKTOP_SESSION", "ubuntu"}, {"XDG_SESSION_TYPE", ""}, {"SHELL", ""}},
       std::nullopt,
       "",
       "",
       ""},
      {"not text counts as absent",
       {{"DESKTOP_SESSION", "xfce"}},
       std::string("\xff"),
       "xfce",
       "Wayland / X11",
       "/bin/bash"},
  };
  for (const auto& c : cases) {
    // The whole map is replaced, so no variable carries over from the case before.
    env = c.env;
    // The byte 0xff never occurs in UTF-8, so this value is passed over and DESKTOP_SESSION
    // supplies "xfce".
    if (c.bad_value) env["XDG_CURRENT_DESKTOP"] = *c.bad_value;
    auto info = health::get_system_overview_info(sources);
    EXPECT_EQ(info.desktop_environment, c.desktop) << c.what;
    EXPECT_EQ(info.session_type, c.session) << c.what;
    EXPECT_EQ(info.default_shell, c.shell) << c.what;
    // Nothing under the fixture root: no os-release, no kernel files, no uptime.
    EXPECT_EQ(info.os_name, "Linux");
    EXPECT_EQ(info.os_version, "Unknown");
    EXPECT_EQ(info.kernel_version, "Unknown");
    EXPECT_EQ(info.hostname, "localhost");
    EXPECT_EQ(info.uptime_secs, 0u);
    EXPECT_EQ(info.uptime_readable, "0h 0m");
  }
  // With no etc/os-release, the copy under usr/lib is read. It is written after the loop because
  // the loop expects the "Linux" default.
  file("usr/lib/os-release", "NAME=Vendor\n");
  EXPECT_EQ(health::get_system_overview_info(sources).os_name, "Vendor");
}

TEST(HardwareReport, LspciLinesToAdapters) {
  struct Case {
    const char* what;
    std::string output;
    std::vector<std::pair<std::string, std::string>> gpus;  // name, vendor
  };
  // The name is all that follows the device class, so "Vendor: Model" keeps its colon, and a PCI
  // domain adds one more colon to the address without shifting the split. NVIDIA wins over Intel
  // when both words occur, and vendor words are case sensitive. The class decides what counts as
  // an adapter, so NVIDIA audio is left out.
  const std::vector<Case> cases = {
      {"plain",
       "00:02.0 VGA compatible controller: Intel Corporation UHD Graphics 620 (rev 07)\n",
       {{"Intel Corporation UHD Graphics 620 (rev 07)", "Intel"}}},
      {"colon in the name", "01:00.0 3D controller: Vendor: Model\n", {{"Vendor: Model", "Unknown"}}},
      {"PCI domain",
       "0000:00:02.0 VGA compatible controller: Intel Corporation Device\n",
       {{"Intel Corporation Device", "Intel"}}},
      {"NVIDIA and Intel",
       "01:00.0 VGA compatible controller: NVIDIA Corporation (Intel bridge)\n",
       {{"NVIDIA Corporation (Intel bridge)", "NVIDIA"}}},
      {"Radeon", "03:00.0 Display controller: ATI Radeon HD 7000\n", {{"ATI Radeon HD 7000", "AMD"}}},
      {"AMD",
       "03:00.0 VGA compatible controller: Advanced Micro Devices, Inc. [AMD/ATI] Navi\n",
       {{"Advanced Micro Devices, Inc. [AMD/ATI] Navi", "AMD"}}},
      {"lower-case nvidia", "01:00.0 3D controller: nvidia thing\n", {{"nvidia thing", "Unknown"}}},
      {"Ethernet and audio ignored",
       "00:1f.6 Ethernet controller: Intel Corporation Ethernet Connection\n"
       "00:1f.3 Audio device: NVIDIA Corporation HD Audio\n",
       {}},
      {"two in order, CRLF",
       "00:02.0 VGA compatible controller: Intel Corporation HD\r\n01:00.0 3D controller: NVIDIA GA107\r\n",
       {{"Intel Corporation HD", "Intel"}, {"NVIDIA GA107", "NVIDIA"}}},
      {"no description", "00:02.0 VGA compatible controller\n", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    // Order matters in this comparison: adapters must come out in the order lspci printed them.
    for (const auto& g : health::parse_lspci(c.output)) got.emplace_back(g.name, g.vendor);
    EXPECT_EQ(got, c.gpus) << c.what;
  }
}

TEST_F(Reports, LspciRunsAndFallsBack) {
  struct Case {
    const char* what;
    std::optional<std::string> body;  // nullopt: no lspci at all
    std::string first_name, first_vendor;
  };
  // The first script exits with 9 if it gets an argument, so that case also proves lspci is run
  // with none. In the second, a good line is discarded because the exit status is 1.
  const std::vector<Case> cases = {
      {"listed", "[ $# -eq 0 ] || exit 9\necho '00:02.0 VGA compatible controller: Intel Corporation UHD'\n",
       "Intel Corporation UHD", "Intel"},
      {"exit 1", "echo '00:02.0 VGA compatible controller: Intel Corporation UHD'\nexit 1\n",
       "Standard Integrated Graphics", "Integrated"},
      {"no adapter", "echo '00:1f.6 Ethernet controller: Intel'\n", "Standard Integrated Graphics",
       "Integrated"},
      {"no program", std::nullopt, "Standard Integrated Graphics", "Integrated"},
  };
  for (const auto& c : cases) {
    // Clears the script of the previous case. Removing a file that is not there is no error, so
    // the first round passes too.
    fs::remove(fx / "bin/lspci");
    if (c.body) script("lspci", *c.body);
    auto hw = health::get_hardware_details(sources);
    // The list is never empty in these cases: when nothing usable is found, one placeholder
    // adapter stands in.
    ASSERT_EQ(hw.gpu.size(), 1u) << c.what;
    EXPECT_EQ(hw.gpu[0].name, c.first_name) << c.what;
    EXPECT_EQ(hw.gpu[0].vendor, c.first_vendor) << c.what;
  }
}

TEST_F(Reports, HardwareReportGolden) {
  file("proc/stat", "cpu  1 0 0 1\ncpu0 1 0 0 1\ncpu1 0 0 0 0\n");
  // Both processors have core id 0, which makes two logical processors on a single core.
  file("proc/cpuinfo",
       "processor : 0\nvendor_id : GenuineIntel\nmodel name : Fixture CPU\ncpu MHz : 2400.5\ncore id : 0\n\n"
       "processor : 1\nvendor_id : GenuineIntel\nmodel name : Fixture CPU\ncpu MHz : 2400.5\ncore id : 0\n");
  file("proc/meminfo", "MemTotal: 16384 kB\nMemFree: 1 kB\nMemAvailable: 2 kB\nSwapTotal: 1024 kB\n");
  file("sys/class/power_supply/AC/online", "1\n");
  file("sys/class/power_supply/BAT0/capacity", "87\n");
  file("sys/class/power_supply/BAT0/status", "Charging\n");
  // The leading plus sign checks that the count is parsed with it.
  file("sys/class/power_supply/BAT0/cycle_count", "+12\n");
  // 45000000 of 50000000 is 90 percent of the design capacity.
  file("sys/class/power_supply/BAT0/energy_full", "45000000\n");
  file("sys/class/power_supply/BAT0/energy_full_design", "50000000\n");
  // Padding around the model name and an empty BIOS file exercise the cleaning of DMI text.
  file("sys/class/dmi/id/product_name", "  Fixture Book 13\n");
  file("sys/class/dmi/id/bios_version", "");
  script("lspci",
         "echo '00:02.0 VGA compatible controller: Intel Corporation UHD'\n"
         "echo '0000:01:00.0 3D controller: NVIDIA Corporation GA107M'\n");
  EXPECT_EQ(dump_json(to_json(health::get_hardware_details(sources))), golden("hardware_info.json"));
}

TEST_F(Reports, NoCpuListed) {
  // The fixture root is still empty, so each value here is a default: fixed texts for model and
  // vendor, zero for counts and frequency.
  auto hw = health::get_hardware_details(sources);
  EXPECT_EQ(hw.cpu.model, "Generic x86_64 Processor");
  EXPECT_EQ(hw.cpu.vendor, "Unknown");
  EXPECT_EQ(hw.cpu.logical_cores, 0u);
  EXPECT_EQ(hw.cpu.physical_cores, 0u);
  EXPECT_EQ(hw.cpu.max_frequency_mhz, 0u);
  // Absent DMI files give nullopt rather than an empty string or a made-up name.
  EXPECT_EQ(hw.system_model, std::nullopt);  // a desktop without DMI files
  EXPECT_EQ(hw.bios_version, std::nullopt);
  EXPECT_EQ(hw.battery, std::nullopt);
}

TEST_F(Reports, BatteryTrees) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // below sys/class/power_supply/
    // The special value "null-health" asks only that a battery is found and its health is unknown.
    std::string expected;                      // battery JSON, or "null"
  };
  const std::string tail = R"(,"temperature_celsius":null)";
  // A battery folder must start with upper-case BAT, and existing is enough to be present: state
  // and charge then default to Discharging and 100. Health is full over design, so 45 of 50 gives
  // 90, and 60 of 50 is capped at 100. A cycle count of 4294967296 is one past the 32-bit range
  // and becomes null, as does -1. NaN and infinite charges fall back to 100.
  const std::vector<Case> cases = {
      {"only AC and a peripheral", {{"AC/online", "1"}, {"hidpp_battery_0/capacity", "50"}}, "null"},
      {"lower-case bat is not a battery", {{"bat0/capacity", "50"}}, "null"},
      {"nothing readable",
       {{"BAT0/uevent", ""}},
       R"({"is_present":true,"state":"Discharging","percentage":100.0,"temperature_celsius":null,)"
       R"("health_percentage":null,"cycle_count":null,"time_to_empty_mins":null,"time_to_full_mins":null})"},
      {"full at nine tenths of design",
       {{"BAT0/capacity", " 55 \n"},
        {"BAT0/status", "Not charging\n"},
        {"BAT0/energy_full", "45"},
        {"BAT0/energy_full_design", "50"},
        {"BAT0/cycle_count", "7"}},
       R"({"is_present":true,"state":"Not charging","percentage":55.0,"temperature_celsius":null,)"
       R"("health_percentage":90.0,"cycle_count":7,"time_to_empty_mins":null,"time_to_full_mins":null})"},
      {"above design, bad counts",
       {{"BAT1/capacity", "abc"},
        {"BAT1/energy_full", "60"},
        {"BAT1/energy_full_design", "50"},
        {"BAT1/cycle_count", "-1"}},
       R"({"is_present":true,"state":"Discharging","percentage":100.0,"temperature_celsius":null,)"
       R"("health_percentage":100.0,"cycle_count":null,"time_to_empty_mins":null,"time_to_full_mins":null})"},
      {"capacity nan", {{"BAT0/capacity", "nan\n"}, {"BAT0/status", "Full"}},
       R"({"is_present":true,"state":"Full","percentage":100.0,"temperature_celsius":null,)"
       R"("health_percentage":null,"cycle_count":null,"time_to_empty_mins":null,"time_to_full_mins":null})"},
      {"capacity inf", {{"BAT0/capacity", "-inf"}, {"BAT0/status", "Full"}},
       R"({"is_present":true,"state":"Full","percentage":100.0,"temperature_celsius":null,)"
       R"("health_percentage":null,"cycle_count":null,"time_to_empty_mins":null,"time_to_full_mins":null})"},
      {"charge files only",
       {{"BAT0/charge_full", "3000000"},
        {"BAT0/charge_full_design", "4000000"},
        {"BAT0/cycle_count", "4294967296"}},
       R"({"is_present":true,"state":"Discharging","percentage":100.0,"temperature_celsius":null,)"
       R"("health_percentage":75.0,"cycle_count":null,"time_to_empty_mins":null,"time_to_full_mins":null})"},
      {"design 0", {{"BAT0/energy_full", "10"}, {"BAT0/energy_full_design", "0"}}, "null-health"},
      {"energy file that does not parse hides the charge file",
       {{"BAT0/energy_full", "x"}, {"BAT0/charge_full", "10"}, {"BAT0/charge_full_design", "10"}},
       "null-health"},
  };
  for (const auto& c : cases) {
    // A fresh tree for each case keeps files of one battery from leaking into the next.
    FixtureDir tree;
    for (const auto& [rel, content] : c.files) tree.write("sys/class/power_supply/" + rel, content);
    // Only the system root differs from the fixture's sources, and the copy leaves the fixture
    // unchanged.
    health::HealthSources s = sources;
    s.system = monitoring::procfs::SystemSource::at(tree.path());
    auto battery = health::scan_battery_info(s);
    // This covers a design capacity of 0, which cannot be divided by, and an unparsable energy
    // file, which is not replaced by the charge files beside it.
    if (c.expected == "null-health") {
      ASSERT_TRUE(battery) << c.what;
      EXPECT_EQ(battery->health_percentage, std::nullopt) << c.what;
    } else {
      EXPECT_EQ(battery ? dump_json(to_json(*battery)) : "null", c.expected) << c.what;
    }
  }
}

// The root has no sys folder at all, and that reads as no battery instead of an error.
TEST_F(Reports, NoPowerSupplyFolder) { EXPECT_EQ(health::scan_battery_info(sources), std::nullopt); }

TEST_F(Reports, SmartctlVerdicts) {
  struct Case {
    const char* what;
    std::string body;
    std::string status;
    bool available;
  };
  // The exit status is a bit mask, and it outranks the printed words. Bit value 2 means the device
  // could not be opened, so 10 (8 + 2) is Unavailable just like 2, while 8 alone turns a printed
  // PASSED into a Warning. With status 0, PASSED or OK is needed, and FAILED! overrides an OK next
  // to it.
  const std::vector<Case> cases = {
      {"PASSED", "echo 'SMART overall-health self-assessment test result: PASSED'\n", "Passed", true},
      {"OK", "echo 'SMART Health Status: OK'\n", "Passed", true},
      {"neither word", "echo 'no verdict here'\n", "Warning", true},
      {"FAILED! next to OK", "echo 'test result: FAILED!'\necho 'OK'\n", "Warning", true},
      {"exit 8: disk failing", "echo 'PASSED'\nexit 8\n", "Warning", true},
      {"exit 2: could not open", "echo 'PASSED'\nexit 2\n", "Unavailable", false},
      {"exit 10: open failed and failing", "echo 'PASSED'\nexit 10\n", "Unavailable", false},
  };
  disks({"/dev/sda2"});
  for (const auto& c : cases) {
    // Overwrites the script but not the log, which keeps growing over the cases.
    smartctl(c.body);
    auto report = health::get_storage_health_data(sources);
    ASSERT_EQ(report.devices.size(), 1u);
    EXPECT_EQ(report.devices[0].smart_status, c.status) << c.what;
    EXPECT_EQ(report.devices[0].is_available, c.available) << c.what;
    // With a single drive, the overall flag must equal that drive's own.
    EXPECT_EQ(report.is_overall_available, c.available) << c.what;
  }
  // Exactly two arguments every time.
  std::string expected;
  // One line for each of the 7 cases shows that smartctl ran once per report and got the partition
  // name as listed.
  for (size_t i = 0; i < cases.size(); ++i) expected += "-H /dev/sda2\n";
  EXPECT_EQ(smartctl_log(), expected);
}

TEST_F(Reports, DriveReportGolden) {
  // sda2 healthy; an overlay that is no block device is not handed to smartctl; mapper names keep
  // their folder; a drive whose smartctl is refused.
  disks({"/dev/sda2", "overlay", "/dev/mapper/vg-root", "/dev/nvme0n1p2"});
  // Only the overlay is refused, so its missing line in the log below is due to this check.
  sources.is_block_device = [](const std::string& name) { return name != "overlay"; };
  // The device is the second argument, after -H. The nvme drive falls to the last branch, where
  // status 2 makes it unavailable.
  smartctl(
      "case \"$2\" in /dev/sda2) echo PASSED ;; /dev/mapper/vg-root) echo 'no verdict' ;; *) exit 2 ;; "
      "esac\n");
  // The thermal zone sensor matches none of the drives, so its 20 degrees must not be reported for
  // them. The nvme sensor's 38850 thousandths are 38.85 degrees.
  file("sys/class/hwmon/hwmon0/name", "acpitz\n");
  file("sys/class/hwmon/hwmon0/temp1_input", "20000\n");
  file("sys/class/hwmon/hwmon1/name", "nvme\n");
  file("sys/class/hwmon/hwmon1/temp1_input", "38850\n");
  auto report = health::get_storage_health_data(sources);
  // The drives are queried in the order of the disk list.
  EXPECT_EQ(smartctl_log(), "-H /dev/sda2\n-H /dev/mapper/vg-root\n-H /dev/nvme0n1p2\n");
  EXPECT_EQ(dump_json(to_json(report)), golden("storage_health.json"));
}

TEST_F(Reports, NoDisksAndAllUnavailable) {
  // With no drives at all, overall availability is false, not true by default.
  auto empty = health::get_storage_health_data(sources);
  EXPECT_TRUE(empty.devices.empty());
  EXPECT_FALSE(empty.is_overall_available);
  EXPECT_EQ(empty.global_message,
            "Health information unavailable. Root/raw block diagnostic access is required for full SMART "
            "telemetry.");

  // The search path holds no smartctl here, so both drives stay in the report but are unavailable.
  disks({"/dev/sda", "/dev/sdb"});  // no smartctl on the search path
  auto none = health::get_storage_health_data(sources);
  ASSERT_EQ(none.devices.size(), 2u);
  for (const auto& d : none.devices) {
    EXPECT_EQ(d.smart_status, "Unavailable");
    EXPECT_EQ(
        d.message,
        "Health information unavailable. Your system does not expose enough low-level permission or SMART "
        "telemetry to safely determine drive health.");
  }
  // No drives and only unavailable drives share one global message; the message on each drive is a
  // different text.
  EXPECT_EQ(none.global_message, empty.global_message);
}

TEST_F(Reports, SleepingSmartctlIsStoppedAtTheDeadline) {
  disks({"/dev/sda"});
  // Far below the script's 30 seconds, so the deadline ends the run.
  sources.program_deadline = 200ms;
  // The exec makes sleep take the shell's place, so stopping the started process stops the sleep
  // itself and leaves no child behind.
  smartctl("exec sleep 30\n");
  auto report = health::get_storage_health_data(sources);
  ASSERT_EQ(report.devices.size(), 1u);
  // A sleep that ran to its end would exit with 0 and no verdict, which counts as Warning, so
  // Unavailable shows it was cut short.
  EXPECT_EQ(report.devices[0].smart_status, "Unavailable");
  EXPECT_FALSE(report.devices[0].is_available);
}

TEST_F(Reports, DriveTemperatureRules) {
  struct Sensor {
    std::string name;
    // nullopt leaves out temp1_input altogether, while the sensor's name file still exists.
    std::optional<std::string> input;
  };
  struct Case {
    const char* what;
    std::vector<Sensor> sensors;  // hwmon0, hwmon1, ... (directory order is not fixed: one match each)
    std::string device;
    std::optional<float> celsius;
  };
  // An nvme sensor serves any nvme drive; otherwise the sensor name must contain the device name.
  // An empty device name is contained in every string, so it has to be refused explicitly. In the
  // two cases with a broken sensor the other one is good, so the result is the same in whichever
  // order the folders are visited.
  const std::vector<Case> cases = {
      {"nvme sensor for an nvme drive", {{"nvme", "38850"}}, "nvme0n1", 38.85f},
      {"nvme sensor is not a SATA drive's", {{"nvme", "38850"}}, "sda", std::nullopt},
      {"name containing the device", {{"drivetemp-sdb", "41000"}}, "sdb", 41.0f},
      {"empty device name matches nothing", {{"anything", "1000"}}, "", std::nullopt},
      {"unreadable input goes on", {{"nvme", std::nullopt}, {"nvme", "30000"}}, "nvme1n1", 30.0f},
      {"input that does not parse goes on", {{"nvme", "hot"}, {"nvme", "+25500"}}, "nvme1n1", 25.5f},
      {"no sensors", {}, "sda", std::nullopt},
  };
  for (const auto& c : cases) {
    FixtureDir tree;
    // The index becomes the hwmon number, so sensors of one case get separate folders.
    for (size_t i = 0; i < c.sensors.size(); ++i) {
      std::string dir = "sys/class/hwmon/hwmon" + std::to_string(i) + "/";
      tree.write(dir + "name", c.sensors[i].name + "\n");
      if (c.sensors[i].input) tree.write(dir + "temp1_input", *c.sensors[i].input + "\n");
    }
    // The floats are compared exactly, so a change in how thousandths are turned into degrees can
    // fail this by rounding alone.
    EXPECT_EQ(health::drive_temperature(monitoring::procfs::SystemSource::at(tree.path()), c.device), c.celsius)
        << c.what;
  }
}

TEST(DriveCheck, BlockDevicesOnly) {
  // An empty name joined to the device folder would be the folder itself, which is no drive.
  EXPECT_FALSE(health::is_block_device(""));
  EXPECT_FALSE(health::is_block_device("null"));  // a character device
  // A missing node answers false and does not throw.
  EXPECT_FALSE(health::is_block_device("no-such-device-here"));
  // Any block device this machine has, if it has one.
  std::error_code ec;
  // With an error code, a missing folder gives an empty loop instead of an exception, so a machine
  // without it passes.
  for (const auto& e : fs::directory_iterator("/sys/block", ec)) {
    std::string name = e.path().filename();
    // A disk listed by the kernel may have no node under /dev, for example in a container, so the
    // node is confirmed first.
    if (fs::is_block_file("/dev/" + name, ec)) {
      EXPECT_TRUE(health::is_block_device(name)) << name;
      // One real device is enough to prove the positive answer.
      break;
    }
  }
}
