// Mount tables, the disk filter and the drive records, on canned tables and figures.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "storage/mounts.hpp"
#include "platform/json.hpp"

using namespace velmora;
using namespace velmora::storage::mounts;

namespace {

// Unsigned 64-bit, so that products such as 200 * GiB do not overflow an int.
constexpr uint64_t GiB = 1ull << 30;

// A container-like machine: overlay root over a disk, pseudo file systems, bind-mounted files,
// a snap image, a network share, a USB stick and a space in a mount point.
const char* kMountinfo =
    "21 1 0:45 / / rw,relatime master:1 - overlay overlay rw,lowerdir=/l,upperdir=/u\n"
    "22 21 0:21 / /proc rw,nosuid - proc proc rw\n"
    "23 21 0:22 / /sys rw - sysfs sysfs rw\n"
    "24 21 0:6 / /dev rw - devtmpfs udev rw,size=100k\n"
    "25 23 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "26 21 0:25 / /run rw - tmpfs tmpfs rw\n"
    "27 21 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "28 21 8:2 / /home rw - btrfs /dev/sda2 rw\n"
    "29 21 8:1 /var/lib/docker/containers/x/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
    "30 21 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n"
    "31 21 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
    "32 21 8:17 / /run/media/me/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
    "33 21 0:51 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "34 21 8:33 / /media/win rw - fuseblk /dev/sdc1 rw\n"
    "35 21 0:52 / /devel rw - xfs /dev/sdd rw\n"
    "garbage line\n";

// Answers the questions the filter would otherwise put to the running system. The sys root does
// not exist, so the host's own devices cannot influence the result.
DiskProbe canned_probe() {
  DiskProbe p;
  p.sys_root = "/nonexistent-sys-for-tests";
  // nullopt and {0, 0} differ: a mount point without figures is dropped, while /media/win with a
  // size of 0 stays in the list.
  p.space = [](const std::string& mp) -> std::optional<Space> {
    static const std::map<std::string, Space> spaces = {
        {"/", {100 * GiB, 40 * GiB}},        {"/home", {200 * GiB, 50 * GiB}},
        {"/run/media/me/USB STICK", {8 * GiB, 8 * GiB}}, {"/media/win", {0, 0}},
        {"/etc/hosts", {100 * GiB, 40 * GiB}}};
    auto it = spaces.find(mp);
    if (it == spaces.end()) return std::nullopt;  // e.g. /devel: statvfs fails
    return it->second;
  };
  // /etc/hosts has a disk type and valid figures, so being a file is the only thing that keeps
  // this bind mount out of the list.
  p.is_directory = [](const std::string& mp) { return mp != "/etc/hosts"; };
  return p;
}

}  // namespace

TEST(MountTable, ParsesMountinfoFields) {
  auto t = parse_mountinfo(kMountinfo);
  // Sixteen lines go in, and the one that does not parse is skipped without ending the table.
  ASSERT_EQ(t.size(), 15u);
  EXPECT_EQ(t[0].device, "overlay");
  EXPECT_EQ(t[0].fs_type, "overlay");
  EXPECT_EQ(t[0].mount_point, "/");
  EXPECT_EQ(t[6].device_number, std::make_pair(8u, 1u));
  // The root field is the path inside the mounted file system. It differs from "/" for a bind
  // mount like this one.
  EXPECT_EQ(t[8].root, "/var/lib/docker/containers/x/hosts");
  // The kernel writes a space in a path as the octal escape \040, which the parser turns back into
  // a space.
  EXPECT_EQ(t[11].mount_point, "/run/media/me/USB STICK");
  EXPECT_EQ(t[10].device, "server:/export");
}

TEST(MountTable, ParsesProcMounts) {
  // \134 is the octal escape of a backslash, so the path becomes /mnt/a\b. The last line has too
  // few fields and is dropped.
  auto t = parse_mounts("/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sdb1 /mnt/a\\134b vfat rw 0 0\nx\n");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].device, "/dev/sda1");
  EXPECT_EQ(t[2].mount_point, "/mnt/a\\b");
  // This table format carries no device numbers, so the optional stays empty.
  EXPECT_FALSE(t[0].device_number);
}

TEST(DiskFilter, TypesAndPlaces) {
  // fuseblk counts because it sits on a block device, while plain fuse and fuse.sshfs in the next
  // list do not.
  for (const char* t : {"ext4", "btrfs", "xfs", "vfat", "exfat", "ntfs3", "fuseblk", "overlay", "zfs", "f2fs"}) {
    EXPECT_TRUE(is_disk_file_system(t)) << t;
  }
  for (const char* t : {"proc", "sysfs", "tmpfs", "devtmpfs", "rootfs", "cgroup", "cgroup2", "pstore", "squashfs",
                        "iso9660", "nfs", "nfs4", "cifs", "rpc_pipefs", "fuse.sshfs", "fuse", "autofs", ""}) {
    EXPECT_FALSE(is_disk_file_system(t)) << t;
  }
  for (const char* mp : {"/proc", "/proc/sys/fs/binfmt_misc", "/sys/fs/cgroup", "/dev/shm", "/run", "/run/user/1000"}) {
    EXPECT_TRUE(is_system_mount_point(mp)) << mp;
  }
  // A system folder matches by whole components, so /devel is not under /dev, nor /running under
  // /run. /run/media is the exception within /run, since removable disks are mounted there.
  for (const char* mp : {"/", "/home", "/devel", "/running", "/system", "/run/media/me/USB", "/media/x"}) {
    EXPECT_FALSE(is_system_mount_point(mp)) << mp;
  }
}

