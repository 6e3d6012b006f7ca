#include "monitoring/records.hpp"

#include <charconv>
#include <cmath>

#include "platform/record_json.hpp"

namespace velmora::monitoring {

using namespace velmora::platform;

Json to_json(const CpuCoreInfo& r) {
  Json j = Json::object();
  j["core_index"] = r.core_index;
  j["usage"] = f32_json(r.usage);
  j["frequency_mhz"] = r.frequency_mhz;
  return j;
}

Json to_json(const CpuUsageInfo& r) {
  Json j = Json::object();
  j["overall_usage"] = f32_json(r.overall_usage);
  j["core_count"] = r.core_count;
  j["physical_core_count"] = json_or_null(r.physical_core_count);
  Json cores = Json::array();
  for (const auto& c : r.cores) cores.push_back(to_json(c));
  j["cores"] = std::move(cores);
  j["brand"] = text_json(r.brand);
  j["frequency_mhz"] = r.frequency_mhz;
  Json load = Json::array();
  for (double v : r.load_average) load.push_back(float_json(v));
  j["load_average"] = std::move(load);
  return j;
}

Json to_json(const MemoryUsageInfo& r) {
  Json j = Json::object();
  j["total_bytes"] = r.total_bytes;
  j["used_bytes"] = r.used_bytes;
  j["free_bytes"] = r.free_bytes;
  j["available_bytes"] = r.available_bytes;
  j["cached_bytes"] = r.cached_bytes;
  j["swap_total_bytes"] = r.swap_total_bytes;
  j["swap_used_bytes"] = r.swap_used_bytes;
  j["swap_free_bytes"] = r.swap_free_bytes;
  j["usage_percentage"] = f32_json(r.usage_percentage);
  j["swap_percentage"] = f32_json(r.swap_percentage);
  return j;
}

Json to_json(const NetworkInterfaceStats& r) {
  Json j = Json::object();
  j["name"] = text_json(r.name);
  j["rx_bytes"] = r.rx_bytes;
  j["tx_bytes"] = r.tx_bytes;
  j["rx_speed_bps"] = r.rx_speed_bps;
  j["tx_speed_bps"] = r.tx_speed_bps;
  j["rx_speed_readable"] = r.rx_speed_readable;
  j["tx_speed_readable"] = r.tx_speed_readable;
  j["is_up"] = r.is_up;
  j["ip_address"] = text_json(r.ip_address);
  return j;
}

Json to_json(const NetworkStatsInfo& r) {
  Json j = Json::object();
  j["total_rx_bytes"] = r.total_rx_bytes;
  j["total_tx_bytes"] = r.total_tx_bytes;
  j["current_rx_speed_bps"] = r.current_rx_speed_bps;
  j["current_tx_speed_bps"] = r.current_tx_speed_bps;
  j["rx_speed_readable"] = r.rx_speed_readable;
  j["tx_speed_readable"] = r.tx_speed_readable;
  Json list = Json::array();
  for (const auto& i : r.interfaces) list.push_back(to_json(i));
  j["interfaces"] = std::move(list);
  return j;
}

Json to_json(const ProcessItem& r) {
  Json j = Json::object();
  j["pid"] = r.pid;
  j["name"] = text_json(r.name);
  j["exe_path"] = text_json(r.exe_path);
  Json args = Json::array();
  for (const auto& a : r.cmdline) args.push_back(text_json(a));
  j["cmdline"] = std::move(args);
  j["cpu_usage"] = f32_json(r.cpu_usage);
  j["memory_bytes"] = r.memory_bytes;
  j["memory_readable"] = r.memory_readable;
  j["memory_percent"] = f32_json(r.memory_percent);
  j["status"] = r.status;
  j["user"] = text_json(r.user);
  j["run_time_secs"] = r.run_time_secs;
  j["parent_pid"] = json_or_null(r.parent_pid);
  return j;
}

Json to_json(const std::vector<ProcessItem>& list) {
  Json out = Json::array();
  for (const auto& p : list) out.push_back(to_json(p));
  return out;
}

Json to_json(const DiskIoInfo& r) {
  Json j = Json::object();
  j["read_bytes"] = r.read_bytes;
  j["written_bytes"] = r.written_bytes;
  j["read_speed_bps"] = r.read_speed_bps;
  j["write_speed_bps"] = r.write_speed_bps;
  j["read_speed_readable"] = r.read_speed_readable;
  j["write_speed_readable"] = r.write_speed_readable;
  return j;
}

}  // namespace velmora::monitoring
