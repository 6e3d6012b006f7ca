/*
 * Writes the JSON form of the report records, with one field list per record, and each list
 * supplies the matching to_json overload that the header declares. Records held by others, such as
 * the battery inside the hardware report, are converted through their own lists, so a nested
 * change is made in one place.
 */
#include "health/records.hpp"

namespace velmora::health {

// The names must match the struct's members, and a member added to the header reaches the JSON
// only once it is listed here too.
VELMORA_RECORD_JSON(SystemInfoData, os_name, os_version, kernel_version, desktop_environment, architecture,
                    hostname, uptime_secs, uptime_readable, session_type, default_shell, platform)
VELMORA_RECORD_JSON(CpuHardwareInfo, model, vendor, logical_cores, physical_cores, max_frequency_mhz,
                    architecture, cache_l3_bytes)
VELMORA_RECORD_JSON(GpuHardwareInfo, name, vendor, driver_version)
VELMORA_RECORD_JSON(RamHardwareInfo, total_bytes, total_readable, swap_total_bytes, swap_total_readable)
VELMORA_RECORD_JSON(BatteryInfoData, is_present, state, percentage, temperature_celsius, health_percentage,
                    cycle_count, time_to_empty_mins, time_to_full_mins)
VELMORA_RECORD_JSON(HardwareInfoData, cpu, gpu, ram, battery, system_model, bios_version)
VELMORA_RECORD_JSON(StorageHealthDevice, device_name, model, size_readable, temperature_celsius, smart_status,
                    power_on_hours, reallocated_sectors, wear_level_percentage, is_available, message)
VELMORA_RECORD_JSON(StorageHealthData, devices, is_overall_available, global_message)

}  // namespace velmora::health
