// The three report commands through velmora-invoke, with fake lspci and smartctl found on PATH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/mount.h>

#include "health/reports.hpp"
#include "private_mounts.hpp"
#include "support/files.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// The keys come back in the order in which the object yields them, so comparing with a vector
// checks the order of the fields as well as their names.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

// A new fixture directory is made for each test, so the fake tools and their log are not shared
// between tests.
class HealthCommands : public ::testing::Test {
 protected:
  FixtureDir fx;
  std::map<std::string, std::string> env;

  void SetUp() override {
    script("lspci", "echo '0000:00:02.0 VGA compatible controller: Intel Corporation Fake GPU'\n");
    // The fake smartctl appends its arguments to a log, one line per run, before it reports
    // success, which lets a test check how it was called.
    script("smartctl", "printf '%s\\n' \"$*\" >> '" + fx / "smartctl.log" + "'\necho 'result: PASSED'\n");
    // The fixture's bin directory comes first, so the fakes are found ahead of installed tools
    // with the same names.
    env = {{"PATH", fx / "bin" + ":/usr/bin:/bin"},
           {"XDG_CURRENT_DESKTOP", "FixtureDesk"},
           {"SHELL", "/bin/fish"}};
  }

  void script(const std::string& name, const std::string& body) {
    fx.write("bin/" + name, "#!/bin/sh\n" + body);
    // Without the execute permission the script could not be run from PATH.
    fs::permissions(fx / ("bin/" + name), fs::perms::owner_all);
  }

  // If smartctl never ran there is no log file, and the result is an empty string, which equals
  // the expected log on a machine without block devices.
  std::string log() {
    std::ifstream in(fx / "smartctl.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace

TEST_F(HealthCommands, SystemInfo) {
  auto r = invoke("get_system_info", "{}", env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Json j = r.json();
  EXPECT_EQ(keys_of(j),
            (std::vector<std::string>{"os_name", "os_version", "kernel_version", "desktop_environment",
                                      "architecture", "hostname", "uptime_secs", "uptime_readable",
                                      "session_type", "default_shell", "platform"}));
  EXPECT_EQ(j["desktop_environment"], "FixtureDesk");
  EXPECT_EQ(j["default_shell"], "/bin/fish");
  // The text is compared with the seconds from the same answer, so time passing between calls
  // cannot upset the check.
  EXPECT_EQ(j["uptime_readable"], health::uptime_text(j["uptime_secs"].get<uint64_t>()));
}

TEST_F(HealthCommands, HardwareInfoUsesLspciFromPath) {
  auto r = invoke("get_hardware_info", "{}", env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Json j = r.json();
  EXPECT_EQ(keys_of(j),
            (std::vector<std::string>{"cpu", "gpu", "ram", "battery", "system_model", "bios_version"}));
  // The slot and the device class are cut from the lspci line, and the vendor is the short "Intel"
  // rather than the full company name in the line.
  EXPECT_EQ(j["gpu"],
            Json::parse(R"([{"name":"Intel Corporation Fake GPU","vendor":"Intel","driver_version":null}])"));
  EXPECT_GT(j["ram"]["total_bytes"].get<uint64_t>(), 0u);
}

// The battery's own files, put in place of the machine's power supplies in a private mount
// namespace: a charge level that is no number reads as full, never as null.
TEST_F(HealthCommands, BatteryChargeThatIsNoNumberReadsFull) {
  const std::string out = fx / "answer.json";
  const std::string err = fx / "answer.err";
  const std::string path = env["PATH"];
  int status = in_private_mounts([&]() -> int {
    const std::string supplies = "/sys/class/power_supply";
    // The empty tmpfs hides the machine's real supplies, so BAT0 is the only battery found. The
    // distinct return values 10 and 11 tell which step failed when the status is checked.
    if (mount("tmpfs", supplies.c_str(), "tmpfs", 0, "size=1m") != 0) return 10;
    write_file(supplies + "/AC/online", "1\n");
    write_file(supplies + "/BAT0/capacity", "nan\n");
    write_file(supplies + "/BAT0/status", "Charging\n");
    // invoke_into is given no environment, so PATH is set here for the command to find the fake
    // tools.
    if (setenv("PATH", path.c_str(), 1) != 0) return 11;
    return invoke_into("get_hardware_info", "{}", err, out);
  });
  // A status of -1 means the private mounts could not be set up, which skips the test instead of
  // failing it.
  if (status == -1) GTEST_SKIP() << "no private mount namespace here";
  ASSERT_EQ(status, 0) << read_file(err);
  Json battery = Json::parse(read_file(out))["battery"];
  // Comparing the dumped text fixes the field order and the form 100.0, and shows that unknown
  // values stay null while the charge does not.
  EXPECT_EQ(dump_json(battery),
            R"({"is_present":true,"state":"Charging","percentage":100.0,"temperature_celsius":null,)"
            R"("health_percentage":null,"cycle_count":null,"time_to_empty_mins":null,"time_to_full_mins":null})");
}

TEST_F(HealthCommands, StorageHealthRunsSmartctlOnBlockDevicesOnly) {
  auto r = invoke("get_storage_health", "{}", env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Json j = r.json();
  EXPECT_EQ(keys_of(j), (std::vector<std::string>{"devices", "is_overall_available", "global_message"}));
  // The log is rebuilt from the reported devices in their order, for example "-H /dev/sda" for
  // sda. Equality then means one run per block device, in that order, and none for other names.
  std::string expected_log;
  bool any = false;
  for (const auto& d : j["devices"]) {
    std::string name = d["device_name"];
    if (health::is_block_device(name)) {
      EXPECT_EQ(d["smart_status"], "Passed") << name;
      expected_log += "-H /dev/" + name + "\n";
      any = true;
    } else {
      EXPECT_EQ(d["smart_status"], "Unavailable") << name;
    }
  }
  EXPECT_EQ(log(), expected_log);
  // One block device is enough for overall availability; with none, the flag must be false.
  EXPECT_EQ(j["is_overall_available"], any);
}
