// The mounted disks and the storage overview built from them.
#include "app/command_registry.hpp"
#include "storage/mounts.hpp"

namespace velmora {
namespace {

Answer get_mount_points(const Args&, const CommandContext&) {
  // Starting from an explicit array makes a system with no listed disks answer an empty array
  // rather than null.
  Json list = Json::array();
  for (const auto& disk : storage::mounts::list_disks()) {
    list.push_back(to_json(storage::mounts::drive_info(disk)));
  }
  return Answer::value(list);
}

// The disks are listed afresh for this call, so the overview can differ from an earlier
// get_mount_points answer if a disk came or went between the two.
Answer get_storage_overview(const Args&, const CommandContext&) {
  return Answer::value(to_json(storage::mounts::storage_overview(storage::mounts::list_disks())));
}

}  // namespace

void register_drive_commands(CommandTable& table) {
  table.set_sync(CommandId::get_mount_points, get_mount_points);
  table.set_sync(CommandId::get_storage_overview, get_storage_overview);
}

}  // namespace velmora
