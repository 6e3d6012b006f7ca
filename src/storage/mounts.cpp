/*
 * Turns the text of the kernel's mount table into disks, then into drive records and their totals.
 * list_disks picks a table, a parser makes one MountEntry of each usable line, and
 * disks_from_table filters these by type and place before it asks the system about a mount point.
 * drive_info converts one Disk, and storage_overview adds up those records. Names and paths stay
 * raw bytes until drive_info, since the earlier steps pass them to system calls.
 */
#include "storage/mounts.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <fstream>
#include <sstream>

#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmora::storage::mounts {
namespace {

// The views point into `line` and are valid only while its text lives. A run of blanks counts as
// one separator, so no field is ever empty.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The kernel writes space, tab, newline and backslash in these fields as \ooo.
std::string unescape(std::string_view s) {
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // All three digits must be present, otherwise the backslash is copied as it stands. For \040
    // the sum is 0, 4 << 3 and 0, which is 32, a space.
    if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
      out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::optional<std::pair<unsigned, unsigned>> parse_device_number(std::string_view s) {
  auto colon = s.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  unsigned major = 0, minor = 0;
  auto digits = [](std::string_view d, unsigned* v) {
    // Nine digits give at most 999999999, which fits a 32-bit unsigned, so the loop needs no
    // overflow check. The empty test rejects "8:" and ":1".
    if (d.empty() || d.size() > 9) return false;
    *v = 0;
    for (char c : d) {
      if (c < '0' || c > '9') return false;
      *v = *v * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
  };
  if (!digits(s.substr(0, colon), &major) || !digits(s.substr(colon + 1), &minor)) return std::nullopt;
  return std::make_pair(major, minor);
}

std::optional<std::string> read_small_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buf[4096];
  // A short last block makes read() fail although it delivered bytes; gcount() keeps that block,
  // and the next round gets 0 and ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (text.size() > (16u << 20)) break;  // no mount table is this large
  }
  return text;
}

// A missing or empty file gives nullopt, not false, so that is_removable can go on to the next
// place.
std::optional<bool> read_flag(const std::string& path) {
  auto text = read_small_file(path);
  if (!text || text->empty()) return std::nullopt;
  return (*text)[0] == '1';
}

std::optional<Space> statvfs_space(const std::string& mount_point) {
  struct statvfs sv {};
  if (statvfs(mount_point.c_str(), &sv) != 0) return std::nullopt;
  // statvfs counts blocks in units of f_frsize; f_bsize only stands in when that is 0. With 1000
  // blocks of 4096 the total is 4096000 bytes.
  uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  return Space{static_cast<uint64_t>(sv.f_blocks) * unit, static_cast<uint64_t>(sv.f_bavail) * unit};
}

bool stat_is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

double percentage(uint64_t used, uint64_t total) {
  return total == 0 ? 0.0 : static_cast<double>(used) / static_cast<double>(total) * 100.0;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> out;
  for (const auto& line : platform::text::split_lines(text)) {
    auto f = split_fields(line);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    size_t sep = 6;
    while (sep < f.size() && f[sep] != "-") ++sep;
    // The search for "-" starts behind the six fixed fields, as the number of optional ones
    // varies. In "25 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" sep is 7, the type is field 8 and
    // the source field 9; a line that ends before its source is skipped.
    if (f.size() < 6 || sep + 2 >= f.size()) continue;
    MountEntry e;
    e.device_number = parse_device_number(f[2]);
    e.root = unescape(f[3]);
    e.mount_point = unescape(f[4]);
    e.fs_type = unescape(f[sep + 1]);
    e.device = unescape(f[sep + 2]);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<MountEntry> parse_mounts(std::string_view text) {
  std::vector<MountEntry> out;
  for (const auto& line : platform::text::split_lines(text)) {
    auto f = split_fields(line);
    if (f.size() < 3) continue;
    MountEntry e;
    e.device = unescape(f[0]);
    e.mount_point = unescape(f[1]);
    e.fs_type = unescape(f[2]);
    // This layout has neither subtree nor device number, so is_removable can go by the device name
    // only.
    e.root = "/";
    out.push_back(std::move(e));
  }
  return out;
}

// A type not listed here counts as a disk, so an unknown file system passes, and so does
// "overlay". Names are compared whole and in lower case.
bool is_disk_file_system(std::string_view t) {
  static constexpr std::array<std::string_view, 46> kNotDisks = {
      // pseudo and memory file systems
      "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "rootfs", "ramfs", "cgroup", "cgroup2", "pstore",
      "securityfs", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf",
      "binfmt_misc", "autofs", "efivarfs", "selinuxfs", "nsfs", "rpc_pipefs", "nfsd", "devfs", "usbfs",
      "sockfs", "pipefs", "xenfs", "none",
      // network shares
      "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p", "davfs",
      "lustre",
      // read-only images
      "squashfs", "iso9660", "erofs"};
  if (t.empty()) return false;
  for (auto n : kNotDisks) {
    if (t == n) return false;
  }
  if (t == "cramfs" || t == "romfs") return false;
  // FUSE: block-device backed file systems (ntfs-3g, exfat) are "fuseblk"; every "fuse.*" type
  // is a view of somewhere else (sshfs, gvfs, snapfuse, encfs, lxcfs).
  if (t == "fuse" || t.substr(0, 5) == "fuse.") return false;
  return true;
}

bool is_system_mount_point(std::string_view mp) {
  // Must come before the loop, whose "/run" would also match everything below /run/media.
  if (platform::is_below(mp, "/run/media")) return false;
  for (std::string_view dir : {"/proc", "/sys", "/dev", "/run"}) {
    if (mp == dir || platform::is_below(mp, dir)) return true;
  }
  return false;
}

bool is_removable(const MountEntry& entry, const std::string& sys_root) {
  std::vector<std::string> device_dirs;
  // Major 0 marks file systems without a block device of their own number, so sysfs has no entry
  // to look up and only the name is left.
  if (entry.device_number && entry.device_number->first != 0) {
    device_dirs.push_back(sys_root + "/dev/block/" + std::to_string(entry.device_number->first) + ":" +
                          std::to_string(entry.device_number->second));
  }
  if (entry.device.starts_with("/dev/")) {
    std::string name = entry.device.substr(5);
    // Only a plain name is one entry of class/block; "mapper/x" would name a deeper path, and ".."
    // would leave the directory.
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
      device_dirs.push_back(sys_root + "/class/block/" + name);
    }
  }
  // The first flag that can be read decides, even when it says no. The device number is tried
  // before the name.
  for (const auto& dir : device_dirs) {
    // A partition has no flag of its own; ".." is taken after the link, so it is its disk.
    if (auto flag = read_flag(dir + "/removable")) return *flag;
    if (auto flag = read_flag(dir + "/../removable")) return *flag;
  }
  return false;
}

// Entries are not merged: a device mounted on two directories gives two disks. A mount that fails
// a check is left out without affecting the others.
std::vector<Disk> disks_from_table(const std::vector<MountEntry>& table, const DiskProbe& probe) {
  auto space = probe.space ? probe.space : statvfs_space;
  auto is_directory = probe.is_directory ? probe.is_directory : stat_is_directory;
  std::vector<Disk> disks;
  for (const auto& e : table) {
    if (!is_disk_file_system(e.fs_type) || is_system_mount_point(e.mount_point)) continue;
    // A relative path would be looked up from the current directory and describe some other place.
    if (e.mount_point.empty() || e.mount_point.front() != '/') continue;
    if (!is_directory(e.mount_point)) continue;
    auto s = space(e.mount_point);
    if (!s) continue;
    Disk d;
    d.name = e.device;
    d.mount_point = e.mount_point;
    d.file_system = e.fs_type;
    d.total = s->total;
    d.available = s->available;
    d.removable = is_removable(e, probe.sys_root);
    disks.push_back(std::move(d));
  }
  return disks;
}

std::vector<Disk> list_disks(const DiskProbe& probe) {
  // The fallback depends on opening the file alone: a mountinfo without a usable line gives an
  // empty list and /mounts is not tried.
  if (auto text = read_small_file(probe.proc_root + "/self/mountinfo")) {
    return disks_from_table(parse_mountinfo(*text), probe);
  }
  if (auto text = read_small_file(probe.proc_root + "/mounts")) {
    return disks_from_table(parse_mounts(*text), probe);
  }
  return {};
}

storage::DriveInfo drive_info(const Disk& disk) {
  storage::DriveInfo d;
  d.name = platform::text::lossy_utf8(disk.name);
  d.mount_point = platform::text::lossy_utf8(disk.mount_point);
  d.total_space = disk.total;
  d.available_space = disk.available;
  // Blocks reserved for root are not in `available`, so they count as used. The comparison keeps
  // the unsigned difference from wrapping when available exceeds total.
  d.used_space = disk.total >= disk.available ? disk.total - disk.available : 0;
  d.file_system = platform::text::lossy_utf8(disk.file_system);
  d.is_removable = disk.removable;
  d.is_root = disk.mount_point == "/";
  d.usage_percentage = percentage(d.used_space, d.total_space);
  return d;
}

storage::StorageOverview storage_overview(const std::vector<Disk>& disks) {
  storage::StorageOverview o;
  for (const auto& disk : disks) {
    auto d = drive_info(disk);
    o.total_space += d.total_space;
    o.free_space += d.available_space;
    // Copied before the move below empties `d`. If several disks are mounted on "/", the last one
    // stays.
    if (d.is_root) o.root_drive = d;
    o.drives.push_back(std::move(d));
  }
  o.used_space = o.total_space >= o.free_space ? o.total_space - o.free_space : 0;
  // Taken from the sums, so large disks weigh more: 50 used of 100 and 30 of 300 give 80 of 400,
  // 20 percent, not the mean of 50 and 10.
  o.usage_percentage = percentage(o.used_space, o.total_space);
  return o;
}

}  // namespace velmora::storage::mounts
