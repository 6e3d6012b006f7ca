// The exact bytes the page receives for records built with awkward values: keys in field order,
// absent optionals as null, integral floats with ".0", non-finite floats as null, 32-bit floats as
// their own shortest decimal, and names that are not valid UTF-8 (one U+FFFD per maximal subpart).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "health/records.hpp"
#include "maintenance/records.hpp"
#include "monitoring/records.hpp"
#include "platform/json.hpp"
#include "storage/records.hpp"

using namespace velmora;

namespace {

// NaN has no JSON form, so a field holding it must come out as null. The sign makes no difference:
// the storage cases pass -kNaN and expect the same null.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity is not a JSON number either and must also be written as null. This one is a float, so
// it goes through the 32-bit number path rather than the double one.
constexpr float kInfF = std::numeric_limits<float>::infinity();
// "\xEF\xBF\xBD" is U+FFFD as it appears on the wire.
#define FFFD "\xEF\xBF\xBD"

// One comparison of produced text with expected text. Both strings are complete when the case is
// built, so a wrong byte in one record does not stop the other cases from being checked.
struct Case {
  // Used only as the label printed on a mismatch, where it tells which record failed.
  const char* what;
  std::string actual;
  std::string expected;
};

// Works for a single record and also for a vector of records, which the process list cases use to
// get a top-level array.
template <class R>
std::string wire(const R& record) {
  // Conversion and printing are tested as a pair, so a mismatch can come from to_json (key names,
  // order, null for absent) or from dump_json (number format, invalid UTF-8).
  return dump_json(to_json(record));
}

// Fields not assigned here are still part of the expected text. The scan's file_count,
// folder_count and duration_ms must appear as 0, so changing a default in the record changes the
// wire bytes too.
std::vector<Case> storage_cases() {
  storage::StorageScanResult scan;
  scan.root_path = "/r\xFF";
  // The largest unsigned 64-bit value, 2^64 - 1. A detour through a signed integer would turn it
  // into -1, and one through a double would round it up to 18446744073709551616.
  scan.total_bytes = 18446744073709551615ull;
  // The whole number 100.0 has to keep its ".0" on the wire, while the second category's NaN
  // becomes null without dropping the key.
  scan.categories = {{"Videos", 3, "3 B", 1, 100.0, "#f00"}, {"Other", 0, "0 B", 0, -kNaN, "#888"}};
  // Two keys that both become "a\uFFFD": the first keeps its place, the last one's value wins.
  scan.extension_stats = {{"a\xFE", 1}, {"a\xFF", 2}, {"mp4", 3}};
  // 0xC3 opens a two-byte sequence that never continues, so it yields one U+FFFD. The modified
  // time is negative to show that the field is signed and printed as -5.
  scan.largest_files = {{"/r/\xC3", "\xC3", 1, -5, "Other", "1 B"}};
  scan.largest_folders = {{"/r", "r", 1, 1, 0, "1 B"}};

  storage::StorageOverview overview;
  // A third has no finite binary form. The expected 0.3333333333333333 is the shortest decimal
  // that reads back as the same double.
  overview.usage_percentage = 1.0 / 3.0;
  // 0xE2 0x82 is the start of a three-byte character that lacks its last byte. The two bytes form
  // one maximal subpart and give a single U+FFFD, not two. The usage of 1e21 checks the exponent
  // form, written as 1e+21.
  overview.root_drive = storage::DriveInfo{"/dev/x\xE2\x82", "/", 1, 0, 1, "ext4", true, true, 1e21};
  // Copies the drive out of the optional, so the line above must run first. The same object is
  // then expected twice, once under root_drive and once inside drives.
  overview.drives = {*overview.root_drive};

  // The upper-case extension has to reach the page unchanged, which shows that writing a record
  // does not normalise its text. The empty last field must appear as "mime_type":null rather than
  // be left out.
  storage::FileItem file{"/a/x.TXT", "x.TXT", 4, false, 1700000000, "TXT", "Documents", std::nullopt};
  // 0x80 is a continuation byte with no lead byte before it, a third kind of invalid input beside
  // 0xFF and cut-off sequences. It also becomes one U+FFFD.
  storage::DirectoryListing listing{"/a\x80", "/", 4, {file}};

  // Raw literals do not process escapes, so a replaced byte is spliced in by closing the literal,
  // naming FFFD and opening the next one. Adjacent literals join into one string, so line breaks
  // in this source add nothing to the expected JSON.
  return {
      {"deep scan answer", wire(scan),
       R"({"root_path":"/r)" FFFD R"(","total_bytes":18446744073709551615,"file_count":0,"folder_count":0,)"
       R"("duration_ms":0,"categories":[{"name":"Videos","bytes":3,"formatted":"3 B","file_count":1,)"
       R"("percentage":100.0,"color":"#f00"},{"name":"Other","bytes":0,"formatted":"0 B","file_count":0,)"
       R"("percentage":null,"color":"#888"}],"extension_stats":{"a)" FFFD R"(":2,"mp4":3},)"
       R"("largest_files":[{"path":"/r/)" FFFD R"(","name":")" FFFD R"(","size":1,"modified":-5,)"
       R"("category":"Other","readable_size":"1 B"}],"largest_folders":[{"path":"/r","name":"r","size":1,)"
       R"("file_count":1,"folder_count":0,"readable_size":"1 B"}]})"},
      {"storage overview", wire(overview),
       R"({"total_space":0,"used_space":0,"free_space":0,"usage_percentage":0.3333333333333333,)"
       R"("root_drive":{"name":"/dev/x)" FFFD R"(","mount_point":"/","total_space":1,"available_space":0,)"
       R"("used_space":1,"file_system":"ext4","is_removable":true,"is_root":true,"usage_percentage":1e+21},)"
       R"("drives":[{"name":"/dev/x)" FFFD R"(","mount_point":"/","total_space":1,"available_space":0,)"
       R"("used_space":1,"file_system":"ext4","is_removable":true,"is_root":true,"usage_percentage":1e+21}],)"
       R"("categories":[],"total_files_scanned":0,"total_folders_scanned":0,"scan_time_ms":0})"},
      {"directory listing", wire(listing),
       R"({"current_path":"/a)" FFFD R"(","parent_path":"/","total_size":4,"items":[{"path":"/a/x.TXT",)"
       R"("name":"x.TXT","size":4,"is_dir":false,"modified":1700000000,"extension":"TXT",)"
       R"("category":"Documents","mime_type":null}]})"},
  };
}

std::vector<Case> maintenance_cases() {
  // A hex escape takes in as many hex digits as follow it. When editing these strings, keep a
  // non-hex character or the closing quote after the escape, since a letter from a to f there
  // would be read as part of the byte.
  maintenance::CleanupItem item{"id\xFF", "n\xFF", "/p\xFF", 10, "10 B",
                                "cache", "Safe", "d\xE2\x82", true, 2, std::nullopt};
  // The copy differs from item only in last_modified. The pair shows that an absent time is
  // written as null while a present -1 is written as -1, so -1 does not act as a marker for
  // "unknown".
  maintenance::CleanupItem old = item;
  old.last_modified = -1;
  // The total of 20 matches two items of 10 bytes but is given by hand. Records carry their totals
  // as plain fields, so a changed item size needs this figure and the expected text changed as
  // well.
  maintenance::CleanupCategory category{"cache", "Cache", "Caches", true, "Safe", 20, "20 B", {item, old}};
  maintenance::CleanupScanResult scan{20, "20 B", 20, "20 B", {category}};
  maintenance::CleanupActionResult action{false, 0, "0 B", 0, {"Failed: /x\xFF", "plain"}};
  maintenance::TrashItem in_trash{"a\xFF", "a\xFF", "/h/a\xFF", "/t/a\xFF", 1, "1 B", std::nullopt, true};
  maintenance::TrashOverview trash{1, "1 B", 1, {in_trash}};

  // Optional fields that are not assigned below, such as version and icon_name_or_path, must come
  // out as null, and is_removable must come out as false.
  maintenance::InstalledApp app;
  app.id = "org.x\xFF";
  app.name = "X\xFF";
  app.comment = "c\xFF";
  app.package_type = "Flatpak";
  // A present but empty string is written as "" and must stay distinct from null, which stands for
  // an absent value.
  app.exec = "";
  // Zero is a value too: the size is expected as 0, while the readable size, left unset, is
  // expected as null.
  app.estimated_size_bytes = 0;
  // Invalid bytes are replaced inside arrays of strings as well, and the element stays in its
  // place instead of being dropped.
  app.categories = {"Utility", "\xFF"};
  app.last_modified = 0;
  maintenance::AppLeftoverCandidate leftover{
      "x\xFF", "x\xFF", false, 5, "5 B", {{"/h/.config/x\xFF", "Configuration", 5, "5 B", 1, true}}};
  maintenance::StartupItem startup{"/a/s\xFF.desktop", "S\xFF", "s\xFF --x", std::nullopt,
                                   "/a/s\xFF.desktop", false, "User Autostart", true};

  return {
      {"cleanup scan", wire(scan),
       R"({"total_reclaimable_bytes":20,"total_reclaimable_readable":"20 B","safe_reclaimable_bytes":20,)"
       R"("safe_reclaimable_readable":"20 B","categories":[{"id":"cache","title":"Cache","description":"Caches",)"
       R"("default_selected":true,"safety_level":"Safe","total_bytes":20,"total_readable":"20 B","items":[)"
       R"({"id":"id)" FFFD R"(","name":"n)" FFFD R"(","path":"/p)" FFFD R"(","size_bytes":10,"size_readable":"10 B",)"
       R"("category_id":"cache","safety_level":"Safe","description":"d)" FFFD R"(","is_selected":true,)"
       R"("file_count":2,"last_modified":null},{"id":"id)" FFFD R"(","name":"n)" FFFD R"(","path":"/p)" FFFD
       R"(","size_bytes":10,"size_readable":"10 B","category_id":"cache","safety_level":"Safe",)"
       R"("description":"d)" FFFD R"(","is_selected":true,"file_count":2,"last_modified":-1}]}]})"},
      {"cleanup action", wire(action),
       R"({"success":false,"freed_bytes":0,"freed_readable":"0 B","items_removed_count":0,)"
       R"("errors":["Failed: /x)" FFFD R"(","plain"]})"},
      {"trash overview", wire(trash),
       R"({"total_bytes":1,"total_readable":"1 B","file_count":1,"items":[{"id":"a)" FFFD R"(","name":"a)" FFFD
       R"(","original_path":"/h/a)" FFFD R"(","trash_path":"/t/a)" FFFD R"(","size_bytes":1,)"
       R"("size_readable":"1 B","deletion_date":null,"is_dir":true}]})"},
      {"installed application", wire(app),
       R"({"id":"org.x)" FFFD R"(","name":"X)" FFFD R"(","generic_name":null,"comment":"c)" FFFD
       R"(","version":null,"package_type":"Flatpak","exec":"","icon_name_or_path":null,)"
       R"("desktop_file_path":null,"install_location":null,"estimated_size_bytes":0,)"
       R"("estimated_size_readable":null,"categories":["Utility",")" FFFD R"("],"is_removable":false,)"
       R"("last_modified":0})"},
      {"leftover candidate", wire(leftover),
       R"({"app_name":"x)" FFFD R"(","app_id":"x)" FFFD R"(","is_app_installed":false,"total_size_bytes":5,)"
       R"("total_size_readable":"5 B","items":[{"path":"/h/.config/x)" FFFD R"(","category":"Configuration",)"
       R"("size_bytes":5,"size_readable":"5 B","file_count":1,"is_selected":true}]})"},
      {"autostart entry", wire(startup),
       R"({"id":"/a/s)" FFFD R"(.desktop","name":"S)" FFFD R"(","exec":"s)" FFFD R"( --x","comment":null,)"
       R"("file_path":"/a/s)" FFFD R"(.desktop","is_enabled":false,"source_type":"User Autostart",)"
       R"("is_editable":true})"},
  };
}

