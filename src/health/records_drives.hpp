#pragma once
// Records of the drive health report.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.hpp"

namespace velmora::health {

struct StorageHealthDevice {
  std::string device_name;
  std::string model;  // the file-system type; the interface labels it so
  std::string size_readable;
  std::optional<float> temperature_celsius;
  std::string smart_status;  // "Passed", "Warning" or "Unavailable"
  std::optional<uint64_t> power_on_hours;
  std::optional<uint64_t> reallocated_sectors;
  std::optional<float> wear_level_percentage;
  bool is_available = false;
  std::string message;
};

struct StorageHealthData {
  std::vector<StorageHealthDevice> devices;
  bool is_overall_available = false;
  std::string global_message;
};

Json to_json(const StorageHealthDevice& r);
Json to_json(const StorageHealthData& r);

}  // namespace velmora::health
