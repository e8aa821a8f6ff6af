#pragma once
// Mounted drives with their volume labels and whether they are removable, from the kernel's
// mount table, sysfs and udev's by-label links; where udev made no link (containers, some
// FUSE mounts) the label is read from the file system itself with libblkid. Every source path
// can be pointed at a fake tree, so the enumeration is testable without real devices.
#include <string>
#include <vector>

namespace kavrin {

struct DriveSources {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string sysfs = "/sys";
  std::string by_label = "/dev/disk/by-label";
  // Device nodes: a mount source "/dev/NAME" is read as "<devices>/NAME" for its label.
  std::string devices = "/dev";
};

struct DriveInfo {
  std::string root;     // mount point, the drive's root folder
  std::string device;   // mount source, e.g. /dev/sdb1
  std::string fs_type;  // e.g. vfat, exfat
  std::string label;    // volume label; empty when it has none or it cannot be read
  bool has_label = false;
  bool removable = false;  // removable medium, or a disk on a USB bus or an SD/MMC host
};

// Every block-device file system mounted at its own root, once per device, in mount order.
std::vector<DriveInfo> ListDrives(const DriveSources& sources = DriveSources());
// The removable ones of ListDrives.
std::vector<DriveInfo> ListRemovableDrives(const DriveSources& sources = DriveSources());

// Decodes the escapes of the mount table (\040 for a space) and of udev link names (\x20).
std::string DecodeMountField(const std::string& field);
std::string DecodeUdevName(const std::string& name);

}  // namespace kavrin
