// Disks from a fixture /proc and /sys, and the two drive commands on this machine.
#include <gtest/gtest.h>

#include "storage/mounts.hpp"
#include "platform/json.hpp"
#include "support/fixture.hpp"

using namespace velmora;
using namespace velmora::storage::mounts;
using velmora::test::FixtureDir;
using velmora::test::invoke;

namespace {

// sysfs as the kernel lays it out: /sys/dev/block/M:m and /sys/class/block/<name> are links to
// the device directory, a partition sits inside its disk and only the disk has "removable".
void fake_sys(const FixtureDir& fx) {
  // Neither partition directory gets a "removable" file of its own, so the flag for sda1 and sdb1
  // can only come from the parent disk.
  fx.write("sys/devices/pci/sda/removable", "0\n");
  fx.mkdir("sys/devices/pci/sda/sda1");
  fx.write("sys/devices/usb/sdb/removable", "1\n");
  fx.write("sys/devices/usb/sdb/sdb1/partition", "1\n");
  fx.write("sys/devices/usb/sdc/removable", "1\n");
  // The targets are relative to the directory holding the link, so "../../" climbs to the
  // fixture's sys; an absolute target would lead to the machine's real /sys.
  fx.symlink("../../devices/pci/sda/sda1", "sys/dev/block/8:1");
  fx.symlink("../../devices/usb/sdb/sdb1", "sys/dev/block/8:17");
  fx.symlink("../../devices/usb/sdc", "sys/class/block/sdc");
}

DiskProbe fixture_probe(const FixtureDir& fx) {
  DiskProbe p;
  p.proc_root = fx / "proc";
  p.sys_root = fx / "sys";
  p.space = [](const std::string&) { return Space{1000, 250}; };
  // Stands for a single file that is mounted on its own, so row 4 of the table below drops out
  // although its device is a real disk.
  p.is_directory = [](const std::string& mp) { return mp != "/etc/resolv.conf"; };
  return p;
}

}  // namespace

TEST(Disks, FromFixtureTablesWithTheRemovableFlag) {
  FixtureDir fx;
  fake_sys(fx);
  // Rows 1, 3 and 5 become disks, in table order; rows 2, 4 and 6 must not. Row 5 carries 0:40,
  // which has no link in sys/dev/block.
  fx.write("proc/self/mountinfo",
           "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
           "2 1 0:5 / /proc rw - proc proc rw\n"
           "3 1 8:17 / /run/media/u/STICK rw - vfat /dev/sdb1 rw\n"
           "4 1 8:1 /etc/resolv.conf /etc/resolv.conf rw - ext4 /dev/sda1 rw\n"
           "5 1 0:40 / /mnt/cd rw - exfat /dev/sdc rw\n"
           "6 1 0:41 / /mnt/img rw - squashfs /dev/loop0 ro\n");
  auto disks = list_disks(fixture_probe(fx));
  ASSERT_EQ(disks.size(), 3u);
  EXPECT_EQ(disks[0].mount_point, "/");
  EXPECT_FALSE(disks[0].removable);
  EXPECT_EQ(disks[1].mount_point, "/run/media/u/STICK");
  EXPECT_TRUE(disks[1].removable);  // the partition's disk says so
  EXPECT_EQ(disks[2].name, "/dev/sdc");
  EXPECT_TRUE(disks[2].removable);  // found by name when the number is not a block device's
  EXPECT_EQ(disks[2].total, 1000u);
  EXPECT_EQ(disks[2].available, 250u);
}

TEST(Disks, FallsBackToProcMountsAndToNothing) {
  FixtureDir fx;
  fake_sys(fx);
  // This format has no device numbers, so the flag can only be found through sys/class/block/sdc.
  fx.write("proc/mounts", "/dev/sdc / ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n");
  auto disks = list_disks(fixture_probe(fx));
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_TRUE(disks[0].removable);
  FixtureDir empty;
  EXPECT_TRUE(list_disks(fixture_probe(empty)).empty());
}

// The machine's drives are not known beforehand, so the two answers are checked against each other
// and against their own sums.
TEST(DriveCommands, AnswerConsistentRecordsForThisMachine) {
  auto points = invoke("get_mount_points");
  ASSERT_EQ(points.exit_code, 0) << points.err;
  auto overview = invoke("get_storage_overview");
  ASSERT_EQ(overview.exit_code, 0) << overview.err;
  Json list = points.json(), o = overview.json();
  ASSERT_TRUE(list.is_array());

  // Comparing vectors also checks the order of the keys, which is not alphabetical.
  const std::vector<std::string> drive_keys = {"name", "mount_point", "total_space", "available_space", "used_space",
                                               "file_system", "is_removable", "is_root", "usage_percentage"};
  uint64_t total = 0, free = 0;
  // Stays null when no drive is mounted at "/", and the answer's root_drive must then be null too.
  Json last_root = nullptr;
  for (const auto& d : o["drives"]) {
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, drive_keys);
    uint64_t t = d["total_space"], a = d["available_space"];
    // The values are unsigned: with more available than total, a plain t - a would wrap to a huge
    // number, so 0 is expected.
    EXPECT_EQ(d["used_space"], t >= a ? t - a : 0);
    EXPECT_EQ(d["is_root"], d["mount_point"] == "/");
    total += t;
    free += a;
    if (d["is_root"] == true) last_root = d;
  }
  // The commands run one after the other, so a disk mounted or removed between them would fail
  // this line.
  EXPECT_EQ(o["drives"].size(), list.size());
  EXPECT_EQ(o["total_space"], total);
  EXPECT_EQ(o["free_space"], free);
  EXPECT_EQ(o["root_drive"].is_null(), last_root.is_null());
  if (!last_root.is_null()) {
    EXPECT_EQ(o["root_drive"]["mount_point"], "/");
  }
  EXPECT_EQ(o["categories"], Json::array());
  EXPECT_EQ(o["scan_time_ms"], 0u);
}
