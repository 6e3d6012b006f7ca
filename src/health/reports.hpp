#pragma once
// The three reports of the system views: the running system, the hardware (with the graphics
// adapters listed by lspci and the first battery), and drive health from smartctl. Everything
// read from the machine comes through `HealthSources`, so tests use fixture trees, fake
// programs on their own search path, a fixed environment and a fixed disk list.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "health/records.hpp"
#include "storage/mounts.hpp"
#include "monitoring/procfs.hpp"
#include "platform/spawn.hpp"

namespace velmora::health {

struct HealthSources {
  monitoring::procfs::SystemSource system = monitoring::procfs::SystemSource::live();  // proc/, sys/ and etc/ under its root
  std::optional<std::string> search_path;                      // for lspci and smartctl; nullopt: $PATH
  std::chrono::milliseconds program_deadline{30000};
  // Each left empty means the live system's own.
  std::function<std::optional<std::string>(const char* name)> env;
  std::function<std::vector<storage::mounts::Disk>()> list_disks;
  std::function<bool(const std::string& device_name)> is_block_device;  // /dev/<name>
};

health::SystemInfoData get_system_overview_info(const HealthSources& sources = {});
health::HardwareInfoData get_hardware_details(const HealthSources& sources = {});
std::optional<health::BatteryInfoData> scan_battery_info(const HealthSources& sources = {});
health::StorageHealthData get_storage_health_data(const HealthSources& sources = {});

// Pieces exposed for tests.
std::string uptime_text(uint64_t seconds);
// The value of KEY=value in os-release text, quotes removed; nothing when the key is absent.
std::optional<std::string> os_release_value(std::string_view text, std::string_view key);
// Display adapters of lspci's default output.
std::vector<health::GpuHardwareInfo> parse_lspci(std::string_view output);
// /dev/<name> exists and is a block device (links followed, as smartctl would).
bool is_block_device(const std::string& device_name);

struct SmartVerdict {
  std::string smart_status;
  bool is_available = false;
  std::string message;
};
SmartVerdict smart_verdict(const platform::spawn::CaptureResult& run);

// The first hwmon sensor that belongs to the device, in degrees Celsius.
std::optional<float> drive_temperature(const monitoring::procfs::SystemSource& system, const std::string& device_name);

}  // namespace velmora::health
