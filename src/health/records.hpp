/*
 * Plain data passed from the report functions to the JSON conversion: the reports fill these
 * structs, and the to_json overloads at the end read them. The hardware and storage reports are
 * trees that own their parts by value, so a copied report stands alone. An optional member
 * separates a value that could not be found from a real zero, while the other members start from
 * the defaults given here.
 */
#pragma once
// Records of the system-information, hardware and drive-health reports.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/record_json.hpp"

namespace velmora::health {

struct SystemInfoData {
  std::string os_name;
  std::string os_version;
  std::string kernel_version;
  std::string desktop_environment;
  std::string architecture;
  std::string hostname;
  // Stays 0 when the uptime cannot be read; uptime_readable is made from this number, so the two
  // must be set together.
  uint64_t uptime_secs = 0;
  std::string uptime_readable;
  std::string session_type;
  std::string default_shell;
  std::string platform;
};

struct CpuHardwareInfo {
  std::string model;
  std::string vendor;
  uint64_t logical_cores = 0;
  uint64_t physical_cores = 0;
  uint64_t max_frequency_mhz = 0;
  std::string architecture;
  // Empty means the size is not known, which differs from a cache of 0 bytes.
  std::optional<uint64_t> cache_l3_bytes;
};

struct GpuHardwareInfo {
  std::string name;
  std::string vendor;
  std::optional<std::string> driver_version;
};

struct RamHardwareInfo {
  uint64_t total_bytes = 0;
  std::string total_readable;
  uint64_t swap_total_bytes = 0;
  std::string swap_total_readable;
};

// A default-constructed record describes a present battery at 100 percent, so code that makes one
// must overwrite these fields with what it read.
struct BatteryInfoData {
  bool is_present = true;
  std::string state;
  float percentage = 100.0f;
  std::optional<float> temperature_celsius;
  std::optional<float> health_percentage;
  std::optional<uint32_t> cycle_count;
  std::optional<uint32_t> time_to_empty_mins;
  std::optional<uint32_t> time_to_full_mins;
};

struct HardwareInfoData {
  CpuHardwareInfo cpu;
  std::vector<GpuHardwareInfo> gpu;
  RamHardwareInfo ram;
  // A machine without a battery can leave this empty, which avoids handing out the full-battery
  // defaults of the record.
  std::optional<BatteryInfoData> battery;
  std::optional<std::string> system_model;
  std::optional<std::string> bios_version;
};

struct StorageHealthDevice {
  std::string device_name;
  std::string model;  // the file-system type; the interface labels it so
  std::string size_readable;
  std::optional<float> temperature_celsius;
  std::string smart_status;  // "Passed", "Warning" or "Unavailable"
  std::optional<uint64_t> power_on_hours;
  std::optional<uint64_t> reallocated_sectors;
  std::optional<float> wear_level_percentage;
  // Starts false, so a device counts as available only after code has said so.
  bool is_available = false;
  std::string message;
};

struct StorageHealthData {
  std::vector<StorageHealthDevice> devices;
  bool is_overall_available = false;
  std::string global_message;
};

// to_json(record) → Json for the commands; the overloads below are written in records.cpp.
using platform::to_json;
// These overloads fill the object passed in, whereas the using-declaration above adds the
// platform's own to_json to the same overload set.
void to_json(Json& json, const SystemInfoData& record);
void to_json(Json& json, const CpuHardwareInfo& record);
void to_json(Json& json, const GpuHardwareInfo& record);
void to_json(Json& json, const RamHardwareInfo& record);
void to_json(Json& json, const BatteryInfoData& record);
void to_json(Json& json, const HardwareInfoData& record);
void to_json(Json& json, const StorageHealthDevice& record);
void to_json(Json& json, const StorageHealthData& record);

}  // namespace velmora::health
