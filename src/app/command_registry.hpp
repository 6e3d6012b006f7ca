#pragma once
// Each feature adds its commands to the table; a command nobody registers answers "not found".
#include "core/dispatch.hpp"

namespace velmora {

void register_all_commands(CommandTable& table);

void register_scan_control_commands(CommandTable& table);  // cancel / pause / resume
void register_scan_commands(CommandTable& table);          // deep scan, treemap
void register_path_commands(CommandTable& table);          // list, open, reveal, delete
void register_drive_commands(CommandTable& table);         // mount points, storage overview
void register_finder_commands(CommandTable& table);        // large files / folders, duplicates
void register_cleanup_commands(CommandTable& table);       // cleanup catalogue, execution, trash
void register_application_commands(CommandTable& table);   // installed apps, leftovers, autostart
void register_monitor_commands(CommandTable& table);       // cpu, memory, network, processes, disk io
void register_health_commands(CommandTable& table);        // system, hardware, drive health

}  // namespace velmora
