/*
 * Connects the monitoring records with their JSON form, one macro line for each record declared in
 * the header, naming the record and then its fields. The lists hold names only; types and defaults
 * stay with the structs.
 */
#include "monitoring/records.hpp"

namespace velmora::monitoring {

// A field added to a struct has to be added to its list here too, since the macro knows only the
// names it is given.
VELMORA_RECORD_JSON(CpuCoreInfo, core_index, usage, frequency_mhz)
VELMORA_RECORD_JSON(CpuUsageInfo, overall_usage, core_count, physical_core_count, cores, brand, frequency_mhz,
                    load_average)
VELMORA_RECORD_JSON(MemoryUsageInfo, total_bytes, used_bytes, free_bytes, available_bytes, cached_bytes,
                    swap_total_bytes, swap_used_bytes, swap_free_bytes, usage_percentage, swap_percentage)
VELMORA_RECORD_JSON(NetworkInterfaceStats, name, rx_bytes, tx_bytes, rx_speed_bps, tx_speed_bps,
                    rx_speed_readable, tx_speed_readable, is_up, ip_address)
VELMORA_RECORD_JSON(NetworkStatsInfo, total_rx_bytes, total_tx_bytes, current_rx_speed_bps,
                    current_tx_speed_bps, rx_speed_readable, tx_speed_readable, interfaces)
VELMORA_RECORD_JSON(ProcessItem, pid, name, exe_path, cmdline, cpu_usage, memory_bytes, memory_readable,
                    memory_percent, status, user, run_time_secs, parent_pid)
VELMORA_RECORD_JSON(DiskIoInfo, read_bytes, written_bytes, read_speed_bps, write_speed_bps,
                    read_speed_readable, write_speed_readable)

}  // namespace velmora::monitoring
