/*
 * Holds plain value records for CPU, memory, network, process and disk figures, together with the
 * declarations that turn them into JSON. The records own their strings and vectors, so a filled
 * one does not depend on the table it was taken from. Nothing here computes a figure or ties one
 * field to another: whoever fills a record must keep its numbers and texts in agreement.
 */
#pragma once
// Records of the live figures, the process list and the disk totals.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/record_json.hpp"

namespace velmora::monitoring {

struct CpuCoreInfo {
  uint64_t core_index = 0;
  float usage = 0.0f;
  uint64_t frequency_mhz = 0;
};

struct CpuUsageInfo {
  float overall_usage = 0.0f;
  uint64_t core_count = 0;
  // Unset means the count is unknown, which differs from a count of 0.
  std::optional<uint64_t> physical_core_count;
  std::vector<CpuCoreInfo> cores;
  std::string brand;
  uint64_t frequency_mhz = 0;
  // Three values, in the shape SystemSnapshot::load_average returns.
  std::array<double, 3> load_average{0.0, 0.0, 0.0};
};

struct MemoryUsageInfo {
  uint64_t total_bytes = 0;
  uint64_t used_bytes = 0;
  uint64_t free_bytes = 0;
  uint64_t available_bytes = 0;
  uint64_t cached_bytes = 0;
  uint64_t swap_total_bytes = 0;
  uint64_t swap_used_bytes = 0;
  uint64_t swap_free_bytes = 0;
  float usage_percentage = 0.0f;
  float swap_percentage = 0.0f;
};

struct NetworkInterfaceStats {
  std::string name;
  uint64_t rx_bytes = 0;
  uint64_t tx_bytes = 0;
  uint64_t rx_speed_bps = 0;
  uint64_t tx_speed_bps = 0;
  // The texts start empty although the numbers start at 0, so a default record shows no speed text
  // until one is set.
  std::string rx_speed_readable;
  std::string tx_speed_readable;
  // Starts as true, so an interface that is down has to be marked explicitly.
  bool is_up = true;
  std::optional<std::string> ip_address;
};

struct NetworkStatsInfo {
  uint64_t total_rx_bytes = 0;
  uint64_t total_tx_bytes = 0;
  uint64_t current_rx_speed_bps = 0;
  uint64_t current_tx_speed_bps = 0;
  std::string rx_speed_readable;
  std::string tx_speed_readable;
  std::vector<NetworkInterfaceStats> interfaces;
};

struct ProcessItem {
  uint32_t pid = 0;
  std::string name;
  std::optional<std::string> exe_path;
  std::vector<std::string> cmdline;
  float cpu_usage = 0.0f;
  uint64_t memory_bytes = 0;
  std::string memory_readable;
  float memory_percent = 0.0f;
  std::string status;
  std::optional<std::string> user;
  uint64_t run_time_secs = 0;
  std::optional<uint32_t> parent_pid;
};

struct DiskIoInfo {
  uint64_t read_bytes = 0;
  uint64_t written_bytes = 0;
  uint64_t read_speed_bps = 0;
  uint64_t write_speed_bps = 0;
  std::string read_speed_readable;
  std::string write_speed_readable;
};

// to_json(record) → Json for the commands; the overloads below are written in records.cpp.
using platform::to_json;
// These overloads stand in the namespace of the records, so argument-dependent lookup finds them
// when a record is converted from code in another namespace.
void to_json(Json& json, const CpuCoreInfo& record);
void to_json(Json& json, const CpuUsageInfo& record);
void to_json(Json& json, const MemoryUsageInfo& record);
void to_json(Json& json, const NetworkInterfaceStats& record);
void to_json(Json& json, const NetworkStatsInfo& record);
void to_json(Json& json, const ProcessItem& record);
void to_json(Json& json, const DiskIoInfo& record);

}  // namespace velmora::monitoring