std::vector<Case> monitoring_cases() {
  monitoring::CpuUsageInfo cpu;
  // The nearest float is about 60.0000038147. Its shortest decimal as a float is 60.000004, but
  // widening it to double before printing would bring out the longer digits.
  cpu.overall_usage = 60.000004f;
  cpu.core_count = 2;
  // The second core's NaN becomes null inside its own object, and its index and frequency of 0 are
  // still written. The first core's 100.0 keeps its ".0".
  cpu.cores = {{0, 100.0f, 2400}, {1, std::nanf(""), 0}};
  cpu.brand = "CPU\xFF";
  // The NaN sits in the middle on purpose: it must become null in place, so that the array keeps
  // three entries and 0.1 stays the third.
  cpu.load_average = {1.0, kNaN, 0.1};
  // 0.1f must be written as 0.1, although the same value widened to double would print as
  // 0.10000000149011612. The infinite swap percentage must be written as null.
  monitoring::MemoryUsageInfo memory{1, 1, 0, 0, 0, 0, 0, 0, 0.1f, kInfF};
  monitoring::NetworkStatsInfo network{1, 2, 3, 4, "3 B/s", "4 B/s",
                                       {{"eth\xFF", 1, 2, 3, 4, "3 B/s", "4 B/s", false, std::nullopt},
                                        {"lo", 0, 0, 0, 0, "0 B/s", "0 B/s", true, "127.0.0.1"}}};
  // 33.333332 is the float's own shortest decimal. 1e-7f is expected as 1e-07, because the
  // exponent is written with at least two digits.
  monitoring::ProcessItem process{7, "p\xFF", std::nullopt, {"/bin/p", "\xFF"}, 33.333332f, 1, "1 B",
                                  1e-7f, "Running", std::nullopt, 0, 1};
  monitoring::DiskIoInfo disk{1, 2, 3, 4, "3 B/s", "4 B/s"};

  // The process list is sent as a bare array with no object around it, so an empty list has to be
  // [] and not null.
  return {
      {"cpu figures", wire(cpu),
       R"({"overall_usage":60.000004,"core_count":2,"physical_core_count":null,"cores":[{"core_index":0,)"
       R"("usage":100.0,"frequency_mhz":2400},{"core_index":1,"usage":null,"frequency_mhz":0}],)"
       R"("brand":"CPU)" FFFD R"(","frequency_mhz":0,"load_average":[1.0,null,0.1]})"},
      {"memory figures", wire(memory),
       R"({"total_bytes":1,"used_bytes":1,"free_bytes":0,"available_bytes":0,"cached_bytes":0,)"
       R"("swap_total_bytes":0,"swap_used_bytes":0,"swap_free_bytes":0,"usage_percentage":0.1,)"
       R"("swap_percentage":null})"},
      {"network figures", wire(network),
       R"({"total_rx_bytes":1,"total_tx_bytes":2,"current_rx_speed_bps":3,"current_tx_speed_bps":4,)"
       R"("rx_speed_readable":"3 B/s","tx_speed_readable":"4 B/s","interfaces":[{"name":"eth)" FFFD
       R"(","rx_bytes":1,"tx_bytes":2,"rx_speed_bps":3,"tx_speed_bps":4,"rx_speed_readable":"3 B/s",)"
       R"("tx_speed_readable":"4 B/s","is_up":false,"ip_address":null},{"name":"lo","rx_bytes":0,)"
       R"("tx_bytes":0,"rx_speed_bps":0,"tx_speed_bps":0,"rx_speed_readable":"0 B/s",)"
       R"("tx_speed_readable":"0 B/s","is_up":true,"ip_address":"127.0.0.1"}]})"},
      {"process list", wire(std::vector<monitoring::ProcessItem>{process}),
       R"([{"pid":7,"name":"p)" FFFD R"(","exe_path":null,"cmdline":["/bin/p",")" FFFD R"("],)"
       R"("cpu_usage":33.333332,"memory_bytes":1,"memory_readable":"1 B","memory_percent":1e-07,)"
       R"("status":"Running","user":null,"run_time_secs":0,"parent_pid":1}])"},
      {"empty process list", wire(std::vector<monitoring::ProcessItem>{}), "[]"},
      {"disk figures", wire(disk),
       R"({"read_bytes":1,"written_bytes":2,"read_speed_bps":3,"write_speed_bps":4,)"
       R"("read_speed_readable":"3 B/s","write_speed_readable":"4 B/s"})"},
  };
}

