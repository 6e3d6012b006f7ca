#include "health/records.hpp"

#include "monitoring/records.hpp"
#include "platform/record_json.hpp"

namespace velmora::health {

using namespace velmora::platform;

Json to_json(const SystemInfoData& r) {
  Json j = Json::object();
  j["os_name"] = text_json(r.os_name);
  j["os_version"] = text_json(r.os_version);
  j["kernel_version"] = text_json(r.kernel_version);
  j["desktop_environment"] = text_json(r.desktop_environment);
  j["architecture"] = text_json(r.architecture);
  j["hostname"] = text_json(r.hostname);
  j["uptime_secs"] = r.uptime_secs;
  j["uptime_readable"] = r.uptime_readable;
  j["session_type"] = text_json(r.session_type);
  j["default_shell"] = text_json(r.default_shell);
  j["platform"] = r.platform;
  return j;
}

Json to_json(const CpuHardwareInfo& r) {
  Json j = Json::object();
  j["model"] = text_json(r.model);
  j["vendor"] = text_json(r.vendor);
  j["logical_cores"] = r.logical_cores;
  j["physical_cores"] = r.physical_cores;
  j["max_frequency_mhz"] = r.max_frequency_mhz;
  j["architecture"] = r.architecture;
  j["cache_l3_bytes"] = json_or_null(r.cache_l3_bytes);
  return j;
}

Json to_json(const GpuHardwareInfo& r) {
  Json j = Json::object();
  j["name"] = text_json(r.name);
  j["vendor"] = r.vendor;
  j["driver_version"] = text_json(r.driver_version);
  return j;
}

Json to_json(const RamHardwareInfo& r) {
  Json j = Json::object();
  j["total_bytes"] = r.total_bytes;
  j["total_readable"] = r.total_readable;
  j["swap_total_bytes"] = r.swap_total_bytes;
  j["swap_total_readable"] = r.swap_total_readable;
  return j;
}

Json to_json(const BatteryInfoData& r) {
  Json j = Json::object();
  j["is_present"] = r.is_present;
  j["state"] = text_json(r.state);
  j["percentage"] = f32_json(r.percentage);
  j["temperature_celsius"] = f32_json(r.temperature_celsius);
  j["health_percentage"] = f32_json(r.health_percentage);
  j["cycle_count"] = json_or_null(r.cycle_count);
  j["time_to_empty_mins"] = json_or_null(r.time_to_empty_mins);
  j["time_to_full_mins"] = json_or_null(r.time_to_full_mins);
  return j;
}

Json to_json(const HardwareInfoData& r) {
  Json j = Json::object();
  j["cpu"] = to_json(r.cpu);
  j["gpu"] = list_json(r.gpu, [](const GpuHardwareInfo& g) { return to_json(g); });
  j["ram"] = to_json(r.ram);
  j["battery"] = r.battery ? to_json(*r.battery) : Json(nullptr);
  j["system_model"] = text_json(r.system_model);
  j["bios_version"] = text_json(r.bios_version);
  return j;
}

}  // namespace velmora::health