TEST(DiskFilter, KeepsRealDisksInTableOrder) {
  // Each rule removes something here: the type drops squashfs, nfs4 and fuse.gvfsd-fuse, the file
  // check drops /etc/hosts, and /devel passes as xfs but has no figures. Both rows at "/" stay, as
  // duplicates are not merged.
  auto disks = disks_from_table(parse_mountinfo(kMountinfo), canned_probe());
  std::vector<std::string> points;
  for (const auto& d : disks) points.push_back(d.mount_point + " " + d.file_system + " " + d.name);
  EXPECT_EQ(points, (std::vector<std::string>{"/ overlay overlay", "/ ext4 /dev/sda1", "/home btrfs /dev/sda2",
                                              "/run/media/me/USB STICK vfat /dev/sdb1", "/media/win fuseblk /dev/sdc1"}));
}

TEST(DriveRecords, FiguresOfOneDrive) {
  struct Case {
    uint64_t total, available, used;
    double pct;
  };
  const Case cases[] = {
      {100 * GiB, 40 * GiB, 60 * GiB, 60.0},
      {10, 20, 0, 0.0},  // more available than total
      {0, 0, 0, 0.0},
      {3, 2, 1, 100.0 / 3.0},
  };
  for (const auto& c : cases) {
    // Used space is total minus available and stops at 0, so 10 - 20 does not wrap around. A total
    // of 0 gives 0 percent instead of a division by zero.
    auto d = drive_info(Disk{"/dev/x", "/data", "ext4", c.total, c.available, true});
    EXPECT_EQ(d.used_space, c.used);
    EXPECT_DOUBLE_EQ(d.usage_percentage, c.pct);
    EXPECT_FALSE(d.is_root);
    EXPECT_TRUE(d.is_removable);
  }
  auto j = to_json(drive_info(Disk{"/dev/sda1", "/", "ext4", 100 * GiB, 40 * GiB, false}));
  EXPECT_EQ(j.dump(),
            "{\"name\":\"/dev/sda1\",\"mount_point\":\"/\",\"total_space\":107374182400,"
            "\"available_space\":42949672960,\"used_space\":64424509440,\"file_system\":\"ext4\","
            "\"is_removable\":false,\"is_root\":true,\"usage_percentage\":60.0}");
}

TEST(DriveRecords, OverviewSumsAndTheRootDrive) {
  // Two rows at "/": the last is the root drive.
  auto o = storage_overview({{"overlay", "/", "overlay", 100 * GiB, 40 * GiB, false},
                             {"/dev/sdb1", "/data", "ext4", 100 * GiB, 60 * GiB, true},
                             {"/dev/sda1", "/", "ext4", 200 * GiB, 0, false}});
  EXPECT_EQ(o.total_space, 400 * GiB);
  EXPECT_EQ(o.free_space, 100 * GiB);
  EXPECT_EQ(o.used_space, 300 * GiB);
  EXPECT_DOUBLE_EQ(o.usage_percentage, 75.0);
  ASSERT_TRUE(o.root_drive);
  EXPECT_EQ(o.root_drive->name, "/dev/sda1");
  ASSERT_EQ(o.drives.size(), 3u);

  // No row is mounted at "/", so the root drive is null. More space available than in total again
  // counts as 0 used.
  auto none = to_json(storage_overview({{"/dev/sdb1", "/data", "ext4", 10, 20, false}}));
  EXPECT_EQ(none["root_drive"], nullptr);
  EXPECT_EQ(none["used_space"], 0u);
  // Compared as text, because a number comparison would not tell 0.0 from 0.
  EXPECT_EQ(none["usage_percentage"].dump(), "0.0");
  EXPECT_EQ(none["categories"], Json::array());
  EXPECT_EQ(none["total_files_scanned"], 0u);
  EXPECT_EQ(none["total_folders_scanned"], 0u);
  EXPECT_EQ(none["scan_time_ms"], 0u);

  auto empty = to_json(storage_overview({}));
  EXPECT_EQ(empty.dump(),
            "{\"total_space\":0,\"used_space\":0,\"free_space\":0,\"usage_percentage\":0.0,\"root_drive\":null,"
            "\"drives\":[],\"categories\":[],\"total_files_scanned\":0,\"total_folders_scanned\":0,\"scan_time_ms\":0}");
}
