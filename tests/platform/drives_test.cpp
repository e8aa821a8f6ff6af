/*
 * Checks how mounted drives are listed, labelled and judged removable, using a fake machine built
 * in a scratch folder in place of the real /sys, /dev and mount table. FakeMachine writes the
 * devices, label links and mount lines, and Sources() hands their paths to ListDrives and
 * ListRemovableDrives. A mount line and a device meet through the major:minor number, so both must
 * carry the same one. AddBlock has to run before FormatFat, since it writes an empty file where
 * the file system image goes. The last test calls the two name decoders directly.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/test_dir.h"

namespace fs = std::filesystem;
using kavrin::DriveInfo;
using kavrin::DriveSources;
using kavrin::testing::WriteText;

namespace {

// A fake machine: sysfs devices, their numbers, by-label links and a mount table, laid out
// the way the kernel and udev lay them out.
class FakeMachine {
 public:
  // The folders for the links must exist first, as creating a symlink does not create its parent
  // folder.
  explicit FakeMachine(const fs::path& root) : root_(root) {
    fs::create_directories(root_ / "sys" / "dev" / "block");
    fs::create_directories(root_ / "sys" / "class" / "block");
    fs::create_directories(root_ / "dev" / "disk" / "by-label");
  }

  // A disk under `bus_path` (e.g. "pci0000:00/0000:00:14.0/usb1/1-1/host6/target6:0:0/6:0:0:0")
  // with an optional partition; `removable` is the disk's removable attribute.
  void AddBlock(const std::string& bus_path, const std::string& disk, const std::string& part,
                const std::string& number, bool removable) {
    // The removable attribute belongs to the disk, one level above a partition, so the code under
    // test must climb from sdb1 to sdb to find it.
    fs::path disk_dir = root_ / "sys" / "devices" / bus_path / "block" / disk;
    WriteText(disk_dir / "removable", removable ? "1\n" : "0\n");
    fs::path dev_dir = disk_dir;
    std::string name = disk;
    if (!part.empty()) {
      dev_dir = disk_dir / part;
      name = part;
      WriteText(dev_dir / "partition", "1\n");
    }
    WriteText(dev_dir / "dev", number + "\n");
    // The links are relative, as in "../../devices/.../block/sdb/sdb1", so they resolve inside the
    // scratch folder and not in the real /sys. Following one also reveals the bus path.
    fs::path rel = fs::relative(dev_dir, root_ / "sys" / "dev" / "block");
    fs::create_directory_symlink(rel, root_ / "sys" / "dev" / "block" / number);
    fs::create_directory_symlink(fs::relative(dev_dir, root_ / "sys" / "class" / "block"),
                                 root_ / "sys" / "class" / "block" / name);
    // An empty file stands in for the node. No label can be read from it until FormatFat puts an
    // image there.
    WriteText(root_ / "dev" / name, "");
  }

  // The device node holds a FAT file system made by mkfs.vfat, with `label` unless empty.
  bool FormatFat(const std::string& device_name, const std::string& label) {
    const fs::path node = root_ / "dev" / device_name;
    // The placeholder has to go first, because mkfs.vfat -C creates the image itself and refuses a
    // file that exists. The size of 1024 is in KiB, so the image is 1 MiB.
    fs::remove(node);
    // Label and path are put in single quotes for the shell, so neither may contain one.
    std::string cmd = "mkfs.vfat -C " + std::string(label.empty() ? "" : "-n '" + label + "' ") +
                      "'" + node.string() + "' 1024 >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  // The label is passed in udev's escaped form, "My\x20Card" for "My Card". Two steps up from
  // by-label lead to the fake dev folder.
  void AddLabel(const std::string& escaped_label, const std::string& device_name) {
    fs::create_symlink("../../" + device_name, root_ / "dev" / "disk" / "by-label" / escaped_label);
  }

  void SetMountinfo(const std::string& text) { WriteText(root_ / "mountinfo", text); }

  DriveSources Sources() const {
    // The order must match the fields of DriveSources: mount table, sysfs, label links, device
    // folder.
    return {(root_ / "mountinfo").string(), (root_ / "sys").string(),
            (root_ / "dev" / "disk" / "by-label").string(), (root_ / "dev").string()};
  }

 private:
  fs::path root_;
};

// The bus decides along with the removable attribute: USB and MMC disks count as removable even
// when the attribute is 0, a SATA disk with 0 is fixed, and the plain SCSI disk counts because its
// attribute is 1.
const char kUsbBus[] = "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0";
const char kSataBus[] = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
const char kMmcBus[] = "platform/fe320000.mmc/mmc_host/mmc0/mmc0:aaaa";
const char kScsiBus[] = "pci0000:00/0000:00:1f.2/host2/target2:0:0/2:0:0:0";

}  // namespace

TEST(Drives, RemovableDrivesWithLabelsInMountOrder) {
  FakeMachine m(kavrin::testing::FreshTestDir());
  m.AddBlock(kSataBus, "sda", "sda1", "8:1", false);
  m.AddBlock(kUsbBus, "sdb", "sdb1", "8:17", false);  // USB stick claiming a fixed medium
  m.AddBlock(kMmcBus, "mmcblk0", "mmcblk0p1", "179:1", false);
  m.AddBlock(kScsiBus, "sdc", "", "8:32", true);  // no partition table, removable medium
  m.AddBlock(kSataBus, "sdd", "sdd1", "8:49", false);
  m.AddLabel("QX410", "sdb1");
  m.AddLabel("qx410", "sdd1");  // a fixed disk labelled like the card
  m.AddLabel("My\\x20Card", "mmcblk0p1");
  m.AddLabel("ROOT", "sda1");
  // The optional fields before the lone "-" vary (none, shared:1, master:4), so type and device
  // must be located from the dash and not by a fixed column.
  m.SetMountinfo(
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 25 8:32 / /media/user/NO\\040LABEL rw - vfat /dev/sdc rw\n"
      "31 25 8:17 / /media/user/QX410 rw,nosuid master:4 - vfat /dev/sdb1 rw,uid=1000\n"
      "32 25 179:1 / /run/media/user/My\\040Card rw - exfat /dev/mmcblk0p1 rw\n"
      "33 25 8:17 / /mnt/again rw - vfat /dev/sdb1 rw\n"
      "34 25 8:17 /DCIM /mnt/bind rw - vfat /dev/sdb1 rw\n"
      "35 25 8:49 / /data rw - ext4 /dev/sdd1 rw\n"
      "36 25 7:0 / /snap/core rw - squashfs /dev/loop0 ro\n"
      "garbage line\n");

  auto all = kavrin::ListDrives(m.Sources());
  // Device 8:17 is mounted three times, the last time from a subfolder, but is listed once, under
  // its first mount point.
  ASSERT_EQ(all.size(), 5u);  // proc and the unknown loop device are no drives
  EXPECT_EQ(all[0].root, "/");
  EXPECT_FALSE(all[0].removable);
  EXPECT_EQ(all[0].label, "ROOT");

  auto removable = kavrin::ListRemovableDrives(m.Sources());
  ASSERT_EQ(removable.size(), 3u);
  // The order is that of the mount table: sdc comes first here although sdb was added before it.
  EXPECT_EQ(removable[0].root, "/media/user/NO LABEL");
  EXPECT_FALSE(removable[0].has_label);
  EXPECT_EQ(removable[0].label, "");
  EXPECT_EQ(removable[1].root, "/media/user/QX410");
  EXPECT_EQ(removable[1].device, "/dev/sdb1");
  EXPECT_EQ(removable[1].fs_type, "vfat");
  EXPECT_EQ(removable[1].label, "QX410");
  EXPECT_TRUE(removable[1].has_label);
  EXPECT_EQ(removable[2].root, "/run/media/user/My Card");
  EXPECT_EQ(removable[2].label, "My Card");
  EXPECT_EQ(all[4].root, "/data");
  EXPECT_FALSE(all[4].removable) << "a fixed disk is not removable whatever its label";
}

TEST(Drives, MissingSourcesGiveNoDrivesOrNoLabels) {
  const fs::path dir = kavrin::testing::FreshTestDir();
  // The device folder is left at its default; without a mount table there is nothing to list.
  DriveSources none{(dir / "absent").string(), (dir / "nosys").string(),
                    (dir / "nolabels").string()};
  EXPECT_TRUE(kavrin::ListDrives(none).empty());

  FakeMachine m(dir / "m");
  m.AddBlock(kUsbBus, "sdb", "sdb1", "8:17", true);
  m.SetMountinfo("31 25 8:17 / /media/card rw - vfat /dev/sdb1 rw\n");
  DriveSources sources = m.Sources();
  // Only the label links are taken away. The drive must still be listed, and its empty node gives
  // no label either.
  sources.by_label = (dir / "nolabels").string();
  auto drives = kavrin::ListRemovableDrives(sources);
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_FALSE(drives[0].has_label);
}

// Without udev (a container, some FUSE mounts) there are no by-label links: the label comes
// from the file system itself, and the removable rule stays as it was.
TEST(Drives, LabelsAreReadFromTheFileSystemWithoutUdevLinks) {
  FakeMachine m(kavrin::testing::FreshTestDir());
  m.AddBlock(kUsbBus, "sdb", "sdb1", "8:17", false);
  m.AddBlock(kMmcBus, "mmcblk0", "mmcblk0p1", "179:1", false);
  m.AddBlock(kSataBus, "sdd", "sdd1", "8:49", false);
  m.AddBlock(kScsiBus, "sde", "", "8:64", true);
  // Formatting comes after every AddBlock call, which would otherwise overwrite the image.
  ASSERT_TRUE(m.FormatFat("sdb1", "QX410")) << "mkfs.vfat (dosfstools) is needed";
  ASSERT_TRUE(m.FormatFat("mmcblk0p1", ""));
  ASSERT_TRUE(m.FormatFat("sdd1", "QX410"));
  ASSERT_TRUE(m.FormatFat("sde", "OTHER"));
  m.AddLabel("OTHER\\x20LINK", "sde");  // a link wins over the file system's own label
  m.SetMountinfo(
      "31 25 8:17 / /media/card rw - vfat /dev/sdb1 rw\n"
      "32 25 179:1 / /media/blank rw - vfat /dev/mmcblk0p1 rw\n"
      "35 25 8:49 / /data rw - vfat /dev/sdd1 rw\n"
      "36 25 8:64 / /media/other rw - vfat /dev/sde rw\n");
  auto all = kavrin::ListDrives(m.Sources());
  ASSERT_EQ(all.size(), 4u);
  EXPECT_TRUE(all[0].has_label);
  EXPECT_EQ(all[0].label, "QX410");
  EXPECT_TRUE(all[0].removable);
  EXPECT_FALSE(all[1].has_label) << "a file system without a label";
  EXPECT_EQ(all[1].label, "");
  EXPECT_EQ(all[2].label, "QX410");
  EXPECT_FALSE(all[2].removable) << "a fixed disk stays fixed whatever its label says";
  EXPECT_EQ(all[3].label, "OTHER LINK");

  // Only device nodes are read, and only inside the device folder.
  m.SetMountinfo("31 25 8:17 / /media/card rw - vfat " + m.Sources().devices +
                 "/sdb1 rw\n"
                 "32 25 179:1 / /media/blank rw - vfat /dev/../dev/sdb1 rw\n");
  all = kavrin::ListDrives(m.Sources());
  // Both drives stay in the list and lose just their labels. The first path lies outside /dev, and
  // the second contains "..", though both name the image labelled QX410.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(all[0].has_label);
  EXPECT_FALSE(all[1].has_label);
}

TEST(Drives, EscapesAreDecoded) {
  // Mount fields use three octal digits: \134 is 64 + 24 + 4 = 92, the backslash.
  EXPECT_EQ(kavrin::DecodeMountField("/a\\040b\\011c\\134d\\012"), "/a b\tc\\d\n");
  EXPECT_EQ(kavrin::DecodeMountField("\\04"), "\\04") << "a cut escape stays as it is";
  // 9 is no octal digit, so the text is kept unchanged.
  EXPECT_EQ(kavrin::DecodeMountField("\\999"), "\\999");
  EXPECT_EQ(kavrin::DecodeUdevName("A\\x20B\\x2fC"), "A B/C");
  // Udev names use two hex digits; a wrong digit or a cut escape is likewise kept.
  EXPECT_EQ(kavrin::DecodeUdevName("\\xZZ\\x2"), "\\xZZ\\x2");
}
