/*
 * Builds the drive health JSON by hand and returns it by value. The report's overload converts its
 * devices one at a time through the device overload, then adds its own summary fields.
 */
#include "health/records_drives.hpp"

#include "monitoring/records.hpp"
#include "platform/record_json.hpp"

namespace velmora::health {

using namespace velmora::platform;

Json to_json(const StorageHealthDevice& r) {
  Json j = Json::object();
  j["device_name"] = text_json(r.device_name);
  j["model"] = text_json(r.model);
  j["size_readable"] = r.size_readable;
  j["temperature_celsius"] = f32_json(r.temperature_celsius);
  j["smart_status"] = r.smart_status;
  // Assigned even when the optional is empty, so the key does not vanish from the object.
  j["power_on_hours"] = json_or_null(r.power_on_hours);
  j["reallocated_sectors"] = json_or_null(r.reallocated_sectors);
  j["wear_level_percentage"] = f32_json(r.wear_level_percentage);
  j["is_available"] = r.is_available;
  j["message"] = r.message;
  return j;
}

Json to_json(const StorageHealthData& r) {
  Json j = Json::object();
  // The lambda picks the device overload, because the bare name to_json stands for several
  // functions.
  j["devices"] = list_json(r.devices, [](const StorageHealthDevice& d) { return to_json(d); });
  j["is_overall_available"] = r.is_overall_available;
  j["global_message"] = r.global_message;
  return j;
}

}  // namespace velmora::health
