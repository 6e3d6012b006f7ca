#pragma once
// The mounted disks: the kernel's mount table, a filter that keeps real storage, space from
// statvfs and the removable flag from sysfs. Everything read from the system comes through
// `DiskProbe`, so tests use a fixture table, a fixture /sys and canned figures.
//
// Also the drive records built from them (used by get_mount_points / get_storage_overview and
// the reports that show the root disk).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records.hpp"

namespace velmora::storage::mounts {

struct MountEntry {
  std::string device;       // the mount source, e.g. "/dev/sda1", "overlay"
  std::string mount_point;
  std::string fs_type;
  std::string root;         // the mounted subtree of its file system; "/" unless a bind mount
  std::optional<std::pair<unsigned, unsigned>> device_number;  // major:minor (mountinfo only)
};

// /proc/self/mountinfo lines; lines that do not parse are skipped. Octal escapes (\040) decoded.
std::vector<MountEntry> parse_mountinfo(std::string_view text);
// /proc/mounts (fstab layout) lines, the fallback when mountinfo cannot be read.
std::vector<MountEntry> parse_mounts(std::string_view text);

// File-system types that hold no user storage of their own: pseudo and memory file systems,
// network shares, read-only images (squashfs snaps, iso9660) and FUSE views of other places.
bool is_disk_file_system(std::string_view fs_type);

// Mount points of the system's own plumbing: below /proc, /sys, /dev and /run, except removable
// media under /run/media. Matched by whole components (/devel and /running are kept).
bool is_system_mount_point(std::string_view mount_point);

struct Space {
  uint64_t total = 0;
  uint64_t available = 0;  // to an unprivileged user
};

struct DiskProbe {
  std::string proc_root = "/proc";
  std::string sys_root = "/sys";
  // Defaults: statvfs, and stat() following links. Only called for mounts that pass the type
  // and place filter, so a dead network share is never touched.
  std::function<std::optional<Space>(const std::string& mount_point)> space;
  std::function<bool(const std::string& mount_point)> is_directory;
};

struct Disk {
  std::string name;
  std::string mount_point;
  std::string file_system;
  uint64_t total = 0;
  uint64_t available = 0;
  bool removable = false;
};

// The block device's "removable" flag (a partition answers with its disk's).
bool is_removable(const MountEntry& entry, const std::string& sys_root);

// The disks of a mount table in its order: real file systems outside the system's plumbing,
// mounted on a directory (bind mounts of single files such as /etc/hosts in containers are
// dropped), whose space can be read.
std::vector<Disk> disks_from_table(const std::vector<MountEntry>& table, const DiskProbe& probe = {});

// The same for this machine (or the probe's fixture roots); nothing when no table can be read.
std::vector<Disk> list_disks(const DiskProbe& probe = {});

storage::DriveInfo drive_info(const Disk& disk);
storage::StorageOverview storage_overview(const std::vector<Disk>& disks);

}  // namespace velmora::storage::mounts