std::vector<Case> health_cases() {
  // The battery is left unset, so a whole nested record is expected as null, just like a missing
  // single value such as bios_version.
  health::HardwareInfoData hardware;
  hardware.cpu = {"M\xFF", "V", 2, 1, 0, "x86_64", 8388608};
  // The driver version is text that looks like a number, so it must keep its quotes on the wire.
  hardware.gpu = {{"G\xFF", "Other", "1.0"}};
  hardware.ram = {1, "1 B", 0, "0 B"};
  hardware.system_model = "S\xFF";
  // 38.85f has no exact binary form but must still print as 38.85. The two time fields are
  // independent: one is null while the other holds 61.
  health::BatteryInfoData battery{true, "Full", 100.0f, 38.85f, std::nullopt, 0, std::nullopt, 61};
  health::SystemInfoData system{"OS\xFF", "1", "6.1", "KDE", "x86_64", "h\xFF", 0, "0m",
                                "wayland", "/bin/sh", "Linux"};
  // The drive is marked available while the overall flag is false. Both are written as given, so
  // the writer does not derive the overall flag from the devices.
  health::StorageHealthData drives{
      {{"sd\xFF", "ext4", "1 B", 40.5f, "Passed", 7, std::nullopt, std::nullopt, true, "ok"}}, false, "none"};

  return {
      {"hardware without battery", wire(hardware),
       R"({"cpu":{"model":"M)" FFFD R"(","vendor":"V","logical_cores":2,"physical_cores":1,)"
       R"("max_frequency_mhz":0,"architecture":"x86_64","cache_l3_bytes":8388608},"gpu":[{"name":"G)" FFFD
       R"(","vendor":"Other","driver_version":"1.0"}],"ram":{"total_bytes":1,"total_readable":"1 B",)"
       R"("swap_total_bytes":0,"swap_total_readable":"0 B"},"battery":null,"system_model":"S)" FFFD
       R"(","bios_version":null})"},
      {"battery", wire(battery),
       R"({"is_present":true,"state":"Full","percentage":100.0,"temperature_celsius":38.85,)"
       R"("health_percentage":null,"cycle_count":0,"time_to_empty_mins":null,"time_to_full_mins":61})"},
      {"system", wire(system),
       R"({"os_name":"OS)" FFFD R"(","os_version":"1","kernel_version":"6.1","desktop_environment":"KDE",)"
       R"("architecture":"x86_64","hostname":"h)" FFFD R"(","uptime_secs":0,"uptime_readable":"0m",)"
       R"("session_type":"wayland","default_shell":"/bin/sh","platform":"Linux"})"},
      {"drive health", wire(drives),
       R"({"devices":[{"device_name":"sd)" FFFD R"(","model":"ext4","size_readable":"1 B",)"
       R"("temperature_celsius":40.5,"smart_status":"Passed","power_on_hours":7,"reallocated_sectors":null,)"
       R"("wear_level_percentage":null,"is_available":true,"message":"ok"}],"is_overall_available":false,)"
       R"("global_message":"none"})"},
  };
}

TEST(RecordsWire, ExactBytes) {
  // The list holds pointers to the four builder functions. A new builder has to be added here, or
  // its cases are never compared.
  for (auto* cases : {storage_cases, maintenance_cases, monitoring_cases, health_cases}) {
    // The vector returned by the call lives until the loop ends, so the reference stays valid.
    // EXPECT_EQ lets the remaining cases run after a mismatch.
    for (const Case& c : cases()) EXPECT_EQ(c.actual, c.expected) << c.what;
  }
}

}  // namespace
